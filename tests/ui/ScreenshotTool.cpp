// ui_screenshots OUTDIR: runs the desktop program on the demo shop on the
// display it is given (scripts/screenshots gives it a virtual one with a
// tray host) and writes a picture of every window into OUTDIR.
#include "LocalService.h"
#include "accounts/AccountAdmin.h"
#include "app/TGetSysSetThr.h"
#include "base/CommonFunctions.h"
#include "base/MessageBoxes.h"
#include "matching/tNodeData.h"
#include "menus/TMenuNode.h"
#include "phrases/PhraseTreeItem.h"
#include "records/TMyComm.h"
#include "records/tAppKeyInfo.h"
#include "store/MyDbCls.h"
#include "store/StoreAdmin.h"
#include "store/TMyDbCls.h"
#include "store/tBuyerInfo.h"
#include "store/tGuestbook.h"
#include "ui/accounts/ShopKeyWindows.h"
#include "ui/accounts/TfrmUser.h"
#include "ui/common/TfrmPgShow.h"
#include "ui/common/WidgetMessageHandler.h"
#include "ui/conversation/TfrmShowDList.h"
#include "ui/manage/FilterDialog.h"
#include "ui/manage/TfrmQAutoDb.h"
#include "ui/manage/TfrmQClsInfo.h"
#include "ui/manage/TfrmQGuestbook.h"
#include "ui/menus/TfrmAddMenu.h"
#include "ui/menus/TfrmMenu.h"
#include "ui/menus/TfrmMenuTest.h"
#include "ui/phrases/PhraseDialogs.h"
#include "ui/phrases/PhraseTreeView.h"
#include "ui/phrases/TfrmShortWord.h"
#include "ui/program/DesktopProgram.h"
#include "ui/program/TMyShow.h"
#include "ui/program/TfrmAbart.h"
#include "ui/program/TfrmDm.h"
#include "ui/program/TfrmMin.h"
#include "ui/program/TfrmNew.h"
#include "ui/program/TfrmSplash.h"
#include "ui/settings/TfrmSetup.h"
#include "ui/stats/TfrmStats.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Set once in main() from the first argument and read by save(), so a picture can only be taken
// after that assignment.
QString g_out;

// Keeps the event loop turning for at least ms milliseconds. main() does not call exec(), so
// between its steps the timers, sockets and repaints on this thread get their turn here. A plain
// sleep would leave windows unpainted and the news page unserved.
void settle(int ms = 300)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the wait from using a whole core and leaves time for the worker
        // threads and the window manager.
        QThread::msleep(10);
    }
}

// A picture that can't be written is reported on stderr and the tour goes on, so the exit status
// does not show it. The paths of written files go to stdout, one to a line.
void save(const QPixmap& picture, const char* name)
{
    const QString file = g_out + u'/' + QLatin1String(name) + QStringLiteral(".png");
    // PNG is lossless, and Qt reads a low quality number as strong compression, so 9 gives small
    // files and not poor pictures.
    if (!picture.save(file, "PNG", 9))
        std::fprintf(stderr, "ui_screenshots: cannot write %s\n", file.toUtf8().constData());
    else
        std::printf("%s\n", file.toUtf8().constData());
}

// Expects a window that is already shown. grab() renders the widget itself, so neither its title
// bar nor another window lying over it gets into the picture. The settle() before it lets pending
// layout and painting finish.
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
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied until it returns null.
            while (QTcpSocket* socket = nextPendingConnection()) {
                // The socket is also the context object, so the connection to the lambda ends when
                // the socket is destroyed and the captured pointer can't be used after that.
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The page is turned into UTF-8 before its size is taken, because
                    // Content-Length counts bytes: a Chinese character is one QChar here but three
                    // bytes on the wire.
                    const QByteArray body =
                        QStringLiteral("<html><body><h2>最新动态</h2><p><b>新版本 1.0</b> 已发布：托盘菜单、"
                                       "运行参数设置、快捷工具条与对话历史。</p><ul><li>自动回复：按匹配度与"
                                       "得分选择答案</li><li>辅助模式：候选答案与自学习</li><li>菜单模式："
                                       "编号菜单、留言、订单与物流查询</li></ul></body></html>")
                            .toUtf8();
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // disconnectFromHost() waits until the written bytes have gone out before it
                    // closes, so the page is not cut short.
                    socket->disconnectFromHost();
                });
            }
        });
        // With no port given the system picks a free one, and main() reads it back with
        // serverPort(). Parallel runs therefore don't compete for a fixed port.
        listen(QHostAddress::LocalHost);
    }
};

