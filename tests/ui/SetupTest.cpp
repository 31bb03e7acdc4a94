// The settings dialog against a real store: what the seller edits reaches
// the store and comes back, defaults come back on request, and a value out
// of range is refused without anything being held or stored.
#include "UiTestSupport.h"

#include "app/RunServices.h"
#include "records/SystemSettings.h"
#include "records/TMyComm.h"
#include "store/DbConnection.h"
#include "store/TMyDbCls.h"
#include "ui/settings/SetupForm.h"
#include "ui/settings/TfrmSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>
#include <functional>

namespace {

// Each test compares up to three places that hold a setting: the editors of the dialog, the values
// in run().comm() that the program works with, and the rows of the store. StoreHomeTest supplies
// run() and messages(), which records the boxes and answers them from a queue.
class SetupTest : public StoreHomeTest
{
protected:
    // The settings as a fresh start would read them from the store.
    std::unique_ptr<TMyComm> reread()
    {
        // A new object has nothing left from the dialog, so a value found in it came from the
        // store or is a default.
        auto comm = std::make_unique<TMyComm>();
        run().store().GetSysSet(*comm, false);
        return comm;
    }
    // Returns the raw text of a row. The tests read an empty result as "nothing was saved under
    // this key".
    QString stored(const char* key) { return run().store().GetValue(QLatin1String(key)); }
};

TEST_F(SetupTest, EditedValuesRoundTripThroughTheStore)
{
    {
        TfrmSetup dialog(run().comm(), run().store());
        // save() closes the dialog, and with this attribute set Qt would then delete an object
        // that lives on the stack.
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.show();
        // The pages and their order as the seller finds them.
        QStringList pages;
        for (int i = 0; i < dialog.pages()->count(); ++i)
            pages << dialog.pages()->tabText(i);
        EXPECT_EQ(pages, (QStringList{"基本设置", "个性设置", "物流查询设置", "地址核对设置", "智能库设置",
                                      "自动回复设置", "相似问题与转人工", "来客管家设置"}));
        EXPECT_EQ(dialog.editor<QSpinBox>("QCount")->value(), 10);
        EXPECT_EQ(dialog.editor<QSpinBox>("iSleepClose")->value(), 10);

        dialog.editor<QSpinBox>("QCount")->setValue(15);
        dialog.editor<QSpinBox>("iSleepClose")->setValue(15);
        // The blank line and the repeated word must disappear on saving: four lines go in and the
        // two entries 包邮 and 退货 come back. The next text has spaces around it that are to be
        // trimmed.
        dialog.AdvisoryExclusionsEdit()->setPlainText(QStringLiteral("包邮\n   \n包邮\n退货"));
        dialog.editor<QPlainTextEdit>("cNoFindSend")
            ->setPlainText(QStringLiteral("  请稍等，客服马上回来  "));
        ASSERT_TRUE(dialog.save());
        EXPECT_FALSE(dialog.isVisible()); // closed after saving
    }
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("保存成功！")});
    // The delay is stored and edited in seconds but held in milliseconds, so 15 in the dialog
    // becomes 15000 here and "15" in the store.
    EXPECT_EQ(run().comm().iSleepClose.load(), 15000);
    EXPECT_EQ(stored("iSleepClose"), QStringLiteral("15"));
    EXPECT_EQ(stored("QCount"), QStringLiteral("15"));

    const auto again = reread();
    EXPECT_EQ(again->QCount.load(), 15);
    EXPECT_EQ(again->iSleepClose.load(), 15000);
    EXPECT_EQ(again->NMsgAdvisorySaveList.items(), (QStringList{"包邮", "退货"}));
    EXPECT_EQ(again->cNoFindSend.get(), QStringLiteral("请稍等，客服马上回来"));
    // Settings the dialog does not own keep what they had.
    EXPECT_TRUE(stored("bLock").isEmpty());
    EXPECT_TRUE(stored("iMinWeight").isEmpty());

    // A dialog opened again shows what was saved.
    TfrmSetup reopened(*again, run().store());
    // The dialog is built on the reread values and not on run().comm(), so this proves the whole
    // way through the store and back to seconds.
    EXPECT_EQ(reopened.editor<QSpinBox>("QCount")->value(), 15);
    EXPECT_EQ(reopened.editor<QSpinBox>("iSleepClose")->value(), 15);
    EXPECT_EQ(reopened.AdvisoryExclusionsEdit()->toPlainText(), QStringLiteral("包邮\n退货"));
}

