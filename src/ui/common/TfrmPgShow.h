#pragma once

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;

// The small borderless progress window of long operations. "取消(&C)" asks
// before it stops the operation; nothing else closes it while the operation
// runs.
class TfrmPgShow : public QDialog
{
public:
    TfrmPgShow(const QString& StCap, int TotalParts, QWidget* parent = nullptr);

    void SetMeg(const QString& text);
    void SetTotalParts(int total);
    void SetPartsComplete(int done);
    // Deleting shows no cancel button.
    void setCancelVisible(bool visible);
    // The operation is over: the window may close now.
    void finish();

    // Set once the seller confirmed the cancel; read from the import thread.
    std::atomic<bool> bStop{false};

    QLabel* message() const { return m_label; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void askCancel();

    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_finished = false;
};
