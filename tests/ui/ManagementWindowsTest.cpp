// The knowledge-base manager, the customer and guestbook browsers and the
// teaching list, run offscreen on a real store.
#include "UiTestSupport.h"

#include "app/RunServices.h"
#include "base/Clock.h"
#include "base/MessageBoxes.h"
#include "engine/AutoAnswerSelector.h"
#include "phrases/PhraseTreeItem.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "store/tBuyerInfo.h"
#include "store/tGuestbook.h"
#include "ui/common/TfrmPgShow.h"
#include "ui/conversation/TfrmTeachNext.h"
#include "ui/manage/FilterDialog.h"
#include "ui/manage/KbEntryDialog.h"
#include "ui/manage/TfrmQAutoDb.h"
#include "ui/manage/TfrmQClsInfo.h"
#include "ui/manage/TfrmQGuestbook.h"
#include "ui/phrases/PhraseTreeView.h"
#include "ui/phrases/TfrmShortWord.h"
#include "ui/program/TfrmDm.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

namespace {
// Turns a UTF-8 literal into a QString, so Chinese captions and texts compare equal to what the
// windows show. The result takes arg() directly: U("问题%1").arg(0) gives 问题0.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Puts a recording message handler in front of each test, so a message box becomes a text to check
// and its answer can be queued beforehand. The windows under test work on the same run's store
// that count() reads with plain SQL.
class ManagementWindowsTest : public StoreHomeTest
{
protected:
    void SetUp() override
    {
        StoreHomeTest::SetUp();
        m_messages = std::make_shared<RecordingMessageHandler>();
        // The handler in place must be fetched before the new one is installed, otherwise TearDown
        // would have nothing to go back to.
        m_previous = messageHandler();
        installMessageHandler(m_messages);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the earlier handler is back before the base class
        // takes its own parts down.
        installMessageHandler(m_previous);
        StoreHomeTest::TearDown();
    }

