/*
 * Builds the settings dialog from the rows of the settings table and moves texts between its
 * controls and SetupForm. createWidgets() makes one editor per row and files it in m_editors under
 * the row's key; load() and values() later walk the same rows and use the editor's widget type to
 * decide how to write or read it. Saving passes values() to SetupForm::save() and closes the
 * dialog only on success. After a restore the controls are loaded again from m_comm, which
 * replaces edits not yet saved.
 */
#include "TfrmSetup.h"

#include "base/MessageBoxes.h"
#include "records/SystemSettings.h"
#include "records/TMyComm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Tab moves to the next control instead of typing a tab character into the text. The height fits
// the given number of text lines plus 12 pixels for frame and margins.
QPlainTextEdit* textBox(int lines)
{
    auto* box = new QPlainTextEdit;
    box->setTabChangesFocus(true);
    box->setMinimumHeight(box->fontMetrics().lineSpacing() * lines + 12);
    return box;
}

QString suffixOf(const SystemSetting& row)
{
    if (row.dialog.control == SettingControl::Percent)
        return QStringLiteral("%");
    return row.dialog.suffix ? QStringLiteral(" ") + QString::fromUtf8(row.dialog.suffix) : QString();
}

bool showsDecimals(const SystemSetting& row)
{
    return row.kind == SettingKind::Decimal || row.dialog.control == SettingControl::Percent;
}

// A value the store holds outside the dialog's range is shown as it is rather
// than cut to the range, so that saving does not change it unasked.
template <class Box, class Value> void showNumber(Box* box, const SystemSetting& row, Value value)
{
    // The range must be widened before the value is set, because a spin box cuts a value to its
    // range. With 1 to 60 allowed and 90 held, the box runs from 1 to 90. Each load works the
    // range out anew from the row, so it narrows again once the value fits.
    box->setRange(std::min<Value>(row.dialog.minimum, value), std::max<Value>(row.dialog.maximum, value));
    box->setValue(value);
}
} // namespace

TfrmSetup::TfrmSetup(TMyComm& comm, IMyDbClsInt& store, QWidget* parent)
    : QDialog(parent), m_comm(comm), m_store(store)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("系统设置"));
    // The dialog deletes itself when closed, so it must be created with new. The objects behind
    // m_comm and m_store are only referenced and have to outlive it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The order matters: connecting and loading both work on the widgets made here.
    createWidgets();
    connectSignals();
    load(SetupForm::read(m_comm));
}

