/*
 * Draws one chat window of the workbench model as a real Qt window and carries the seller's
 * actions back to it. State comes in through showView, which copies caption, place, transcript,
 * input text and buttons into the widgets. Typing, sending, button clicks, moves and activation go
 * out as calls or posted messages to the model, whose answer shows at a later showView. The
 * m_showing flag separates the two directions, so that what the model dictates is not reported
 * back as the seller's doing.
 */
#include "WorkbenchChatWindow.h"

#include "ui/common/DialogsOnTop.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The model's line breaks are CR LF, as the client's; the box shows LF.
QString shownText(const QString& modelText)
{
    QString text = modelText;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

WorkbenchChatWindow::WorkbenchChatWindow(std::shared_ptr<SandboxWorkbench> workbench, const QString& seller,
                                         QWidget* parent)
    : QWidget(parent, Qt::Window), m_workbench(std::move(workbench)), m_seller(seller)
{
    setObjectName(QStringLiteral("WorkbenchChatWindow"));
    // A chat window that opens for a buyer does not take the seller's
    // keyboard: only the seller's own click brings a window to the front.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // It stands for the chat client's window: the quick-phrase window floats over it.
    DialogsOnTop::markChatWindow(*this);
    m_transcript = new QTextBrowser(this);
    m_transcript->setObjectName(QStringLiteral("transcript"));
    // A click on a link must not make the browser load it in place of the transcript.
    m_transcript->setOpenLinks(false);
    m_input = new QPlainTextEdit(this);
    m_input->setObjectName(QStringLiteral("input"));
    m_input->setFixedHeight(90);
    // The filter sees Enter before the box does, which would otherwise insert a line break.
    m_input->installEventFilter(this);
    m_send = new QPushButton(QStringLiteral("发送"), this);
    m_end = new QPushButton(QStringLiteral("结束对话"), this);
    m_close = new QPushButton(QStringLiteral("关闭"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    buttons->addWidget(m_end);
    buttons->addWidget(m_send);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_transcript, 1);
    layout->addWidget(m_input);
    layout->addLayout(buttons);

    connect(m_input, &QPlainTextEdit::textChanged, this, &WorkbenchChatWindow::typed);
    connect(m_send, &QPushButton::clicked, this, &WorkbenchChatWindow::send);
    connect(m_end, &QPushButton::clicked, this, &WorkbenchChatWindow::endConversation);
    // m_parts is read at the click, not here, so the handle is the one from the latest view.
    connect(m_close, &QPushButton::clicked, this, [this] { click(m_parts.closeButton); });
}

WorkbenchChatWindow::~WorkbenchChatWindow() = default;

// The markup goes in unescaped between a fixed style head and the closing tag, so it must already
// be valid HTML.
QString WorkbenchChatWindow::renderedTranscript(const QString& bodyMarkup)
{
    // The page's own classes, coloured as the client colours them.
    static const QString head =
        QStringLiteral("<html><head><style>"
                       ".SenderNameSelf { color: #008040; } .SenderNameOther { color: #0050c0; }"
                       "#MsgTime { color: #808080; } .MsgHistory { color: #909090; }"
                       ".MsgContent, .MsgContentSelf { margin-left: 12px; margin-bottom: 6px; }"
                       "</style></head>");
    return head + bodyMarkup + QStringLiteral("</html>");
}

void WorkbenchChatWindow::showView(const SandboxWorkbench::ChatWindowView& view)
{
    // The setters below can fire textChanged, moveEvent and resizeEvent at once; while this is
    // set, typed and placeInModel ignore them.
    m_showing = true;
    m_parts = view.parts;
    if (windowTitle() != view.caption)
        setWindowTitle(view.caption);
    // The model's right and bottom lie one past the edge, QRect's corners are inside it: left 100
    // and right 500 give corners 100 and 499, width 400.
    const QRect place(QPoint(view.rect.left, view.rect.top),
                      QPoint(view.rect.right - 1, view.rect.bottom - 1));
    if (geometry() != place)
        setGeometry(place);
    // Without a transcript in the view, the old text and its revision stay;
    // VisibleWorkbench::refresh hands that revision to the model on its next look.
    if (view.hasTranscript) {
        m_revision = view.revision;
        m_transcript->setHtml(renderedTranscript(view.transcript));
        m_transcript->verticalScrollBar()->setValue(m_transcript->verticalScrollBar()->maximum());
    }
    const QString input = shownText(view.input);
    // Setting equal text again would throw the cursor to another place while the seller types.
    if (m_input->toPlainText() != input) {
        m_input->setPlainText(input);
        m_input->moveCursor(QTextCursor::End);
    }
    m_end->setVisible(view.parts.endButton != 0);
    m_end->setEnabled(view.endEnabled);
    m_close->setVisible(view.parts.closeButton != 0);
    m_showing = false;
}

void WorkbenchChatWindow::typed()
{
    if (!m_showing)
        m_workbench->sellerTypes(m_seller, m_input->toPlainText());
}

void WorkbenchChatWindow::send()
{
    // Enter in the client's input box: the model sends what the box holds
    // and empties it, and so does the drawn box at once.
    if (!m_workbench->sellerSends(m_seller, m_input->toPlainText()))
        return;
    // Clearing fires textChanged, which typed would pass on as an edit by the seller. A refused
    // send returns earlier and keeps the text.
    m_showing = true;
    m_input->clear();
    m_showing = false;
}

void WorkbenchChatWindow::endConversation()
{
    click(m_parts.endButton);
}

// Handle 0 means the model's window has no such button, and nothing is posted.
void WorkbenchChatWindow::click(winsys::Handle button)
{
    if (button != 0)
        m_workbench->postMessage(button, winsys::kBmClick, 0, 0);
}

void WorkbenchChatWindow::closeEvent(QCloseEvent* event)
{
    // The model decides: it closes its chat window, and the drawn one goes
    // with it on the next look.
    event->ignore();
    m_workbench->postMessage(m_parts.frame, winsys::kWmClose, 0, 0);
}

void WorkbenchChatWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_parts.frame != 0)
        m_workbench->setForeground(m_parts.frame);
}

// The reverse of showView's conversion: an inner right edge of 499 goes back as 500. Without the
// added one, each move would shrink the model's window by a pixel.
void WorkbenchChatWindow::placeInModel()
{
    if (m_showing || m_parts.frame == 0)
        return;
    const QRect g = geometry();
    m_workbench->setWindowRect(m_parts.frame, winsys::Rect{g.left(), g.top(), g.right() + 1, g.bottom() + 1});
}

void WorkbenchChatWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeInModel();
}

void WorkbenchChatWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeInModel();
}

bool WorkbenchChatWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Shift+Enter falls through to the box as a line break. A plain Enter is consumed even
        // when the model refuses the send.
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