TEST_F(SetupTest, RestoreDefaultsOnlyAfterYesAndKeepsTheExclusionLists)
{
    TfrmSetup dialog(run().comm(), run().store());
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.editor<QSpinBox>("QCount")->setValue(3);
    dialog.AdvisoryExclusionsEdit()->setPlainText(QStringLiteral("包邮"));
    ASSERT_TRUE(dialog.save());
    // The lock is written straight into the store because this dialog has no editor for it. It
    // gives the restore a row outside the dialog to remove.
    run().store().SetValue(QStringLiteral("bLock"), QStringLiteral("True"));
    // Drops the box that reported the save, so that the entries checked below start with the first
    // question.
    messages().clear();

    // Answers are queued before the call, because restoreDefaults() asks its question and goes on
    // within that call.
    messages().queueAnswer(mrNo);
    dialog.restoreDefaults();
    EXPECT_EQ(stored("QCount"), QStringLiteral("3"));
    EXPECT_EQ(dialog.editor<QSpinBox>("QCount")->value(), 3);

    messages().queueAnswer(mrYes);
    dialog.restoreDefaults();
    const auto entries = messages().entries();
    // The three are the question answered with No, the question answered with Yes, and the success
    // message. Hence index 1 is the second question, and the No led to no further box.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].text, QStringLiteral("是否确定将所有的参数设置还原成默认设置？"));
    EXPECT_EQ(entries[1].title, QStringLiteral("提示"));
    EXPECT_EQ(entries[2].text, QStringLiteral("还原设置成功！"));
    EXPECT_EQ(dialog.editor<QSpinBox>("QCount")->value(), 10);
    EXPECT_EQ(run().comm().QCount.load(), 10);
    // Defaults come back by emptying the row and not by writing 10 into it, so the store holds no
    // value of its own for the key.
    EXPECT_TRUE(stored("QCount").isEmpty());
    // The quick-phrase lock goes with the rest; the exclusion lists stay.
    EXPECT_FALSE(run().comm().bLock.load());
    EXPECT_TRUE(stored("bLock").isEmpty());
    EXPECT_EQ(reread()->NMsgAdvisorySaveList.items(), QStringList{QStringLiteral("包邮")});
    EXPECT_EQ(dialog.AdvisoryExclusionsEdit()->toPlainText(), QStringLiteral("包邮"));
}

TEST_F(SetupTest, ValueOutOfRangeIsRefusedAndNothingChanges)
{
    // Each case takes valid values and spoils one of them with edit; named is the part of the
    // caption that must appear in the refusal.
    struct Case
    {
        const char* what;
        std::function<void(SetupValues&)> edit;
        const char* named; // in the message
    };
    // Most cases lie just beyond a limit, such as 21 for a maximum of 20. NaN needs its own case
    // because every ordered comparison with it is false, so a check for "below minimum or above
    // maximum" alone would let it through.
    const Case cases[] = {
        {"prompt rows above 20", [](SetupValues& v) { v.set("QCount", 21); }, "智能提示最大显示数量"},
        {"prompt rows of 0", [](SetupValues& v) { v.set("QCount", 0); }, "智能提示最大显示数量"},
        {"keywords below 20", [](SetupValues& v) { v.set("iMaxQKey", 19); }, "查询关键字的最大数量"},
        {"close delay below 10 s", [](SetupValues& v) { v.set("iSleepClose", 9); }, "自动关闭对话延时"},
        {"rating below 1 %", [](SetupValues& v) { v.set("MinCredit", 0.5); }, "好评率"},
        {"match degree above 100 %", [](SetupValues& v) { v.set("iAutoSendMinPP", 100.5); }, "最小匹配度"},
        {"match degree not a number", [](SetupValues& v) { v.set("iAutoSendMinPP", std::nan("")); },
         "最小匹配度"},
        {"match degree as text", [](SetupValues& v) { v.set("iAutoSendMinPP", QStringLiteral("很高")); },
         "最小匹配度"},
        {"similarity of 11", [](SetupValues& v) { v.set("iAutoSendMinWeight", 11); }, "最小相似度"},
        {"send mode 2", [](SetupValues& v) { v.set("iSendType", 2); }, "快捷语发送方式"},
        {"similar answers at 101 %", [](SetupValues& v) { v.set("iSimilarMinScore", 101); }, "最低相似度"},
        {"hand-off after -1 fallbacks", [](SetupValues& v) { v.set("iHandOffFallbacks", -1); }, "转人工"},
    };
    // 12 is neither the default 10 nor a value from the cases, so a reset to defaults would be
    // noticed as well as a wrongly accepted edit.
    run().store().SetValue(QStringLiteral("QCount"), QStringLiteral("12"));
    run().store().GetSysSet(run().comm(), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupValues values = SetupForm::read(run().comm());
        // A valid change travels with the bad one. It must not be kept either: a save takes all
        // the values or none.
        values.set("cNoFindSend", QStringLiteral("不该保存的文字"));
        c.edit(values);
        QString message;
        EXPECT_EQ(SetupForm::save(values, run().comm(), run().store(), &message), SetupForm::Saved::Rejected);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.named))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("没有保存")));
        // Neither held nor stored.
        EXPECT_EQ(run().comm().QCount.load(), 12);
        EXPECT_NE(run().comm().cNoFindSend.get(), QStringLiteral("不该保存的文字"));
        EXPECT_EQ(stored("QCount"), QStringLiteral("12"));
        EXPECT_TRUE(stored("cNoFindSend").isEmpty());
    }
}