// The order of the tests decides the control. A Boolean row gets a check box whatever its control
// says, and a Percent row of kind Integer gets a decimal box, because showsDecimals() is asked
// before the whole-number branch. What matches nothing becomes a text box. The page must already
// carry a QFormLayout.
QWidget* TfrmSetup::createEditor(const SystemSetting& row, QWidget* page)
{
    const QString caption = QString::fromUtf8(row.dialog.caption);
    auto* form = static_cast<QFormLayout*>(page->layout());
    QWidget* editor = nullptr;
    if (row.kind == SettingKind::Boolean) {
        editor = new QCheckBox(caption);
        form->addRow(editor);
    } else if (row.dialog.control == SettingControl::Choice) {
        auto* list = new QComboBox;
        list->addItems(row.dialog.choices);
        form->addRow(caption, list);
        editor = list;
    } else if (row.dialog.control == SettingControl::Folder) {
        auto* line = new QLineEdit;
        m_browseEmotions = new QPushButton(QStringLiteral("浏览..."));
        // Push buttons in a dialog are auto-default, so with the focus here Enter would press this
        // button instead of the save button.
        m_browseEmotions->setAutoDefault(false);
        auto* folderRow = new QHBoxLayout;
        folderRow->addWidget(line, 1);
        folderRow->addWidget(m_browseEmotions);
        form->addRow(caption, folderRow);
        editor = line;
    } else if (showsDecimals(row)) {
        auto* box = new QDoubleSpinBox;
        box->setDecimals(2);
        box->setRange(row.dialog.minimum, row.dialog.maximum);
        box->setSuffix(suffixOf(row));
        form->addRow(caption, box);
        editor = box;
    } else if (row.kind == SettingKind::Integer || row.kind == SettingKind::Seconds) {
        auto* box = new QSpinBox;
        box->setRange(static_cast<int>(row.dialog.minimum), static_cast<int>(row.dialog.maximum));
        box->setSuffix(suffixOf(row));
        if (row.dialog.control == SettingControl::Hidden) {
            // Kept for the stored value; the dialog does not offer it.
            box->setParent(page);
            // A child outside the layout would still appear with its page, so it is hidden
            // explicitly. It stays in m_editors, and load() and values() treat it like a visible
            // one.
            box->hide();
        } else {
            form->addRow(caption, box);
        }
        editor = box;
    } else {
        auto* text = textBox(std::max(row.dialog.lines, 1));
        editor = text;
        if (row.dialog.choices.isEmpty()) {
            form->addRow(caption, text);
        } else {
            // A reply template: its caption above, the buttons that put their
            // own caption at the caret below.
            form->addRow(new QLabel(caption));
            form->addRow(text);
            auto* buttons = new QHBoxLayout;
            for (const QString& field : row.dialog.choices) {
                auto* button = new QPushButton(field);
                button->setAutoDefault(false);
                buttons->addWidget(button);
                // The text box and the field are captured by value, since the loop's reference is
                // gone by the time of a click. The focus goes back to the text so that typing
                // continues after the inserted field.
                connect(button, &QPushButton::clicked, this, [text, field] {
                    text->insertPlainText(field);
                    text->setFocus();
                });
            }
            buttons->addStretch();
            form->addRow(buttons);
        }
    }
    editor->setObjectName(QLatin1String(row.key));
    return editor;
}

void TfrmSetup::createWidgets()
{
    m_pages = new QTabWidget;
    // Runs over the same pages as SetupForm::shownSettings(), so that a row walked by load() or
    // values() has its editor here.
    for (int p = int(SettingPage::Basic); p <= int(SettingPage::Visitors); ++p) {
        const auto pageId = SettingPage(p);
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        for (const SystemSetting* row : SystemSettings::onPage(pageId))
            m_editors.insert(QLatin1String(row->key), createEditor(*row, page));
        if (pageId == SettingPage::Knowledge) {
            // The exclusion lists are rows of a table of their own.
            m_advisoryExclusions = textBox(4);
            m_answerExclusions = textBox(4);
            form->addRow(new QLabel(QStringLiteral("客户问题中包含下列字符则不加入智能库：")));
            form->addRow(m_advisoryExclusions);
            form->addRow(new QLabel(QStringLiteral("答复中包含下列字符则不加入智能库：")));
            form->addRow(m_answerExclusions);
        }
        m_pages->addTab(page, SystemSettings::pageCaption(pageId));
        // "来客管家设置" has nothing to set yet.
        if (form->rowCount() == 0)
            m_pages->setTabEnabled(m_pages->count() - 1, false);
    }

    m_save = new QPushButton(QStringLiteral("保存(&S)"));
    m_cancel = new QPushButton(QStringLiteral("退出(&C)"));
    m_restore = new QPushButton(QStringLiteral("还原默认设置(&R)"));
    m_save->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_restore);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);

    // The pages and buttons were made without a parent; putting them into this layout hands them
    // to the dialog, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(760, 480);
}

void TfrmSetup::connectSignals()
{
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_restore, &QPushButton::clicked, this, [this] { restoreDefaults(); });
    // The button exists only when some row asked for a Folder control.
    if (m_browseEmotions)
        connect(m_browseEmotions, &QPushButton::clicked, this, [this] { browseEmotions(); });
}

