/*
 * Simulates a chat in which typed text is the buyer's message and a menu produces the seller's
 * reply. Sending only stores the text and marks it as waiting; a 500 ms timer picks it up, runs
 * one menu turn and appends the reply to the transcript. The last reply is kept and fed into the
 * next turn. The menu is loaded in the constructor, so callers check loaded() before showing the
 * dialog.
 */
#include "TfrmMenuTest.h"

#include "accounts/MenuOpenPlatform.h"
#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "base/MessageBoxes.h"
#include "menus/IGuestbookSink.h"
#include "menus/MenuTreeItem.h"
#include "menus/MenuTurnRunner.h"
#include "menus/TMenuInfo.h"
#include "menus/TMenuNode.h"
#include "menus/TMyDoMenu.h"
#include "records/TMyComm.h"
#include "store/IMyDbClsInt.h"
#include "store/MyDbCls.h"
#include "store/tGuestbook.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Messages the buyer leaves in the tester are real guestbook entries.
class TesterGuestbook : public IGuestbookSink
{
public:
    bool SaveGuestbook(const MenuGuestbookEntry& entry) override
    {
        if (!MyDbCls)
            return false;
        tGuestbook record;
        record.cSeftAccName = entry.cSeftAccName;
        record.cClassAccName = entry.cClassAccName;
        record.cMessage = entry.cMessage;
        record.dData = entry.dData;
        record.bCheck = false;
        // A failing store is reported to the menu run as an unsaved message; no exception gets out
        // through the timer callback.
        try {
            return MyDbCls->SaveGuestbook(record);
        } catch (...) {
            return false;
        }
    }
};

// The seller box is filled in this order, and chooseSeller() uses the box index directly as a
// position in this list.
std::vector<std::shared_ptr<tAccProfile>> servedProfiles()
{
    if (!MyComm || !MyComm->ProfileList)
        return {};
    return MyComm->ProfileList->Items();
}

} // namespace

TfrmMenuTest::TfrmMenuTest(const QString& menuName, QWidget* parent)
    : QDialog(parent), FMenuInfo(std::make_unique<TMenuInfo>())
{
    setObjectName(QStringLiteral("frmMenuTest"));
    setWindowTitle(QStringLiteral("菜单测试－") + menuName);
    resize(760, 520);

    m_seller = new QComboBox(this);
    m_seller->setObjectName(QStringLiteral("cbbSeller"));
    for (const auto& profile : servedProfiles())
        m_seller->addItem(profile->cAccount());
    m_buyer = new QLineEdit(QStringLiteral("Corvane软件"), this);
    m_buyer->setObjectName(QStringLiteral("edtBuyer"));
    auto* params = new QGroupBox(QStringLiteral("测试参数设置"), this);
    auto* form = new QFormLayout(params);
    form->addRow(QStringLiteral("客服旺旺号："), m_seller);
    form->addRow(QStringLiteral("客户旺旺号："), m_buyer);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvMenu"));
    m_tree->setHeaderHidden(true);
    m_nodeText = new QPlainTextEdit(this);
    m_nodeText->setObjectName(QStringLiteral("mmoNodeText"));
    m_nodeText->setReadOnly(true);
    auto* left = new QSplitter(Qt::Vertical, this);
    left->addWidget(params);
    left->addWidget(m_tree);
    left->addWidget(m_nodeText);
    left->setStretchFactor(1, 2);

    m_transcript = new QTextEdit(this);
    m_transcript->setObjectName(QStringLiteral("mmoTranscript"));
    m_transcript->setReadOnly(true);
    m_transcript->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* clear = new QAction(QStringLiteral("清屏"), m_transcript);
    clear->setObjectName(QStringLiteral("miClear"));
    connect(clear, &QAction::triggered, this, [this] { clearTranscript(); });
    m_transcript->addAction(clear);
    m_input = new QPlainTextEdit(this);
    m_input->setObjectName(QStringLiteral("mmoInput"));
    m_input->setMaximumHeight(90);
    m_input->installEventFilter(this);
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* send = new QPushButton(QStringLiteral("发送(&S)"), this);
    send->setObjectName(QStringLiteral("btnSend"));
    // The explicit this-> is needed because the local button variable "send" hides the method of
    // the same name.
    connect(send, &QPushButton::clicked, this, [this] { this->send(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(send);
    auto* rightBox = new QWidget(this);
    auto* right = new QVBoxLayout(rightBox);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(m_transcript, 1);
    right->addWidget(m_input);
    right->addLayout(buttons);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(rightBox);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);

    connect(m_seller, &QComboBox::currentIndexChanged, this, [this](int index) { chooseSeller(index); });
    // The box was filled before the signal was connected, so its automatic selection of the first
    // entry went unnoticed and the profile must be set by hand. FMyDoMenu does not exist yet; it
    // receives the profile when it is created below.
    chooseSeller(m_seller->count() > 0 ? 0 : -1);

    // The tester's own copy of the menu, with its entry list.
    const QString path = TMenuInfo::menuPath(menuName);
    if (!path.isEmpty() && FMenuInfo->LoadXmlFile(path)) {
        FMenuInfo->MenuName = menuName;
        FMenuInfo->GetMenuInfo();
        MenuTree tree;
        FMenuInfo->FillAllTreeNodes(tree, true);
        // A std::function, because the lambda has to call itself for the children. Top-level
        // entries pass a null parent and attach to the tree itself.
        std::function<void(QTreeWidgetItem*, const MenuTreeItem&)> add = [&](QTreeWidgetItem* parentItem,
                                                                             const MenuTreeItem& source) {
            auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
            item->setText(0, source.text);
            // The node's lines are stored with the item, so the text pane can show them later
            // without going back to the menu. An entry without a node gets empty text.
            item->setData(0, Qt::UserRole, source.node ? source.node->cText.join(u'\n') : QString());
            for (const MenuTreeItem& child : source.children)
                add(item, child);
        };
        for (const MenuTreeItem& top : tree)
            add(nullptr, top);
        m_tree->expandAll();
    }
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        m_nodeText->setPlainText(item ? item->data(0, Qt::UserRole).toString() : QString());
    });
    // Takes plain pointers. FMenuInfo is declared before FMyDoMenu in the class and is therefore
    // destroyed after it; keep that order.
    FMyDoMenu = std::make_unique<TMyDoMenu>(FMenuInfo.get(), m_profile.get());
    FMyDoMenu->setPlatform(std::make_shared<MenuOpenPlatform>());

    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Without the pause, a turn that processes events could be entered again by the next tick.
        // Restarting afterwards puts a full 500 ms between the end of one turn and the next check.
        m_timer->stop(); // paused while it works
        answerWaiting();
        m_timer->start();
    });
    m_timer->start();
}

