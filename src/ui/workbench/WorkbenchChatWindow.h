#pragma once

#include "chatclient/sandbox/SandboxWorkbench.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;

// One chat window of the sandbox workbench drawn as a real window: the
// caption, the transcript rendered from the markup the model serves, the input
// box and the send and end buttons, at the model's place on the desktop. It
// keeps nothing of its own: it shows the model and sends what the seller does
// into it, so the robot sees the seller's typing exactly as a real client's.
class WorkbenchChatWindow : public QWidget
{
    Q_OBJECT

public:
    WorkbenchChatWindow(std::shared_ptr<SandboxWorkbench> workbench, const QString& seller,
                        QWidget* parent = nullptr);
    ~WorkbenchChatWindow() override;

    // Shows what the model has now; the transcript only when the view brings
    // one (it changed since the window last showed it).
    void showView(const SandboxWorkbench::ChatWindowView& view);

    QString seller() const { return m_seller; }
    winsys::Handle frame() const { return m_parts.frame; }
    quint64 revision() const { return m_revision; }
    QTextBrowser* transcript() const { return m_transcript; }
    QPlainTextEdit* input() const { return m_input; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* endButton() const { return m_end; }

    // What the seller's buttons and keys do.
    void send();
    void endConversation();

    // The transcript markup as the window renders it.
    static QString renderedTranscript(const QString& bodyMarkup);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typed();
    void placeInModel();
    void click(winsys::Handle button);

    std::shared_ptr<SandboxWorkbench> m_workbench;
    QString m_seller;
    SandboxWorkbench::ChatParts m_parts;
    quint64 m_revision = 0;
    bool m_showing = false; // showing the model's state: nothing goes back into it
    QTextBrowser* m_transcript = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_end = nullptr;
    QPushButton* m_close = nullptr;
};