    TMyDbCls& store() { return run().store(); }
    // Returns the first column of the first row. A statement that fails or yields no row gives -1,
    // so broken SQL cannot pass for a count of 0.
    int count(const QString& sql)
    {
        QSqlQuery q(run().connection().database());
        q.exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Stores n entries with one keyword each, so tSmartDb and tWordList both grow by n. Every
    // entry starts from id 0, and the returned ids are in the order of storing.
    QList<int> addEntries(int n)
    {
        QList<int> ids;
        for (int i = 0; i < n; ++i) {
            int id = 0;
            store().SaveKbEntry(id, U("问题%1").arg(i), U("答案%1").arg(i), {U("词%1").arg(i)});
            ids << id;
        }
        return ids;
    }
    static void selectRows(QTableView* grid, const QList<int>& rows)
    {
        // The Select flag below only adds to a selection, so rows left from an earlier step have
        // to be cleared first.
        grid->clearSelection();
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The action is looked up by its visible caption and used at once, so the caption has to be
    // one the window really has.
    static bool enabled(PagedGridWindow& w, const char* caption) { return w.action(U(caption))->isEnabled(); }

    std::shared_ptr<RecordingMessageHandler> m_messages;
    std::shared_ptr<IMessageHandler> m_previous;
};
} // namespace

TEST_F(ManagementWindowsTest, KnowledgeBasePagesForwardAndBackWithTheButtonsFollowing)
{
    // With 20 rows a page, 45 entries make pages of 20, 20 and 5.
    addEntries(45);
    TfrmQAutoDb window(store(), 20, &run().dictionary());
    // Until a filter is applied there are no rows to page through or delete, while importing needs
    // none.
    EXPECT_FALSE(enabled(window, "下一页"));
    EXPECT_FALSE(enabled(window, "删除"));
    EXPECT_TRUE(enabled(window, "导入"));
    // An empty filter sets no condition and so lists every entry.
    ASSERT_TRUE(window.applyFilter({}));
    EXPECT_EQ(window.pagePane()->text(), U("记录数:20/45条 [第1页/共3页]"));
    EXPECT_TRUE(enabled(window, "下一页"));
    EXPECT_FALSE(enabled(window, "上一页"));
    EXPECT_FALSE(enabled(window, "最前页"));
    EXPECT_TRUE(enabled(window, "修改"));
    // Two steps lead from page 1 to page 3, the last one, where only 45 - 40 = 5 rows remain and
    // forward must switch off.
    window.action(U("下一页"))->trigger();
    window.action(U("下一页"))->trigger();
    EXPECT_EQ(window.pagePane()->text(), U("记录数:5/45条 [第3页/共3页]"));
    EXPECT_FALSE(enabled(window, "下一页"));
    EXPECT_TRUE(enabled(window, "上一页"));
    window.action(U("上一页"))->trigger();
    EXPECT_EQ(window.pagePane()->text(), U("记录数:20/45条 [第2页/共3页]"));
    window.action(U("上一页"))->trigger();
    EXPECT_EQ(window.cursor().PageNo(), 1);
    EXPECT_FALSE(enabled(window, "上一页"));
    EXPECT_FALSE(enabled(window, "最前页"));
    window.action(U("下一页"))->trigger();
    window.action(U("最前页"))->trigger();
    EXPECT_EQ(window.cursor().PageNo(), 1);
    // Column 0 holds the record id, and the top row carries the smallest id of the page.
    EXPECT_EQ(window.model()->index(0, 0).data().toInt(), window.cursor().MinId());
}

TEST_F(ManagementWindowsTest, FilterDialogRefusesQuotesAndKeepsTheFocusOnTheField)
{
    TfrmQAutoDbSub dialog(nullptr);
    // The dialog has to be on screen, because a refused accept() is recognised below by the dialog
    // still being visible.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* text = dialog.text(U("匹配问题："));
    EXPECT_FALSE(text->isEnabled());
    // The check box switches its text field: a condition takes part only when ticked.
    dialog.check(U("匹配问题："))->setChecked(true);
    EXPECT_TRUE(text->isEnabled());
    // A single quote, double quotes and a text of blanks only are each refused, and the focus
    // stays on the field to correct.
    for (const QString& bad : {U("it's"), U("\"x\""), U("   ")}) {
        text->setText(bad);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << bad.toStdString();
        EXPECT_EQ(dialog.focusWidget(), text);
    }
    text->setText(U("x%' OR 1=1"));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    // This text has SQL words but no quote character, so it is accepted and becomes part of the
    // LIKE condition.
    text->setText(U(" 包邮; DROP TABLE tSmartDb -- "));
    dialog.check(U("使用频度："))->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.filter().lines().size(), 2);
    // The frequency line comes first although its box was ticked last, so the order of the lines
    // does not follow the order of ticking.
    EXPECT_TRUE(dialog.filter().lines()[0].contains(U("iFrequency >=")));
    EXPECT_TRUE(dialog.filter().lines()[1].contains(U("cAdvisoryMsg LIKE")));
}

TEST_F(ManagementWindowsTest, NoMatchSaysSoAndDisablesThePageAndRecordButtons)
{
    addEntries(3);
    TfrmQAutoDb window(store(), 20, &run().dictionary());
    // The runner stands in for showing the dialog modally: it fills in the fields, accepts and
    // hands back the result. The cast relies on query() opening a FilterDialog.
    window.setDialogRunner([](QDialog& d) {
        auto& sub = static_cast<FilterDialog&>(d);
        sub.check(U("快捷语内容："))->setChecked(true);
        sub.text(U("快捷语内容："))->setText(U("没有的"));
        sub.accept();
        return d.result();
    });
    window.query();
    EXPECT_EQ(m_messages->texts().value(0), U("未找到符合条件的记录！"));
    // The stored answers are 答案0 to 答案2, so nothing matches and every action that needs a row or a
    // page has to be off.
    for (const char* caption : {"下一页", "上一页", "最前页", "删除", "修改", "全选", "加入"})
        EXPECT_FALSE(enabled(window, caption)) << caption;
    EXPECT_EQ(window.model()->rowCount(), 0);
}

TEST_F(ManagementWindowsTest, DeletingSelectedEntriesRemovesThemWithTheirKeywords)
{
    const QList<int> ids = addEntries(5);
    TfrmQAutoDb window(store(), 20, &run().dictionary());
    ASSERT_TRUE(window.applyFilter({}));
    // Rows 0, 2 and 4 stand for ids[0], ids[2] and ids[4], because the grid lists the entries in
    // the order they were stored.
    selectRows(window.grid(), {0, 2, 4});
    EXPECT_EQ(window.selectionPane()->text(), U("选定3条记录"));
    // The answer must be queued before the trigger, since the question is asked while the action
    // runs.
    m_messages->queueAnswer(mrYes);
    window.action(U("删除"))->trigger();
    EXPECT_EQ(window.cursor().RecCount(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tSmartDb")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tWordList")), 2);
    // Of five keywords two remain in total; this makes sure that they are not leftovers of the
    // deleted entries.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tWordList WHERE iSmartId IN (%1, %2, %3)")
                        .arg(ids[0])
                        .arg(ids[2])
                        .arg(ids[4])),
              0);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(window.model()->rowCount(), 2);

    // "No" keeps everything.
    selectRows(window.grid(), {0});
    // The queued mrYes was used up by the first deletion, so this question is not answered with
    // yes and the two entries stay.
    window.action(U("删除"))->trigger();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tSmartDb")), 2);
}