// Defined here because the header only forward-declares the types held by the unique_ptr members,
// and deleting them needs their full definitions.
TfrmMenuTest::~TfrmMenuTest() = default;

bool TfrmMenuTest::loaded() const
{
    // A menu that was read but has no first node cannot be played, so it counts as not loaded.
    return FMenuInfo->LoadSucc && FMenuInfo->FirstMenuNode();
}

void TfrmMenuTest::chooseSeller(int index)
{
    const auto profiles = servedProfiles();
    // Any index outside the list, including the -1 of an empty box, selects no profile: with three
    // profiles, 3 gives null. The menu runner gets a plain pointer, so m_profile and setProfile()
    // must change together.
    m_profile = index >= 0 && index < static_cast<int>(profiles.size()) ? profiles[static_cast<size_t>(index)]
                                                                        : nullptr;
    if (FMyDoMenu)
        FMyDoMenu->setProfile(m_profile.get());
}

void TfrmMenuTest::append(const QString& who, const QString& text, const char* colour)
{
    const QString head =
        QStringLiteral("%1：(%2)").arg(who, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    // Escaping has to come first, or the inserted <br> tags would be escaped too. "\r\n" is
    // replaced before the lone '\n' so that no '\r' stays behind: "a<b\r\nc" becomes
    // "a&lt;b<br>c".
    QString body = text.toHtmlEscaped();
    body.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    body.replace(u'\n', QStringLiteral("<br>"));
    // All three values go into a single arg() call, so a "%1" typed by the user is not taken for a
    // placeholder.
    m_transcript->append(
        QStringLiteral("<span style=\"color:%1\">%2</span><br><span style=\"white-space:pre-wrap\">%3</span>")
            .arg(QLatin1String(colour), head.toHtmlEscaped(), body));
}

bool TfrmMenuTest::send()
{
    const QString buyer = m_buyer->text().trimmed();
    // A turn needs both account names; if either is blank, the typed text stays in the input box
    // and nothing is queued.
    if (buyer.isEmpty() || m_seller->currentText().trimmed().isEmpty()) {
        ShowMeg(kMegWarning, QStringLiteral("请输入客服旺旺号！"));
        m_buyer->setFocus();
        return false;
    }
    const QString text = m_input->toPlainText();
    append(buyer, text, "green");
    // There is one slot, not a queue: a second message sent before the next tick replaces the
    // first, which then shows in the transcript but gets no reply.
    m_lastAdvisory = text;
    m_input->clear();
    m_answersOver = false;
    return true;
}

QString TfrmMenuTest::answerWaiting()
{
    // Most ticks end here, since there is work only after send() has cleared the flag.
    if (m_answersOver)
        return {};
    const QString buyer = m_buyer->text().trimmed();
    const QString seller = m_seller->currentText().trimmed();
    // The sink lives on the stack and is passed by address, so it must outlast the runner, which
    // is created after it and destroyed before it.
    TesterGuestbook guestbook;
    MenuTurnRunner runner(*FMyDoMenu, {}, &guestbook);
    const MenuTurnResult result = runner.run({m_lastAdvisory, m_lastAnswers, buyer, buyer, seller});
    if (!result.answer.isEmpty()) {
        append(seller, result.answer, "blue");
        // A turn without a reply keeps the previous one as input for the next turn.
        m_lastAnswers = result.answer;
    }
    // Set even when the answer is empty, so each message is tried once instead of on every tick.
    m_answersOver = true;
    return result.answer;
}

void TfrmMenuTest::clearTranscript()
{
    // Clears only the display; the remembered last answer still goes into the next turn.
    m_transcript->clear();
}

bool TfrmMenuTest::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Plain Enter sends and is swallowed, so no line break reaches the input box. With Ctrl
        // held, the key goes on to the edit as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ControlModifier)) {
            send();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