void TfrmSetup::load(const SetupValues& v)
{
    for (const SystemSetting* row : SetupForm::shownSettings()) {
        QWidget* widget = editor(row->key);
        const QString text = v.text(row->key);
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            // A switch is on for a number other than 0, such as "-1" or "1", and for "true" in
            // either case; "0" and an empty text leave it off.
            box->setChecked(text.toDouble() != 0 ||
                            text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            bool ok = false;
            const int index = text.toInt(&ok);
            // An index outside the list selects nothing rather than a wrong item; values() then
            // leaves the held text in place.
            list->setCurrentIndex(ok && index >= 0 && index < list->count() ? index : -1);
        } else if (auto* number = qobject_cast<QDoubleSpinBox*>(widget)) {
            showNumber(number, *row, QString(text).replace(u',', u'.').toDouble());
        } else if (auto* whole = qobject_cast<QSpinBox*>(widget)) {
            showNumber(whole, *row, text.toInt());
        } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            line->setText(text);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            plain->setPlainText(text);
        }
    }
    m_advisoryExclusions->setPlainText(v.advisoryExclusions);
    m_answerExclusions->setPlainText(v.answerExclusions);
}

SetupValues TfrmSetup::values() const
{
    SetupValues v = SetupForm::read(m_comm); // what the dialog cannot show keeps its value
    for (const SystemSetting* row : SetupForm::shownSettings()) {
        QWidget* widget = editor(row->key);
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            v.set(row->key, box->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"));
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            // Taken only when one of the items is chosen.
            if (list->currentIndex() >= 0)
                v.set(row->key, QString::number(list->currentIndex()));
        } else if (auto* number = qobject_cast<QDoubleSpinBox*>(widget)) {
            // Written with the box's fixed decimals, so 12.5 comes out as "12.50". SetupForm
            // compares numbers by value and does not take that for a change.
            v.set(row->key, QString::number(number->value(), 'f', number->decimals()));
        } else if (auto* whole = qobject_cast<QSpinBox*>(widget)) {
            v.set(row->key, QString::number(whole->value()));
        } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            v.set(row->key, line->text());
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            v.set(row->key, plain->toPlainText());
        }
    }
    v.advisoryExclusions = m_advisoryExclusions->toPlainText();
    v.answerExclusions = m_answerExclusions->toPlainText();
    return v;
}

bool TfrmSetup::save()
{
    QString message;
    switch (SetupForm::save(values(), m_comm, m_store, &message)) {
    case SetupForm::Saved::Saved:
        // The message comes before accept(), so it appears over the dialog while that is still
        // open. In the other two cases the dialog stays open with the seller's input.
        ShowMeg(kMegInfo, message);
        accept();
        return true;
    case SetupForm::Saved::Rejected:
    case SetupForm::Saved::Failed:
        ShowMeg(kMegWarning, message);
        break;
    }
    return false;
}

void TfrmSetup::restoreDefaults()
{
    if (AskMeg(QStringLiteral("是否确定将所有的参数设置还原成默认设置？")) != mrYes)
        return;
    if (!SetupForm::restoreDefaults(m_comm, m_store)) {
        ShowMeg(kMegWarning, QStringLiteral("还原设置失败！"));
        return;
    }
    load(SetupForm::read(m_comm));
    ShowMeg(kMegInfo, QStringLiteral("还原设置成功！"));
}

void TfrmSetup::browseEmotions()
{
    // Only a Folder row gets a QLineEdit, so this key has to belong to such a row.
    auto* path = editor<QLineEdit>("cEmotionsPath");
    // Starts in the folder entered now if it exists, otherwise in the home folder.
    const QString start = QFileInfo(path->text()).isDir() ? path->text() : QDir::homePath();
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("请选择旺旺表情文件目录"), start,
        QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled choice returns an empty text and leaves the path as it was. The new path reaches
    // the settings only when the dialog is saved.
    if (!folder.isEmpty())
        path->setText(QDir::toNativeSeparators(folder));
}