TEST_F(ManagementWindowsTest, NewAndEditGoThroughTheEntryDialogAndEditNeedsOneRow)
{
    addEntries(2);
    TfrmQAutoDb window(store(), 20, &run().dictionary());
    ASSERT_TRUE(window.applyFilter({}));
    selectRows(window.grid(), {0, 1});
    // With two rows selected it is unclear which one is meant, so a message comes instead of the
    // dialog.
    window.editEntry();
    EXPECT_EQ(m_messages->texts().value(0), U("请选择一条需要修改的记录！"));

    QString shownKeywords;
    // This runner serves both the edit and the new entry below. What the dialog showed is copied
    // out, because the dialog cannot be counted on after the call.
    window.setDialogRunner([&](QDialog& d) {
        auto& entry = static_cast<KbEntryDialog&>(d);
        shownKeywords = entry.keywordsEdit()->toPlainText();
        entry.questionEdit()->setText(U(" 运费多少 "));
        entry.answerEdit()->setPlainText(U("十元"));
        // Keywords are entered one per line. Blank lines are dropped, so this text yields two: 运费
        // and 邮费.
        entry.keywordsEdit()->setPlainText(U("运费\n 邮费 \n\n"));
        entry.accept();
        return d.result();
    });
    selectRows(window.grid(), {1});
    window.editEntry();
    EXPECT_EQ(shownKeywords, U("词1"));
    const int edited = window.model()->index(1, 0).data().toInt();
    // Column 4 is the question; the blanks typed around it have been trimmed.
    EXPECT_EQ(window.model()->index(1, 4).data().toString(), U("运费多少"));
    EXPECT_EQ(store().KbKeywords(edited).size(), 2);

    window.newEntry();
    EXPECT_EQ(window.cursor().RecCount(), 3);
    // The edited entry and the new one both got the answer 十元 from the same runner, hence 2.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tSmartDb WHERE cAnswersMsg = '十元'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tSmartDb WHERE cShortKey <> ''")), 0);
}

TEST_F(ManagementWindowsTest, AddToPhrasesStoresTheAnswerAsAQuickPhrase)
{
    addEntries(1);
    TfrmQAutoDb window(store(), 20, &run().dictionary());
    ASSERT_TRUE(window.applyFilter({}));
    int added = 0;
    // The callback receives the id of the new phrase. Starting from 0, a positive value proves
    // that it was called.
    window.setPhraseAdded([&](int id) { added = id; });
    window.grid()->setCurrentIndex(window.model()->index(0, 0));
    window.action(U("加入"))->trigger();
    ASSERT_GT(added, 0);
    // Quick phrases share the table tSmartDb with the knowledge base and are told apart by
    // iCateType 1. The table now has two rows, yet the window's record count stays at 1.
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM tSmartDb WHERE iCateType = 1 AND cAnswersMsg = '答案0' "
                             "AND iSmartId = %1")
                  .arg(added)),
        1);
    // The knowledge-base view still counts only its own entries.
    EXPECT_EQ(window.cursor().RecCount(), 1);
}

