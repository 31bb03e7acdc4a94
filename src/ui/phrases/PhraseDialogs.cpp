/*
 * Provides two modal input dialogs, one for a quick phrase with its question, keywords and
 * emoticons, and one for a category name. Both override accept(), so the OK button first runs the
 * PhraseChecks rules and closes the dialog only if they pass; otherwise the focus returns to a
 * field. For a phrase, the caller fills the fields with setEntry(), runs the dialog and then takes
 * the outcome with copyTo(), which relies on the result stored by accept(). The page selector is
 * optional and counts only once it has been shown.
 */
#include "PhraseDialogs.h"

#include "base/MessageBoxes.h"
#include "chatclient/TFunCommCls.h"
#include "matching/tNodeData.h"
#include "records/TMyComm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kEmoticonSize = 32;
constexpr int kEmoticonsPerRow = 12;

QDialogButtonBox* okQuitButtons(QDialog* dialog, const QString& quitCaption)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(false);
    ok->setAutoDefault(false);
    QPushButton* quit = buttons->addButton(quitCaption, QDialogButtonBox::RejectRole);
    quit->setObjectName(QStringLiteral("btnQuit"));
    quit->setAutoDefault(false);
    // accept() is virtual, so this reaches the dialogs' own overrides and their checks, not the
    // plain QDialog version.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
} // namespace

// ---------------------------------------------------------------- phrase dialog

TfrmAddWordStr::TfrmAddWordStr(IMyDbClsInt* db, const TMyDict* dict, QWidget* parent)
    : QDialog(parent), m_db(db), m_dict(dict)
{
    setObjectName(QStringLiteral("frmAddWordStr"));
    setWindowTitle(QStringLiteral("增加快捷短语"));
    setModal(true);

    m_pagePanel = new QWidget(this);
    m_pagePanel->setObjectName(QStringLiteral("pnlPageList"));
    auto* pageRow = new QHBoxLayout(m_pagePanel);
    pageRow->setContentsMargins(0, 0, 0, 0);
    pageRow->addWidget(new QLabel(QStringLiteral("保存到选定页："), m_pagePanel));
    m_pages = new QComboBox(m_pagePanel);
    m_pages->setObjectName(QStringLiteral("cbbPageList"));
    pageRow->addWidget(m_pages, 1);
    // Stays hidden unless showPageList() is called; its visibility is what tells accept() and
    // chosenPage() whether a page is needed.
    m_pagePanel->hide();

    m_word = new QPlainTextEdit(this);
    m_word->setObjectName(QStringLiteral("mmoWord"));
    m_word->setMinimumHeight(90);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ButtonGroup"));
    scroll->setWidgetResizable(true);
    // Comes to 2 * (32 + 4) + 8 = 80 pixels, about two rows of emoticons; further rows are reached
    // by scrolling.
    scroll->setFixedHeight(2 * (kEmoticonSize + 4) + 8);
    m_emoticonRow = new QWidget(scroll);
    m_emoticonGrid = new QGridLayout(m_emoticonRow);
    m_emoticonGrid->setContentsMargins(2, 2, 2, 2);
    m_emoticonGrid->setSpacing(2);
    m_emoticonGrid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(m_emoticonRow);
    m_emoticonGroup = new QButtonGroup(this);
    // The id delivered here is the button's position in m_emoticons, as assigned by FillImgList().
    connect(m_emoticonGroup, &QButtonGroup::idClicked, this, &TfrmAddWordStr::insertEmoticon);

    m_question = new QLineEdit(this);
    m_question->setObjectName(QStringLiteral("edtAdvisoryMsg"));
    m_question->setMaxLength(PhraseChecks::kMaxQuestion);
    m_shortLabel = new QLabel(QStringLiteral("快速输入："), this);
    m_short = new QLineEdit(this);
    m_short->setObjectName(QStringLiteral("edtShort"));
    m_short->setFixedWidth(80);

    m_keywords = new QPlainTextEdit(this);
    m_keywords->setObjectName(QStringLiteral("mmoWordList"));
    m_keywords->setFixedHeight(70);
    auto* extract = new QPushButton(QStringLiteral("提取关键词"), this);
    extract->setObjectName(QStringLiteral("btnExtract"));
    extract->setAutoDefault(false);
    connect(extract, &QPushButton::clicked, this, &TfrmAddWordStr::extractKeywords);

    auto* questionRow = new QHBoxLayout;
    questionRow->addWidget(new QLabel(QStringLiteral("匹配问题："), this));
    questionRow->addWidget(m_question, 1);
    questionRow->addWidget(m_shortLabel);
    questionRow->addWidget(m_short);
    auto* keywordRow = new QHBoxLayout;
    keywordRow->addWidget(m_keywords, 1);
    keywordRow->addWidget(extract, 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pagePanel);
    layout->addWidget(new QLabel(QStringLiteral("短语内容："), this));
    layout->addWidget(m_word, 1);
    layout->addWidget(new QLabel(QStringLiteral("表情图标："), this));
    layout->addWidget(scroll);
    layout->addLayout(questionRow);
    layout->addWidget(new QLabel(QStringLiteral("匹配关键词："), this));
    layout->addLayout(keywordRow);
    layout->addWidget(okQuitButtons(this, QStringLiteral("退出(&Q)")));
    resize(480, 420);
}