TEST_F(SetupTest, StoredValuesOutsideTheDialogsRangesAreKeptUnlessEdited)
{
    // The demo shop stores a similarity of 0, below what the dialog offers.
    run().store().SetValue(QStringLiteral("iAutoSendMinWeight"), QStringLiteral("0"));
    // 50 lies above the 20 that the dialog accepts for a new value.
    run().store().SetValue(QStringLiteral("QCount"), QStringLiteral("50"));
    run().store().GetSysSet(run().comm(), false);
    TfrmSetup dialog(run().comm(), run().store());
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    // A spin box clamps to its maximum, so showing 50 means its range was widened for the held
    // value. Otherwise opening and saving the dialog would silently turn 50 into 20.
    EXPECT_EQ(dialog.editor<QSpinBox>("QCount")->value(), 50);
    dialog.editor<QSpinBox>("iSleepClose")->setValue(20);
    ASSERT_TRUE(dialog.save());
    EXPECT_EQ(stored("iAutoSendMinWeight"), QStringLiteral("0"));
    EXPECT_EQ(stored("QCount"), QStringLiteral("50"));
    EXPECT_EQ(stored("iSleepClose"), QStringLiteral("20"));

    // Edited to another value outside the range, it is refused.
    SetupValues values = SetupForm::read(run().comm());
    // 60 differs from the held 50, so the range applies again; only the unchanged value is exempt.
    values.set("QCount", 60);
    EXPECT_EQ(SetupForm::save(values, run().comm(), run().store()), SetupForm::Saved::Rejected);
    EXPECT_EQ(stored("QCount"), QStringLiteral("50"));
}

TEST_F(SetupTest, AStoreThatFailsKeepsTheDialogOpen)
{
    TfrmSetup dialog(run().comm(), run().store());
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    dialog.editor<QSpinBox>("QCount")->setValue(4);
    // Closing the connection under the open dialog makes the writes that follow fail.
    run().connection().close();
    EXPECT_FALSE(dialog.save());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("保存失败！")});
    EXPECT_EQ(messages().entries()[0].icon, kMegWarning);

    messages().clear();
    messages().queueAnswer(mrYes);
    dialog.restoreDefaults();
    EXPECT_EQ(messages().texts(),
              (QStringList{"是否确定将所有的参数设置还原成默认设置？", "还原设置失败！"}));
    // The failed restore leaves the seller's unsaved 4 in the editor and does not show defaults
    // that were never stored.
    EXPECT_EQ(dialog.editor<QSpinBox>("QCount")->value(), 4);
}