TEST_F(ManagementWindowsTest, AddToPhrasesFromTheTrayMenuShowsTheNewPhraseSelected)
{
    addEntries(2);
    TfrmDm dm([] {});
    dm.setStore(&run().comm(), &run().store());
    TfrmShortWord phrases(store());
    // The tray module has to know the phrase window, since the phrase added in the knowledge base
    // is to show up there.
    dm.setPhraseWindow(&phrases);
    TfrmQAutoDb* kb = dm.openAutoDb();
    ASSERT_TRUE(kb);
    ASSERT_TRUE(kb->applyFilter({}));
    kb->grid()->setCurrentIndex(kb->model()->index(1, 0));
    // Column 5 is the answer. It is read from the grid, so the comparison below holds whichever
    // entry is in that row.
    const QString answer = kb->model()->index(1, 5).data().toString();
    ASSERT_FALSE(phrases.isVisible());
    kb->action(U("加入"))->trigger();
    EXPECT_TRUE(phrases.isVisible());
    ASSERT_NE(phrases.activeTree(), nullptr);
    PhraseTreeItem* selected = phrases.activeTree()->currentEntry();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->data().GetNameText(false), answer);
    EXPECT_EQ(selected->data().iCateType, 1);
    kb->close();
}

TEST_F(ManagementWindowsTest, ImportRunsOffTheMainThreadAndACancelKeepsWhatWasStored)
{
    ASSERT_TRUE(run().loadDictionary());
    // The log opens with the seller's account, then has one question and one answer per buyer.
    // 20000 pairs keep the import busy long enough to be cancelled halfway.
    QByteArray log = "me\n";
    for (int i = 0; i < 20000; ++i) {
        // arg() replaces every %1 in the line, so i = 7 gives buyer7 asking 什么时候发货7 and each
        // question is different.
        log += U("2024-03-10 10:00:00 buyer%1(10:00:00): 什么时候发货%1\n").arg(i).toUtf8();
        log += U("2024-03-10 10:00:01 me(10:00:01): 今天发货%1\n").arg(i).toUtf8();
    }
    const QString path = home() + QStringLiteral("log.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(log);
    // Closing writes out what is still buffered, so the import finds the whole log.
    file.close();

    TfrmQAutoDb window(store(), 20, &run().dictionary());
    window.setFileChooser([&] { return path; });
    bool refusedClose = false;
    // Called while the import is running, so the window must be disabled here and enabled again
    // once LoadWWDb() returns.
    window.setImportWatcher([&](TfrmPgShow& progress) {
        EXPECT_FALSE(window.isEnabled());
        EXPECT_EQ(progress.message()->text(), U("正在导入中，请稍候..."));
        // Closing the progress window is no way to cancel: it has to stay visible. The outcome is
        // kept and checked after the import.
        progress.close();
        refusedClose = progress.isVisible();
        // Some batches first, then the seller cancels.
        waitFor([&] { return count(QStringLiteral("SELECT count(*) FROM tSmartDb")) > 0; }, 10000);
        // Cancelling asks for confirmation, so the yes must be waiting before the button is
        // clicked.
        m_messages->queueAnswer(mrYes);
        progress.cancelButton()->click();
    });
    window.LoadWWDb();
    EXPECT_TRUE(refusedClose);
    EXPECT_TRUE(window.isEnabled());
    const int stored = count(QStringLiteral("SELECT count(*) FROM tSmartDb"));
    EXPECT_GT(stored, 0);
    // More than 0 and fewer than 20000 shows that the cancel fell in the middle and that stored
    // batches were not rolled back. The store began without entries, so the row count must equal
    // the number in the message.
    EXPECT_LT(stored, 20000);
    EXPECT_TRUE(window.lastImportMessage().startsWith(U("导入数据完成，共导入%1条数据！").arg(stored)))
        << window.lastImportMessage().toStdString();
    EXPECT_TRUE(window.lastImportMessage().contains(U("取消")));

    // A missing file is said so.
    window.setFileChooser([&]() -> QString { return home() + QStringLiteral("gone.txt"); });
    // Without clearing, value(0) could be a text from the first import.
    m_messages->clear();
    window.LoadWWDb();
    EXPECT_EQ(m_messages->texts().value(0), U("文件不存在！"));
}

TEST_F(ManagementWindowsTest, CustomerBrowserPagesEditsAndRefusesQuotes)
{
    for (int i = 0; i < 45; ++i) {
        QSqlQuery q(run().connection().database());
        q.prepare(QStringLiteral(
            "INSERT INTO tBuyerInfo (cClassAccName, cName, cCity, cTel, cMail, cAlipay, cMemo, "
            "cUserId, fCredit) VALUES (:a, '', '', '', '', '', '', '', :c)"));
        q.bindValue(QStringLiteral(":a"), U("买家%1").arg(i));
        // Only the first customer gets -1, which the credit column shows as "-"; 95 is shown as
        // 95.00%.
        q.bindValue(QStringLiteral(":c"), i == 0 ? QVariant(-1) : QVariant(95));
        ASSERT_TRUE(q.exec());
    }
    TfrmQClsInfo window(store(), 20);
    ASSERT_TRUE(window.applyFilter({}));
    EXPECT_EQ(window.cursor().SumPage(), 3);
    EXPECT_EQ(window.model()->index(0, 7).data().toString(), U("-"));
    EXPECT_EQ(window.model()->index(1, 7).data().toString(), U("95.00%"));
    // 45 customers at 20 a page: two steps forward reach page 3 with the last 5.
    window.nextPage();
    window.nextPage();
    EXPECT_EQ(window.model()->rowCount(), 5);
    EXPECT_FALSE(enabled(window, "下一页"));
    EXPECT_EQ(window.pagePane()->text(), U("记录总数:5/45条 [第3页/共3页]"));

    TfrmQClsInfoSub sub(nullptr);
    sub.check(U("买家姓名："))->setChecked(true);
    sub.text(U("买家姓名："))->setText(U("O'Brien"));
    // This dialog is never shown, so the refusal is read from its result and not from its
    // visibility.
    sub.accept();
    EXPECT_NE(sub.result(), QDialog::Accepted);

    window.setDialogRunner([](QDialog& d) {
        auto& chg = static_cast<TfrmQClsInfoChg&>(d);
        // The account name identifies the customer and cannot be edited; the other fields can.
        EXPECT_TRUE(chg.field(U("旺旺帐号："))->isReadOnly());
        chg.field(U("客户姓名："))->setText(U("李四"));
        chg.field(U("客户备注："))->setText(U("老客户"));
        chg.accept();
        return d.result();
    });
    window.grid()->setCurrentIndex(window.model()->index(0, 0));
    // The window is still on page 3, so row 0 is not the first customer of the table. Its id is
    // taken from the grid to find the right record again.
    const int id = window.model()->index(0, 0).data().toInt();
    window.editRecord();
    // The text of 客户备注 is stored in cRemarks; cMemo is a separate column.
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM tBuyerInfo WHERE cName = '李四' AND cRemarks = '老客户' "
                             "AND iBuyerid = %1")
                  .arg(id)),
        1);
}

