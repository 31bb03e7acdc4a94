#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "base/SingleInstance.h"

#include <memory>

class QTemporaryDir;
class QTimer;
class RunServices;
class SandboxWorkbench;
class TfrmRecList;
class TfrmShortWord;
class VisibleWorkbench;
class TGetSysSetThr;
class TfrmDm;
class TfrmMin;
class TfrmNew;
class TfrmShowDList;
class TfrmSplash;
class tMySearchWinThr;

// The desktop program from start to end: the splash while the
// initialisation thread works, then the tray icon with the program menu, the
// mini toolbar and the dialogue history, the chat window watcher, and at the
// end the shutdown in its order. Where there is no real chat client to serve
// (any machine but Windows), it serves the sandbox workbench loaded with the
// demo shop, in a fresh home folder unless one is given, and says so.
//
// Needs a QApplication; main thread only.
class DesktopProgram
{
public:
    struct Options
    {
        QString home;                           // empty: a fresh demo home folder, removed at the end
        QString dbUrl;                          // empty: as configured for the home folder
        const QString* firstArgument = nullptr; // the update-check rule
        QString demoScenario;                   // the demo shop's sandbox scenario
        QString demoMenuFolder;                 // its reply menus with the sample plug-in module
        // Where the one-copy-per-program lock lives (empty: the user's
        // runtime folder); tests that run side by side give each its own.
        QString instanceLockFolder;
        // Tests end the run by themselves and shorten the waits.
        int loadWaitMs = 15000;
        bool showDemoNotice = true;
    };

    explicit DesktopProgram(Options options);
    ~DesktopProgram();
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    // Everything up to the message loop; the exit code when the program must
    // end before it (no database, a second copy, an update being installed).
    // -1 when the program is up.
    int start();
    // start(), the message loop, and the shutdown.
    int run();
    // The shutdown after "退出系统" was confirmed (or when the system asks the
    // program to end: SIGTERM, SIGINT, SIGHUP): every thread is told to end,
    // the windows' places are saved, and the windows close, which ends the loop.
    void PrgExit();
    // Joins every thread and takes the run's services down.
    void finish();

    TfrmDm* frmDm() const { return m_dm.get(); }
    TfrmMin* frmMin() const { return m_min.get(); }
    TfrmShowDList* frmShowDList() const { return m_history.get(); }
    TfrmNew* frmNew() const;
    TfrmShortWord* frmShortWord() const { return m_phrase.get(); }
    bool runsDemo() const { return m_demo; }
    QString home() const { return m_home; }

    static QString demoHint();

private:
    bool prepareHome();
    bool startSandbox();
    // Makes the prompt window (and, on the sandbox, draws the workbench's
    // chat windows it follows) and installs it for the workers.
    void installPromptAndPhraseWindows();
    void showNewsWhenSet();

    Options m_options;
    bool m_demo = false;
    QString m_home;
    std::unique_ptr<QTemporaryDir> m_demoHome;
    std::unique_ptr<SingleInstance::Lock> m_instanceLock;
    std::unique_ptr<RunServices> m_services;
    std::shared_ptr<SandboxWorkbench> m_workbench;
    std::unique_ptr<TfrmSplash> m_splash;
    std::unique_ptr<TfrmDm> m_dm;
    std::shared_ptr<TfrmShowDList> m_history;
    std::shared_ptr<TfrmRecList> m_prompt;
    std::shared_ptr<TfrmShortWord> m_phrase;
    std::unique_ptr<VisibleWorkbench> m_visible;
    std::unique_ptr<TfrmMin> m_min;
    QPointer<TfrmNew> m_news;
    QPointer<QWidget> m_promptWidget;
    QPointer<QWidget> m_phraseWidget;
    std::unique_ptr<TGetSysSetThr> m_init;
    std::unique_ptr<tMySearchWinThr> m_watcher;
    QPointer<QTimer> m_signalWatch;
    bool m_finished = false;
};