TEST_F(SetupTest, ARefusedSaveKeepsTheDialogOpenWithAWarning)
{
    // The spinners keep typed values in range; what the dialog refuses is a
    // value put into it from elsewhere that is out of range and not the one held.
    TfrmSetup dialog(run().comm(), run().store());
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    SetupValues values = dialog.values();
    values.set("QCount", 7);
    values.set("iMaxQKey", 500);
    // load() must let the spinner take 500 without clamping it; otherwise save() would see a legal
    // number and have nothing to refuse.
    dialog.load(values);
    EXPECT_FALSE(dialog.save());
    EXPECT_TRUE(dialog.isVisible());
    const auto entries = messages().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].icon, kMegWarning);
    EXPECT_EQ(entries[0].title, QStringLiteral("系统提示"));
    // The 7 was within its range, but it is not stored because the other value was refused.
    EXPECT_TRUE(stored("QCount").isEmpty());
}

// The dialog is made from the settings table: every setting the store saves
// for the dialog is on the page its row names, under its caption, and a
// number can be typed exactly within the row's range.
TEST_F(SetupTest, EverySavedSettingIsInTheDialogWithItsCaptionPageAndRange)
{
    TfrmSetup dialog(run().comm(), run().store());
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    const SetupValues held = SetupForm::read(run().comm());
    for (const SystemSetting& row : SystemSettings::table()) {
        SCOPED_TRACE(row.key);
        QWidget* editor = dialog.editor(row.key);
        if (!row.saved) {
            EXPECT_EQ(editor, nullptr) << "the dialog shows only what it saves";
            continue;
        }
        ASSERT_NE(editor, nullptr);
        QWidget* page = editor->parentWidget();
        // The editor may sit several containers deep. indexOf() gives -1 for anything that is not
        // a tab page, so the walk stops at the page, or at null if the editor is on none.
        while (page && dialog.pages()->indexOf(page) < 0)
            page = page->parentWidget();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(dialog.pages()->tabText(dialog.pages()->indexOf(page)),
                  SystemSettings::pageCaption(row.dialog.page));
        const QString caption = QString::fromUtf8(row.dialog.caption);
        // A hidden row still has an editor on its page but shows no caption. For the others the
        // caption is either a label or the text of the check box itself.
        if (row.dialog.control != SettingControl::Hidden) {
            QStringList shown;
            for (const QLabel* label : page->findChildren<QLabel*>())
                shown << label->text();
            for (const QCheckBox* box : page->findChildren<QCheckBox*>())
                shown << box->text();
            EXPECT_TRUE(shown.contains(caption)) << caption.toStdString();
        }

        // These kinds have no numeric limits, so the range checks below don't apply to them.
        if (row.kind == SettingKind::Boolean || row.kind == SettingKind::Text ||
            row.kind == SettingKind::TextOrDefault)
            continue;
        const double low = row.dialog.minimum;
        const double high = row.dialog.maximum;
        if (auto* box = qobject_cast<QSpinBox*>(editor)) {
            EXPECT_EQ(box->minimum(), low);
            EXPECT_EQ(box->maximum(), high);
        } else if (auto* box = qobject_cast<QDoubleSpinBox*>(editor)) {
            EXPECT_EQ(box->minimum(), low);
            EXPECT_EQ(box->maximum(), high);
        } else if (auto* list = qobject_cast<QComboBox*>(editor)) {
            // A list offers one entry for each whole number in the range: 0 to 1 needs two
            // entries.
            EXPECT_EQ(list->count(), high - low + 1);
        } else {
            ADD_FAILURE() << "a number without a spinner or a list";
        }
        // The smallest step beyond a limit: a whole-number row ending at 20 is probed with 20 and
        // 21, a decimal row ending at 100 with 100 and 100.01.
        const double step = row.kind == SettingKind::Decimal ? 0.01 : 1;
        const struct
        {
            double value;
            bool accepted;
        } probes[] = {{low, true}, {high, true}, {low - step, false}, {high + step, false}};
        for (const auto& probe : probes) {
            SetupValues values = held;
            values.set(row.key, probe.value);
            // The held value itself always passes; probe around it only.
            if (QString::number(probe.value) == held.text(row.key))
                continue;
            // validate() returns the message for the seller, so an empty string means accepted.
            EXPECT_EQ(SetupForm::validate(values, held).isEmpty(), probe.accepted) << probe.value;
        }
    }
}

} // namespace