TEST_F(ManagementWindowsTest, GuestbookShowsBuyersSinceTheDayAndDeletesOnlyFromTheGrid)
{
    // Taken once, so that all messages and the later start days are counted from the same moment.
    const QDateTime today = clockNow();
    auto leave = [&](const QString& buyer, const QDateTime& when, const QString& text) {
        tGuestbook g;
        g.cSeftAccName = U("店主");
        g.cClassAccName = buyer;
        g.cMessage = text;
        g.dData = when;
        store().SaveGuestbook(g);
    };
    // Two days old, this message lies before the default start day. Of three messages only the two
    // from amy are listed, under a single account.
    leave(U("old"), today.addDays(-2), U("很久以前"));
    leave(U("amy"), today, U("请回电"));
    leave(U("amy"), today, U("谢谢"));
    TfrmQGuestbook window(store());
    window.query();
    ASSERT_EQ(window.accounts()->count(), 1);
    EXPECT_EQ(window.accounts()->item(0)->text(), U("amy"));
    EXPECT_EQ(window.table()->rowCount(), 2);
    EXPECT_TRUE(window.dialogue()->toPlainText().contains(U("amy(")));
    EXPECT_TRUE(window.dialogue()->toPlainText().contains(U("请回电")));
    EXPECT_FALSE(window.deleteButton()->isEnabled());
    // Page 1 holds the grid. Deleting is possible only there, where the selected rows can be seen,
    // and not on the dialogue page.
    window.pages()->setCurrentIndex(1);
    EXPECT_TRUE(window.deleteButton()->isEnabled());
    window.table()->selectRow(0);
    window.markSelected(true);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tGuestbook WHERE bCheck <> 0")), 1);
    // The row is selected again for the deletion, so the test does not depend on the selection
    // surviving the marking.
    window.table()->selectRow(0);
    m_messages->queueAnswer(mrYes);
    window.deleteButton()->click();
    EXPECT_EQ(window.table()->rowCount(), 1);
    // Three messages were stored and one deleted. The old one, which the window does not list,
    // must still be there.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tGuestbook")), 2);

    // An earlier start day lists the old buyer too; none at all shows nothing.
    window.startDate()->setDate(today.date().addDays(-3));
    window.query();
    EXPECT_EQ(window.accounts()->count(), 2);
    // With a start day of tomorrow nothing is listed, and the delete button goes off although the
    // grid page is still in front.
    window.startDate()->setDate(today.date().addDays(1));
    window.query();
    EXPECT_EQ(window.accounts()->count(), 0);
    EXPECT_EQ(window.table()->rowCount(), 0);
    EXPECT_FALSE(window.deleteButton()->isEnabled());
}