// The knowledge-base manager (with the teaching list the demo's fallbacks
// filled), its dialogs, and the customer and guestbook browsers. A few
// customer records and guestbook messages are added for the picture.
void shootManagementWindows(TfrmDm& dm, const QRect& screen)
{
    // The helpers below need the concrete store. With another kind of store, or none, this whole
    // group of pictures is left out without a message.
    auto* store = dynamic_cast<TMyDbCls*>(MyDbCls.get());
    if (!store)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const struct
    {
        const char* account;
        const char* name;
        const char* city;
        const char* remark;
    } buyers[] = {{"小鱼儿", "余小姐", "杭州", "老客户，喜欢宽松款"},
                  {"tb_8812", "王先生", "上海", "要发票"},
                  {"春天的风", "李女士", "广州", ""}};
    for (const auto& b : buyers) {
        tBuyerInfo info;
        info.setcAccNameAndSub(QString::fromUtf8(b.account));
        // The record has to exist before the UPDATE that follows, since an UPDATE that matches no
        // row changes nothing. The UPDATE finds it by the same account name.
        store->SetBuyerInfo(info, false, QString::fromUtf8(b.remark));
        store->MyExecSql(
            QStringLiteral("UPDATE tBuyerInfo SET cName = :n, cCity = :c, cState = '', dCreated = :d, "
                           "fCredit = 98.5, iLevel = 3 WHERE cClassAccName = :a"),
            {{QStringLiteral("n"), QString::fromUtf8(b.name)},
             {QStringLiteral("c"), QString::fromUtf8(b.city)},
             {QStringLiteral("d"), now.addDays(-400)},
             {QStringLiteral("a"), QString::fromUtf8(b.account)}});
    }
    const char* notes[][2] = {{"小鱼儿", "请帮我改一下收货地址，改成西湖区文三路 100 号"},
                              {"小鱼儿", "谢谢，麻烦尽快发货"},
                              {"tb_8812", "发票抬头：杭州某某科技有限公司"}};
    for (const auto& note : notes) {
        tGuestbook g;
        g.cSeftAccName = QStringLiteral("demo_shop");
        g.cClassAccName = QString::fromUtf8(note[0]);
        g.cMessage = QString::fromUtf8(note[1]);
        g.dData = now;
        store->SaveGuestbook(g);
    }

    TfrmQAutoDb* kb = dm.openAutoDb();
    kb->resize(960, 560);
    // Centres the window, so the resize must come first. On a 1920x1080 screen the centre is (959,
    // 539), that of a 960x560 window is (479, 279), and the window goes to (480, 260).
    kb->move(screen.center() - kb->rect().center());
    kb->applyFilter({});
    shoot(kb, "kb-manager");
    {
        // A block of its own destroys the dialog before its parent is closed; a parent deleted
        // first would try to delete this stack object. The check box and the text field are both
        // looked up by the caption, so the string has to match the dialog's wording.
        TfrmQAutoDbSub filter(kb);
        filter.check(QStringLiteral("匹配问题："))->setChecked(true);
        filter.text(QStringLiteral("匹配问题："))->setText(QStringLiteral("发货"));
        // Dialogs are opened with show() and not exec(), which would not return until somebody
        // closed them and so leave no chance to take the picture.
        filter.show();
        shoot(&filter, "kb-filter");
    }
    {
        TfrmPgShow progress(QStringLiteral("正在导入中，请稍候..."), 100, kb);
        progress.SetPartsComplete(42);
        progress.show();
        shoot(&progress, "kb-import-progress");
        progress.finish();
    }
    // Teaching takes place in the manager window itself, so the same kb pointer is pictured again
    // and must stay open until then.
    dm.openTeachNext();
    shoot(kb, "teach-next");
    kb->close();

    TfrmQClsInfo* customers = dm.openClsInfo();
    customers->resize(1100, 420);
    customers->move(screen.center() - customers->rect().center());
    customers->applyFilter({});
    shoot(customers, "customers");
    customers->close();

    TfrmQGuestbook* guestbook = dm.openGuestbook();
    guestbook->move(screen.center() - guestbook->rect().center());
    guestbook->query();
    shoot(guestbook, "guestbook");
    guestbook->pages()->setCurrentIndex(1);
    shoot(guestbook, "guestbook-grid");
    guestbook->close();

    // What the demo shop's run counted, over the last week.
    TfrmStats* stats = dm.openStats();
    stats->resize(1180, 760);
    stats->move(screen.center() - stats->rect().center());
    const QDate today = QDate::currentDate();
    // Both ends are dates: today and the six days before it make the seven days of the week.
    stats->setRange(today.addDays(-6), today);
    settle(300);
    shoot(stats, "stats");
    stats->pages()->setCurrentIndex(1);
    shoot(stats, "stats-table");
    stats->close();

    TfrmAbart about({{QStringLiteral("使用帮助"), QStringLiteral("https://help.example.cn/verbando")},
                     {QStringLiteral("最新动态"), QStringLiteral("https://news.example.cn/")}});
    about.move(screen.center() - about.rect().center());
    about.show();
    shoot(&about, "about");
}

