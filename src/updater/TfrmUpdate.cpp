/*
 * Runs an UpdateRun behind a small window and starts the main program again when the window
 * closes. The first show reads the proxy settings and arms a one-shot timer; the timer or the
 * update button then calls DoUpdate. The run reports back through signals that fill the log, move
 * the bar, enable the button again and may ask for the window to close. Every accepted close goes
 * through closeEvent, which cancels the run before it restarts the program.
 */
#include "TfrmUpdate.h"

#include "base/MessageBoxes.h"
#include "records/tProxyInfo.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// The run is built from m_options, not from the moved-from parameter. This relies on m_options
// being declared before m_run in the class.
TfrmUpdate::TfrmUpdate(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_run(std::make_unique<UpdateRun>(m_options.run))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("软件升级"));
    resize(460, 300);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 200);
    m_progress->setValue(0);
    m_mmoLog = new QPlainTextEdit;
    m_mmoLog->setObjectName(QStringLiteral("mmoLog"));
    m_mmoLog->setReadOnly(true);
    m_btnEnter = new QPushButton(QStringLiteral("更新(&O)"));
    m_btnEnter->setObjectName(QStringLiteral("btnEnter"));
    m_btnC = new QPushButton(QStringLiteral("关闭(&C)"));
    m_btnC->setObjectName(QStringLiteral("btnC"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnEnter);
    buttons->addWidget(m_btnC);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_progress);
    layout->addWidget(m_mmoLog, 1);
    layout->addLayout(buttons);

    m_tmr1 = new QTimer(this);
    m_tmr1->setSingleShot(true);
    m_tmr1->setInterval(m_options.autoStartMs);
    connect(m_tmr1, &QTimer::timeout, this, [this] {
        m_run->clearCancel();
        // Marks the run as started by the timer, which is what lets the finished handler close the
        // window afterwards.
        m_autoRun = true;
        DoUpdate();
    });

    connect(m_run.get(), &UpdateRun::logLine, this,
            [this](const QString& line) { m_mmoLog->appendPlainText(line); });
    connect(m_run.get(), &UpdateRun::progress, this, [this](qint64 received, qint64 total) {
        // The bar counts in parts of at most 2^31; large files are scaled down.
        int shift = 0;
        // For a total of 5368709120 bytes, one shift gives 2684354560, still above 2147483647, and
        // a second gives 1342177280, which fits. The received count is shifted by the same 2, so
        // the proportion holds.
        while ((total >> shift) > std::numeric_limits<int>::max())
            ++shift;
        // The maximum is at least 1 because Qt shows a range of 0 to 0 as a busy indicator.
        m_progress->setRange(0, static_cast<int>(std::max<qint64>(1, total >> shift)));
        m_progress->setValue(static_cast<int>(std::min(received, total) >> shift));
    });
    connect(m_run.get(), &UpdateRun::warning, this, [](const QString& text) { ShowMeg(kMegWarning, text); });
    // The close waits for the event loop, so the run's code that emitted the signal can return
    // before the window begins to shut down.
    connect(m_run.get(), &UpdateRun::closeRequested, this,
            [this] { QTimer::singleShot(0, this, &QWidget::close); });
    connect(m_run.get(), &UpdateRun::finished, this, [this](bool ok) {
        m_btnEnter->setEnabled(true);
        // Reads the mark and resets it in one step, so a later run started by the button does not
        // inherit it. Such a run leaves the window open with its log.
        const bool autoRun = std::exchange(m_autoRun, false);
        if (ok && autoRun)
            QTimer::singleShot(m_options.closeAfterSuccessMs, this, &QWidget::close);
    });
    connect(m_btnEnter, &QPushButton::clicked, this, [this] {
        m_run->clearCancel();
        DoUpdate();
    });
    connect(m_btnC, &QPushButton::clicked, this, [this] {
        m_run->cancel();
        close();
    });
}

TfrmUpdate::~TfrmUpdate() = default;

bool TfrmUpdate::DoUpdate()
{
    // The button's enabled state doubles as the flag for a run in progress: off from here until
    // finished, or until start() refuses.
    if (!m_btnEnter->isEnabled())
        return false;
    m_btnEnter->setEnabled(false);
    if (!m_run->start()) {
        m_btnEnter->setEnabled(true);
        return false;
    }
    return true;
}

QStringList TfrmUpdate::logLines() const
{
    return m_mmoLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

void TfrmUpdate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window can be shown again after being hidden; the flag keeps that from arming the
    // automatic start twice. The proxy is set before the timer starts, so the automatic run
    // already uses it.
    if (!m_proxyRead) {
        m_proxyRead = true;
        tProxyInfo proxy;
        proxy.GetProxyInfo(m_options.run.iniPath);
        m_run->setProxy(proxy);
        m_tmr1->start();
    }
}

void TfrmUpdate::closeEvent(QCloseEvent* event)
{
    // Any answer but yes leaves the window and the download as they are.
    if (m_run->downloading() && AskMeg(QStringLiteral("正在下载更新是否确定退出系统？")) != mrYes) {
        event->ignore();
        return;
    }
    // Closing before the delay is over must also stop the automatic start.
    m_tmr1->stop();
    m_run->cancel();
    restartProgram();
    QWidget::closeEvent(event);
}

void TfrmUpdate::restartProgram()
{
    // Closing a second time does not launch the program again.
    if (m_restarted || m_options.restartProgram.isEmpty())
        return;
    // The two parts are joined as they are, so the folder has to end with its separator.
    const QString path = m_options.restartFolder + m_options.restartProgram;
    if (!QFileInfo(path).isFile())
        return;
    m_restarted = true;
    // "1": the program skips its own update check. It finds its home folder,
    // where the files were installed, through the environment.
    QProcess process;
    process.setProgram(path);
    process.setArguments({QStringLiteral("1")});
    process.setWorkingDirectory(m_options.restartFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VERBANDO_HOME"), m_options.run.programFolder);
    process.setProcessEnvironment(environment);
    // Detached, so the program goes on running after the updater and this local QProcess are gone.
    process.startDetached();
}