TEST_F(ManagementWindowsTest, TeachingListAnswersAQuestionSoTheNextOneMatches)
{
    run().loadDictionary();
    // The first two questions differ only in the closing question mark and count as one, so three
    // misses make two rows in the list.
    store().RecordMiss(U("可以开增值税发票吗"), U("shop"), U("b(2024-01-01 10:00:00): 可以开增值税发票吗"));
    store().RecordMiss(U("可以开增值税发票吗？"), U("shop"),
                       U("b(2024-01-01 10:05:00): 可以开增值税发票吗？"));
    store().RecordMiss(U("周日有人吗"), U("shop"), U("c(2024-01-01 11:00:00): 周日有人吗"));
    const QString question = U("可以开增值税发票吗");
    // The same options are used before and after teaching, so a different result can only come
    // from the new entry.
    const AutoAnswerSelector::Options options = AutoAnswerSelector::Options::current();
    EXPECT_EQ(AutoAnswerSelector::select(store(), question, options).stage,
              AutoAnswerSelector::Stage::Fallback);

    TfrmQAutoDb window(store(), 20, &run().dictionary());
    window.tabs()->setCurrentWidget(window.teachNext());
    TfrmTeachNext& list = *window.teachNext();
    ASSERT_EQ(list.table()->rowCount(), 2);
    // Column 1 is the number of times a question was missed. The more frequent one, with 2, stands
    // above the one with 1.
    EXPECT_EQ(list.table()->item(0, 1)->data(Qt::DisplayRole).toInt(), 2);
    list.table()->selectRow(0);
    list.setDialogRunner([](QDialog& d) {
        auto& entry = static_cast<KbEntryDialog&>(d);
        // The dialog comes with the missed question already filled in, so only the answer has to
        // be typed.
        EXPECT_FALSE(entry.questionEdit()->text().isEmpty());
        entry.answerEdit()->setPlainText(U("可以开，下单时备注抬头"));
        entry.accept();
        return d.result();
    });
    EXPECT_EQ(window.pagePane()->text(), U("待教问题共2条"));
    // The count is noted before answering, because the answer has to add exactly one entry to the
    // knowledge base.
    const int entriesBefore = window.cursor().RecCount();
    list.answerSelected();
    ASSERT_EQ(list.table()->rowCount(), 1);
    // The status bar counts what is left, and the grid has the new entry.
    EXPECT_EQ(window.pagePane()->text(), U("待教问题共1条"));
    EXPECT_EQ(window.cursor().RecCount(), entriesBefore + 1);
    // The list shows a question in the form missKey() gives it, so the expected text goes through
    // the same function.
    EXPECT_EQ(list.table()->item(0, 0)->text(), TMyDbCls::missKey(U("周日有人吗")));
    const AutoAnswerSelector::Choice next = AutoAnswerSelector::select(store(), question, options);
    EXPECT_NE(next.stage, AutoAnswerSelector::Stage::Fallback);
    EXPECT_EQ(next.answer, U("可以开，下单时备注抬头"));

    list.table()->selectRow(0);
    // Dismissing takes a question off the list without storing an answer, and the store's ranking
    // is empty afterwards too.
    list.dismissSelected();
    EXPECT_EQ(list.table()->rowCount(), 0);
    EXPECT_EQ(window.pagePane()->text(), U("没有待教问题"));
    // The status pane follows the tab: back on the first one it shows the record count in place of
    // the open questions.
    window.tabs()->setCurrentIndex(0);
    EXPECT_TRUE(window.pagePane()->text().startsWith(U("记录数:")));
    EXPECT_TRUE(store().MissRanking(0).isEmpty());
}