// The four long-lived windows at their default places, the whole screen
// pictured; says which of them overlap (none should).
int shootDefaultLayout(DesktopProgram& program, const char* name)
{
    settle(1500);
    // The prompt window is found by its object name among the top-level widgets. It stays null if
    // it has not been created, and the loops below skip null entries.
    QWidget* prompt = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmRecList"))
            prompt = w;
    const QList<QWidget*> windows{program.frmShortWord(), prompt, program.frmMin(), program.frmShowDList()};
    for (QWidget* window : windows) {
        if (!window)
            continue;
        TMyShow show;
        show.GetDefSet(*window);
        show.SetWin(*window);
        window->show();
    }
    // The window manager places and frames the windows asynchronously. Read too early,
    // frameGeometry() could still lack the title bar and borders, and an overlap would go
    // unnoticed.
    settle(1500);
    int overlaps = 0;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        // Starting j after i compares each pair once: four windows give six pairs, and no window
        // is compared with itself.
        for (qsizetype j = i + 1; j < windows.size(); ++j) {
            if (windows[i] && windows[j] &&
                windows[i]->frameGeometry().intersects(windows[j]->frameGeometry())) {
                std::fprintf(stderr, "ui_screenshots: %s overlaps %s\n", qPrintable(windows[i]->objectName()),
                             qPrintable(windows[j]->objectName()));
                ++overlaps;
            }
        }
    }
    // This is the full primary screen, panels included. A window reaching beyond it is only marked
    // in the printed line; the status returned below depends on overlaps alone.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (QWidget* window : windows) {
        if (!window)
            continue;
        const QRect frame = window->frameGeometry();
        std::printf("%s %d,%d %dx%d%s\n", qPrintable(window->objectName()), frame.x(), frame.y(),
                    frame.width(), frame.height(), screen.contains(frame) ? "" : " (off the screen)");
    }
    // Window id 0 stands for the whole desktop, so frames, tray and overlapping windows appear as
    // they are on the display.
    save(QGuiApplication::primaryScreen()->grabWindow(0), name);
    return overlaps == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // QApplication removes the options it knows, such as -platform, from argc and argv, so the
    // arguments are counted and read only after it is built.
    QApplication app(argc, argv);
    // Windows are closed one after another between pictures. Without this, Qt would take the
    // moment when the last one closes as a request to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_screenshots OUTDIR\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // Missing parent folders are created too, and a folder that exists is fine. If it can't be
    // made, save() reports each picture.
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
    // The folder is deleted with this object. It is declared before the program, and locals are
    // destroyed in reverse order, so the program is gone before its home is.
    QTemporaryDir home;
    // The news address comes with the remote settings of the local service.
    LocalService service;
    if (!service.start())
        return 1;
    // This needs the port the news server already listens on, and it has to be set before the
    // program starts and asks the service for its settings.
    service.setDefaultSettings(QStringLiteral("cNewUrl:http://127.0.0.1:%1/").arg(news.serverPort()));
    // The program is given the same folder as its home below, so the file must be there before it
    // is constructed.
    service.config().saveToIni(home.path() + QStringLiteral("/Parlomat.ini"));

    TGetSysSetThr::setPauses(200, 0);
    DesktopProgram::Options options;
    options.home = home.path();
    options.demoScenario = QStringLiteral(VERBANDO_DEMO_SCENARIO);
    options.demoMenuFolder = QStringLiteral(VERBANDO_DEMO_MENU);
    options.showDemoNotice = false;
    DesktopProgram program(options);
    // Only a negative result means the program is up and the tour can go on; zero or more ends the
    // tool with status 1.
    if (program.start() >= 0)
        return 1;
    // A second mode: "OUTDIR --layout desk" writes only the layout picture desk.png and exits with
    // 1 if windows overlap. If the name is missing, the ordinary tour runs.
    if (argc >= 4 && QLatin1String(argv[2]) == QLatin1String("--layout")) {
        const int status = shootDefaultLayout(program, argv[3]);
        MyComm->bIsExit = true;
        program.finish();
        return status;
    }

    // Let the demo buyers be answered so that the history has something.
    QElapsedTimer waited;
    waited.start();
    // Waits for eight lines in the history but no longer than 30 seconds. Running out of time is
    // no error: the picture then shows what has arrived.
    while (program.frmShowDList()->list().lines().size() < 8 && waited.elapsed() < 30000)
        settle(200);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TfrmShowDList* history = program.frmShowDList();
    history->resize(560, 620);
    // The window is 560 wide, so starting 580 left of the right edge leaves a margin of about 20
    // pixels.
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
        // The page gets up to 10 seconds to load. Afterwards the window is pictured in whatever
        // state it has reached.
        while (newsWindow->state() == TfrmNew::State::Loading && loading.elapsed() < 10000)
            settle(100);
        newsWindow->move(screen.left() + 60, 60);
        shoot(newsWindow, "news");
    }

    // The whole desktop: tray host, toolbar, history and news window.
    settle(500);
    QPixmap desktop = QGuiApplication::primaryScreen()->grabWindow(0);
    // The height follows the width: a 1920x1080 desktop becomes 1200x675.
    save(desktop.scaledToWidth(1200, Qt::SmoothTransformation), "desktop");

    if (program.frmNew())
        program.frmNew()->close();
    history->hide();

    QMenu* menu = program.frmDm()->pmMain();
    // popup() returns at once, unlike exec(). Taking the menu's height off the toolbar's top edge
    // makes it open upwards: with the toolbar at y 900 and a menu 300 high it starts at 600.
    menu->popup(toolbar->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
    shoot(menu, "menu");
    menu->hide();

    TfrmSetup* setup = program.frmDm()->openSetup();
    setup->move(screen.center() - setup->rect().center());
    shoot(setup, "settings");
    // Pages count from 0, so 5 is the sixth one, the automatic reply. A page inserted before it
    // shifts this number.
    setup->pages()->setCurrentIndex(5);
    shoot(setup, "settings-auto-reply");
    setup->close();

    shootManagementWindows(*program.frmDm(), screen);

    // Reply menus, shop keys and served accounts.
    {
        TfrmMenu* menus = program.frmDm()->openMenuList();
        menus->move(screen.center() - menus->rect().center());
        shoot(menus, "menu-list");
        // The editor, like the tester further down, may come back null; its pictures are then left
        // out and the tour continues.
        if (TfrmAddMenu* editor = menus->editMenu()) {
            editor->move(screen.center() - editor->rect().center());
            shoot(editor, "menu-editor");
            QTreeWidgetItem* top = editor->tree()->topLevelItem(0);
            if (top && top->childCount() > 0) {
                TMenuNode* node = TfrmAddMenu::nodeOf(top);
                QStringList titles;
                for (int i = 0; i < top->childCount(); ++i)
                    titles << top->child(i)->text(0);
                // The entry dialog receives the titles of all children of the first top-level
                // item, gathered above from column 0.
                TfrmAddMenuNode entry(*node, false, titles, true, MyComm->MyIntfList, editor);
                entry.show();
                shoot(&entry, "menu-entry");
            }
            editor->close();
        }
        menus->list()->setCurrentItem(menus->list()->topLevelItem(0));
        if (TfrmMenuTest* tester = menus->testMenu()) {
            tester->move(screen.center() - tester->rect().center());
            tester->buyerEdit()->setText(QStringLiteral("tb_buyer01"));
            // Both messages go through the same tester, and the waiting answers are handled after
            // each one, so the picture shows a greeting and a numbered choice in sequence.
            for (const QString& said : {QStringLiteral("在吗"), QStringLiteral("2")}) {
                tester->inputEdit()->setPlainText(said);
                tester->send();
                tester->answerWaiting();
            }
            shoot(tester, "menu-tester");
            tester->close();
        }
        menus->close();

        TMyDbCls& store = *dynamic_cast<TMyDbCls*>(MyDbCls.get());
        // A shop is added only when the demo store has none, so that the key windows below have a
        // row to show.
        if (StoreAdmin::ListAppKeys(store).isEmpty()) {
            tAppKeyInfo shop;
            shop.apiId = 0;
            shop.nick = QStringLiteral("yunshang");
            shop.appkey = QStringLiteral("12450001");
            shop.appsecret = QStringLiteral("demo-shop-secret-yunshang");
            shop.sessionkey = QStringLiteral("6100e1d8demo2b1f7a9c4e0session");
            store.SaveAppKeyInfo(shop);
        }
        TfrmMAppInfo* shops = program.frmDm()->openShopKeys();
        shops->move(screen.center() - shops->rect().center());
        shoot(shops, "shop-keys");
        {
            // value(0) gives an empty record for an empty list, where indexing would be out of
            // bounds. The three dialogs live in this block so that they are gone before their
            // parent closes.
            tAppKeyInfo row = StoreAdmin::ListAppKeys(store).value(0);
            TfrmAddApiKeyInfo edit(store, row, shops);
            edit.show();
            shoot(&edit, "shop-key-edit");
            TfrmGetSSK code(nullptr, shops);
            code.show();
            shoot(&code, "shop-key-authorise");
            TfrmSelectAppKey select(store, row.apiId, shops);
            select.show();
            shoot(&select, "shop-key-binding");
        }
        shops->close();

        TfrmUser* accounts = program.frmDm()->openAccounts();
        if (accounts) {
            accounts->move(screen.center() - accounts->rect().center());
            shoot(accounts, "accounts");
            TfrmSetMenu bind(QStringLiteral("demo"), accounts);
            bind.show();
            shoot(&bind, "account-menu-binding");
            AccountAdmin admin(store, *MyComm->ProfileList);
            TfrmAddUser add(admin, accounts);
            add.show();
            shoot(&add, "account-add");
            accounts->close();
        }
    }

    // The quick-phrase window with a search by pinyin initials, and the
    // phrase dialog editing one of its phrases.
    if (TfrmShortWord* phrases = program.frmShortWord()) {
        phrases->resize(380, 560);
        phrases->move(screen.center() - phrases->rect().center());
        phrases->show();
        if (phrases->activeTree())
            phrases->activeTree()->expandAll();
        shoot(phrases, "phrases");
        // The letters are pinyin initials: "fh" stands for 发货 (fa huo).
        phrases->searchField()->setText(QStringLiteral("fh"));
        shoot(phrases, "phrases-search");
        phrases->searchField()->clear();
        TfrmAddWordStr dialog(MyDbCls.get(), MyComm->MyDict, phrases);
        const std::vector<PhraseTreeItem*> shown = phrases->shownPhrases();
        // front() on an empty vector is undefined, so without a phrase the dialog is pictured
        // unfilled.
        if (!shown.empty())
            dialog.setEntry(shown.front()->data());
        dialog.show();
        shoot(&dialog, "phrase-dialog");
        dialog.hide();
        phrases->hide();
    }

    // The installed recording handler answers the program's boxes without showing them, so this
    // one is built directly. makeBox() hands over a raw pointer, which is owned here.
    std::unique_ptr<QMessageBox> question(
        WidgetMessageHandler::makeBox(true, 0, QStringLiteral("提示"), QStringLiteral("是否确定退出系统？")));
    question->show();
    shoot(question.get(), "exit-question");
    question->hide();

    // Both ways out of a started program set this flag first and then call finish(), so keep the
    // order when adding another.
    MyComm->bIsExit = true;
    program.finish();
    return 0;
}
