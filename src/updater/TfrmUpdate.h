#pragma once

#include "service/UpdateRun.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The updater's window: a progress bar of the current download, the log, and
// the buttons to start again and to close. It starts the update by itself
// half a second after it is shown; when it closes it starts the main program
// again with "1".
class TfrmUpdate : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        UpdateRun::Options run;
        QString restartProgram; // file name; empty for none
        QString restartFolder;  // where it is looked for (trailing '/')
        int autoStartMs = 500;
        int closeAfterSuccessMs = 500;
    };

    explicit TfrmUpdate(Options options, QWidget* parent = nullptr);
    ~TfrmUpdate() override;

    // DoUpdate: false when a run is going already, true when one was started.
    bool DoUpdate();
    UpdateRun& run() { return *m_run; }
    QStringList logLines() const;
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* enterButton() const { return m_btnEnter; }
    QPushButton* closeButton() const { return m_btnC; }
    bool restarted() const { return m_restarted; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void restartProgram();

    Options m_options;
    std::unique_ptr<UpdateRun> m_run;
    QProgressBar* m_progress = nullptr;
    QPlainTextEdit* m_mmoLog = nullptr;
    QPushButton* m_btnEnter = nullptr;
    QPushButton* m_btnC = nullptr;
    QTimer* m_tmr1 = nullptr;
    bool m_autoRun = false;
    bool m_restarted = false;
    bool m_proxyRead = false;
};