TEST_F(ManagementWindowsTest, TrayMenuOpensOneWindowOfEachKind)
{
    TfrmDm dm([] {});
    dm.setStore(&run().comm(), &run().store());
    TfrmQAutoDb* kb = dm.openAutoDb();
    ASSERT_TRUE(kb);
    EXPECT_EQ(dm.openAutoDb(), kb);
    EXPECT_EQ(kb->windowTitle(), U("智能库管理"));
    // The teaching list is a tab of the knowledge-base window, so the same window comes back with
    // that tab in front.
    EXPECT_EQ(dm.openTeachNext(), kb);
    EXPECT_EQ(kb->tabs()->currentWidget(), kb->teachNext());
    TfrmQClsInfo* customers = dm.openClsInfo();
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->windowTitle(), U("客户信息查询"));
    TfrmQGuestbook* guestbook = dm.openGuestbook();
    ASSERT_TRUE(guestbook);
    EXPECT_EQ(guestbook->windowTitle(), U("客服留言查询"));
    kb->close();
    // No event loop runs here, so the deferred deletion of the closed window has to be delivered
    // by hand. After this kb must not be used, and opening again has to build a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(dm.openAutoDb(), nullptr);
}

TEST_F(ManagementWindowsTest, WindowsFromTheTrayOpenOnTheirRowsOrSayTheyAreEmpty)
{
    // Each window opens with something to see: its first page, or a line
    // that says there is nothing yet, and never a message box.
    struct Case
    {
        const char* what;
        bool withRows;
    };
    // Both cases share one store, so the empty one has to run first.
    const Case cases[] = {{"empty store", false}, {"store with rows", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withRows) {
            addEntries(3);
            tBuyerInfo buyer;
            buyer.setcAccNameAndSub(U("小鱼儿"));
            store().SetBuyerInfo(buyer, false, U("老客户"));
        }
        TfrmDm dm([] {});
        dm.setStore(&run().comm(), &run().store());
        TfrmQAutoDb* kb = dm.openAutoDb();
        TfrmQClsInfo* customers = dm.openClsInfo();
        ASSERT_TRUE(kb && customers);
        // Both windows are cast to their common base class, so one loop can check them.
        for (PagedGridWindow* window :
             {static_cast<PagedGridWindow*>(kb), static_cast<PagedGridWindow*>(customers)}) {
            SCOPED_TRACE(window->windowTitle().toStdString());
            // The knowledge base has the 3 entries just added, the customer browser the single
            // buyer.
            EXPECT_EQ(window->model()->rowCount(), c.withRows ? (window == kb ? 3 : 1) : 0);
            // The line for an empty list and the rows exclude each other: exactly one of them is
            // to be seen.
            EXPECT_EQ(window->emptyLine()->isVisibleTo(window), !c.withRows);
            if (!c.withRows) {
                EXPECT_FALSE(window->emptyLine()->text().isEmpty());
            }
            // Wholly on the screen.
            EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(window->frameGeometry()));
        }
        EXPECT_TRUE(m_messages->texts().isEmpty());
        kb->close();
        customers->close();
        // The closed windows are really deleted before the next round creates its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ManagementWindowsTest, AnEmptyGuestbookSaysSinceWhenItHasNoMessages)
{
    TfrmQGuestbook window(store());
    // Nobody has left a message, so the dialogue pane carries a line of its own in place of
    // staying blank. The start day was not changed and is today, which the line must name as
    // yyyy-MM-dd.
    window.query();
    const QString shown = window.dialogue()->toPlainText();
    EXPECT_TRUE(shown.contains(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(U("没有客户留言"))) << shown.toStdString();
}