void TfrmAddWordStr::setEntry(const tNodeData& entry)
{
    // Only entries with _Type 0 pass on their ID; for others the phrase check receives 0.
    m_iSmartId = entry._Type == 0 ? entry.ID : 0;
    m_word->setPlainText(entry.GetNameText(false));
    m_short->setText(entry.ShortKey);
    m_question->setText(entry.cAdvisoryMsg.text());
    m_keywords->setPlainText(entry.WordList.items().join(u'\n'));
}

// Meant to be called after the dialog was accepted: the keywords come only from the stored check
// result, not from the edit box. The short key falls back to the trimmed field when no check has
// passed.
void TfrmAddWordStr::copyTo(tNodeData& entry) const
{
    entry.ShortKey = m_result.ok ? m_result.shortKey : m_short->text().trimmed();
    entry.SetNameText(m_word->toPlainText());
    entry.cAdvisoryMsg = m_question->text(); // cut to what the stored field holds
    entry.WordList = KeywordList(m_result.keywords);
}

void TfrmAddWordStr::showPageList(const QStringList& pages)
{
    m_pages->clear();
    m_pages->addItems(pages);
    // Adding items to an empty box selects the first one. Resetting to -1 makes the user choose,
    // and lets the check see that no page was picked.
    m_pages->setCurrentIndex(-1);
    m_pagePanel->setVisible(true);
}

int TfrmAddWordStr::chosenPage() const
{
    // isVisibleTo() asks whether the panel would show inside the dialog, so the answer stays right
    // after the dialog has closed, when isVisible() would be false.
    return m_pagePanel->isVisibleTo(this) ? m_pages->currentIndex() : -1;
}

void TfrmAddWordStr::hideShortKey()
{
    // Hiding the field also changes behaviour: accept() then submits an empty short key, and
    // showEvent() gives the question field more width.
    m_shortLabel->hide();
    m_short->hide();
}

QList<QPushButton*> TfrmAddWordStr::emoticonButtons() const
{
    QList<QPushButton*> buttons;
    // The cast holds because FillImgList() puts nothing but QPushButtons into this group.
    for (QAbstractButton* b : m_emoticonGroup->buttons())
        buttons << static_cast<QPushButton*>(b);
    return buttons;
}

QString TfrmAddWordStr::emoticonFolder()
{
    const QString chosen = MyComm ? MyComm->cEmotionsPath.get() : QString();
    const QString client = TFunCommCls::GetProcessExePath(QStringLiteral("Aliworkbench.exe"));
    // Offers two places to search: the folder from the settings and the directory holding the
    // client's executable. An unknown client path is passed on as empty.
    return EmotionConfig::findFolder(chosen, client.isEmpty() ? QString() : QFileInfo(client).absolutePath());
}

void TfrmAddWordStr::FillImgList(const QString& folder)
{
    // buttons() returns a copy of the list, so removing and deleting buttons inside the loop does
    // not disturb it. The emoticon list is cleared along with them, because button ids are indexes
    // into it.
    for (QAbstractButton* b : m_emoticonGroup->buttons()) {
        m_emoticonGroup->removeButton(b);
        delete b;
    }
    m_emoticons.clear();
    if (folder.isEmpty())
        return;
    for (const Emoticon& emoticon : EmotionConfig::read(folder)) {
        // An image that cannot be read is left out; the dialog opens all the same.
        QImageReader reader(emoticon.imageFile);
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        // Taken only after the image was read, so skipped files leave no gap and the id equals the
        // emoticon's index in the list. It also sets the grid cell: with 12 per row, id 14 lands
        // in row 1, column 2.
        const int id = int(m_emoticons.size());
        m_emoticons << emoticon;
        auto* button = new QPushButton(m_emoticonRow);
        button->setFixedSize(kEmoticonSize + 2, kEmoticonSize + 2);
        button->setIcon(QIcon(QPixmap::fromImage(image)));
        button->setIconSize(QSize(kEmoticonSize - 4, kEmoticonSize - 4));
        button->setAccessibleName(emoticon.shortCut);
        button->setToolTip(emoticon.meaning);
        button->setAutoDefault(false);
        m_emoticonGroup->addButton(button, id);
        m_emoticonGrid->addWidget(button, id / kEmoticonsPerRow, id % kEmoticonsPerRow);
    }
}

