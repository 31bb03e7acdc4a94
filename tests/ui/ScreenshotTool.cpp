// ui_screenshots OUTDIR: runs the desktop program on the demo shop on the
// display it is given (scripts/screenshots gives it a virtual one with a
// tray host) and writes a picture of every window into OUTDIR.
#include "app/TGetSysSetThr.h"
#include "base/CommonFunctions.h"
#include "base/MessageBoxes.h"
#include "matching/tNodeData.h"
#include "phrases/PhraseTreeItem.h"
#include "records/TMyComm.h"
#include "store/MyDbCls.h"
#include "ui/DesktopProgram.h"
#include "ui/PhraseDialogs.h"
#include "ui/PhraseTreeView.h"
#include "ui/TfrmDm.h"
#include "ui/TfrmMin.h"
#include "ui/TfrmNew.h"
#include "ui/TfrmSetup.h"
#include "ui/TfrmShortWord.h"
#include "ui/TfrmShowDList.h"
#include "ui/TfrmSplash.h"
#include "ui/WidgetMessageHandler.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

QString g_out;

void settle(int ms = 300)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

void save(const QPixmap& picture, const char* name)
{
    const QString file = g_out + u'/' + QLatin1String(name) + QStringLiteral(".png");
    if (!picture.save(file, "PNG", 9))
        std::fprintf(stderr, "ui_screenshots: cannot write %s\n", file.toUtf8().constData());
    else
        std::printf("%s\n", file.toUtf8().constData());
}

void shoot(QWidget* window, const char* name)
{
    window->raise();
    settle();
    save(window->grab(), name);
}

// Serves one small news page.
class NewsServer : public QTcpServer
{
public:
    NewsServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    const QByteArray body =
                        QStringLiteral("<html><body><h2>最新动态</h2><p><b>新版本 1.0</b> 已发布：托盘菜单、"
                                       "运行参数设置、快捷工具条与对话历史。</p><ul><li>自动回复：按匹配度与"
                                       "得分选择答案</li><li>辅助模式：候选答案与自学习</li><li>菜单模式："
                                       "编号菜单、留言、订单与物流查询</li></ul></body></html>")
                            .toUtf8();
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_screenshots OUTDIR\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    // Boxes are pictured by hand below; the program's own are answered.
    installMessageHandler(std::make_shared<RecordingMessageHandler>());

    {
        TfrmSplash splash;
        splash.showSplash(GetFileVer());
        splash.setWindowOpacity(1.0);
        splash.setStatus(QStringLiteral("正在读取系统设置..."));
        shoot(&splash, "splash");
    }

    NewsServer news;
    QTemporaryDir home;
    QFile ini(home.path() + QStringLiteral("/Parlomat.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write(
            QStringLiteral("[Service]\r\nNewsUrl=http://127.0.0.1:%1/\r\n").arg(news.serverPort()).toUtf8());
    ini.close();

    TGetSysSetThr::setPauses(200, 0);
    DesktopProgram::Options options;
    options.home = home.path();
    options.demoScenario = QStringLiteral(VERBANDO_DEMO_SCENARIO);
    options.demoMenuFolder = QStringLiteral(VERBANDO_DEMO_MENU);
    options.showDemoNotice = false;
    DesktopProgram program(options);
    if (program.start() >= 0)
        return 1;

    // Let the demo buyers be answered so that the history has something.
    QElapsedTimer waited;
    waited.start();
    while (program.frmShowDList()->list().lines().size() < 8 && waited.elapsed() < 30000)
        settle(200);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TfrmShowDList* history = program.frmShowDList();
    history->resize(560, 620);
    history->move(screen.right() - 580, 60);
    history->show();
    history->searchBox()->setEditText(QStringLiteral("发货"));
    history->find();
    shoot(history, "history");

    TfrmMin* toolbar = program.frmMin();
    toolbar->setWindowOpacity(1.0);
    shoot(toolbar, "toolbar");

    if (TfrmNew* newsWindow = program.frmNew()) {
        QElapsedTimer loading;
        loading.start();
        while (newsWindow->state() == TfrmNew::State::Loading && loading.elapsed() < 10000)
            settle(100);
        newsWindow->move(screen.left() + 60, 60);
        shoot(newsWindow, "news");
    }

    // The whole desktop: tray host, toolbar, history and news window.
    settle(500);
    QPixmap desktop = QGuiApplication::primaryScreen()->grabWindow(0);
    save(desktop.scaledToWidth(1200, Qt::SmoothTransformation), "desktop");

    if (program.frmNew())
        program.frmNew()->close();
    history->hide();

    QMenu* menu = program.frmDm()->pmMain();
    menu->popup(toolbar->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
    shoot(menu, "menu");
    menu->hide();

    TfrmSetup* setup = program.frmDm()->openSetup();
    setup->move(screen.center() - setup->rect().center());
    shoot(setup, "settings");
    setup->pages()->setCurrentIndex(5);
    shoot(setup, "settings-auto-reply");
    setup->close();

    // The quick-phrase window with a search by pinyin initials, and the
    // phrase dialog editing one of its phrases.
    if (TfrmShortWord* phrases = program.frmShortWord()) {
        phrases->resize(380, 560);
        phrases->move(screen.center() - phrases->rect().center());
        phrases->show();
        if (phrases->activeTree())
            phrases->activeTree()->expandAll();
        shoot(phrases, "phrases");
        phrases->searchField()->setText(QStringLiteral("fh"));
        shoot(phrases, "phrases-search");
        phrases->searchField()->clear();
        TfrmAddWordStr dialog(MyDbCls.get(), MyComm->MyDict, phrases);
        const std::vector<PhraseTreeItem*> shown = phrases->shownPhrases();
        if (!shown.empty())
            dialog.setEntry(shown.front()->data());
        dialog.show();
        shoot(&dialog, "phrase-dialog");
        dialog.hide();
        phrases->hide();
    }

    std::unique_ptr<QMessageBox> question(
        WidgetMessageHandler::makeBox(true, 0, QStringLiteral("提示"), QStringLiteral("是否确定退出系统？")));
    question->show();
    shoot(question.get(), "exit-question");
    question->hide();

    MyComm->bIsExit = true;
    program.finish();
    return 0;
}