void TfrmAddWordStr::insertEmoticon(int index)
{
    if (index < 0 || index >= m_emoticons.size())
        return;
    // Inserts the shortcut text, not the picture, at the cursor, replacing any selection. Focus
    // then returns to the text so that typing can go on.
    m_word->insertPlainText(m_emoticons[index].shortCut);
    m_word->setFocus();
}

void TfrmAddWordStr::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Decided on showing rather than in the constructor, because hideShortKey() can be called in
    // between.
    m_question->setFixedWidth(m_short->isVisibleTo(this) ? 160 : 290);
    // Puts the cursor before the first character each time the dialog is shown, so an emoticon
    // picked straight away goes to the front of the text.
    QTextCursor start = m_word->textCursor();
    start.movePosition(QTextCursor::Start);
    m_word->setTextCursor(start);
    m_word->setFocus();
}

void TfrmAddWordStr::focusField(PhraseChecks::Field field)
{
    switch (field) {
    case PhraseChecks::Field::Page:
        m_pages->setFocus();
        break;
    case PhraseChecks::Field::Text:
        m_word->setFocus();
        break;
    case PhraseChecks::Field::ShortKey:
        m_short->setFocus();
        break;
    case PhraseChecks::Field::Keywords:
        m_keywords->setFocus();
        break;
    case PhraseChecks::Field::Question:
        m_question->setFocus();
        break;
    case PhraseChecks::Field::None:
        break;
    }
}

void TfrmAddWordStr::accept()
{
    PhraseInput input;
    input.pageSelectorShown = m_pagePanel->isVisibleTo(this);
    input.page = m_pages->currentIndex();
    input.text = m_word->toPlainText();
    // A hidden field counts as empty, even if setEntry() put a key into it.
    input.shortKey = m_short->isVisibleTo(this) ? m_short->text() : QString();
    input.question = m_question->text();
    input.keywords = m_keywords->toPlainText().split(u'\n');
    input.iSmartId = m_iSmartId;
    // The check may need a decision from the user; the callback asks it, and anything but Yes
    // counts as no. The result is stored even on failure, since copyTo() looks at its ok flag.
    m_result = PhraseChecks::checkPhrase(input, m_db, m_dict,
                                         [](const QString& question) { return AskMeg(question) == mrYes; });
    if (!m_result.ok) {
        // A refusal may come without a message; then only the focus moves. Returning without
        // QDialog::accept() keeps the dialog open with its input intact.
        if (!m_result.message.isEmpty())
            ShowMeg(kMegWarning, m_result.message);
        focusField(m_result.focus);
        return;
    }
    // Shows the keywords as the check returned them, so the box agrees with what copyTo() will
    // store.
    m_keywords->setPlainText(m_result.keywords.join(u'\n'));
    QDialog::accept();
}

void TfrmAddWordStr::extractKeywords()
{
    // The lines already in the box are passed in as well, and on success the returned list
    // replaces the whole box. On failure the box is left alone. m_result is not touched, so the
    // keywords are still checked on OK.
    const PhraseChecks::Result result =
        PhraseChecks::extractKeywords(m_question->text(), m_keywords->toPlainText().split(u'\n'), m_dict);
    if (!result.ok) {
        ShowMeg(kMegWarning, result.message);
        m_question->setFocus();
        return;
    }
    m_keywords->setPlainText(result.keywords.join(u'\n'));
}

// ---------------------------------------------------------------- category dialog

TfrmAddWordDir::TfrmAddWordDir(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddWordDir"));
    setWindowTitle(QStringLiteral("请输入项目内容"));
    setModal(true);
    m_word = new QLineEdit(this);
    m_word->setObjectName(QStringLiteral("edtWord"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_word);
    layout->addWidget(okQuitButtons(this, QStringLiteral("退出(Q)")));
    resize(320, 100);
}

void TfrmAddWordDir::setName(const QString& name)
{
    m_word->setText(name);
    // With everything selected, typing replaces the old name at once.
    m_word->selectAll();
}

QString TfrmAddWordDir::name() const
{
    return m_word->text().trimmed();
}

void TfrmAddWordDir::accept()
{
    // The check sees the text as typed, while name() returns it trimmed.
    const PhraseChecks::Result result = PhraseChecks::checkName(m_word->text());
    if (!result.ok) {
        ShowMeg(kMegWarning, result.message);
        m_word->setFocus();
        return;
    }
    QDialog::accept();
}
