// verbando-cli menu: look at a reply menu file and walk it one turn at a time.
#include "CliCommand.h"

#include "app/RunServices.h"
#include "base/AppPaths.h"
#include "base/Currency.h"
#include "base/InputFile.h"
#include "menus/IGuestbookSink.h"
#include "menus/IMenuPlatform.h"
#include "menus/IMenuProfile.h"
#include "menus/MenuListText.h"
#include "menus/MenuNames.h"
#include "menus/MenuTurnRunner.h"
#include "menus/TMenuInfo.h"
#include "menus/TMenuNode.h"
#include "menus/TMyDoMenu.h"
#include "menus/TMyIntfList.h"
#include "menus/tMenuDState.h"
#include "records/TMyComm.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {
// The robot's last message: a chat message, never more than a few kilobytes.
constexpr qint64 kMaxLastMessageBytes = 1024 * 1024;

const QString kUsage = QStringLiteral(
    "menu show FILE | menu turn FILE --buyer TEXT [--last TEXT | --last-file PATH] [--account ACC] "
    "[--seller ACC] [--orders JSON] | menu list-text FILE TAG");

// A menu given as a path to its file, or as a menu name in the home's menu folder.
struct MenuLocation
{
    // Ends in a slash, because the path is put together by plain joining: folder, name, ".xml".
    QString folder;
    // The file name without its folder and without ".xml".
    QString name;
};

// An existing file wins over a menu of the same name in the home. "/tmp/shop.v2.xml" gives the
// folder "/tmp/" and the name "shop.v2", since only the last suffix is cut off. The suffix test is
// case-sensitive, so "shop.XML" is refused.
MenuLocation locateMenu(const QString& argument)
{
    const QFileInfo info(argument);
    if (info.isFile()) {
        if (info.suffix() != QLatin1String("xml"))
            throw CliError{QStringLiteral("%1 is not a menu file (*.xml)").arg(argument)};
        const QString name = info.completeBaseName();
        if (!isSafeMenuName(name))
            throw CliError{QStringLiteral("'%1' cannot be used as a menu name").arg(name)};
        return {withTrailingSlash(info.absolutePath()), name};
    }
    if (!isSafeMenuName(argument))
        throw CliError{QStringLiteral("no menu file %1").arg(argument)};
    // Whether this menu exists is not tested here; a missing one shows when loadMenu reads it.
    return {GetSoftPath() + QStringLiteral("Menu/"), argument};
}

// Loads the menu the way a conversation worker does, in a run of the home
// folder. The menu file may lie anywhere, but the menu folder is the home's
// again once it is read: plug-in modules are loaded from there only, as the
// program loads them, never from beside a file someone handed us.
void loadMenu(RunServices& run, const MenuLocation& where, TMenuInfo& menu)
{
    // A copy, taken before the path is overwritten, so that the home's folder can be put back.
    const QString homeMenuFolder = run.comm().MyMenuPath.get();
    run.comm().MyMenuPath = where.folder;
    const int result = menu.InitMenu(where.name);
    // Restored before the result is looked at, so the errors thrown below also leave the home's
    // folder in place.
    run.comm().MyMenuPath = homeMenuFolder;
    // -2 is told apart from the other negative results only to give a more exact message; every
    // negative result ends the command.
    if (result == -2)
        throw CliError{QStringLiteral("menu %1 could not be loaded (missing, not XML, or without NodeList)")
                           .arg(where.folder + where.name + QStringLiteral(".xml"))};
    if (result < 0)
        throw CliError{QStringLiteral("menu %1 has no root entry").arg(where.name)};
}

// The tag, type, caption and text are present for each entry. The module and the two parameters
// appear only when they are not empty, so a missing key means an empty value.
QJsonObject entryJson(const TMenuNode& node)
{
    QJsonObject entry;
    entry[QStringLiteral("tag")] = node.cTag;
    entry[QStringLiteral("type")] = node.iType;
    entry[QStringLiteral("caption")] = node.Caption;
    entry[QStringLiteral("text")] = QJsonArray::fromStringList(node.cText);
    if (!node.cFunName.isEmpty())
        entry[QStringLiteral("module")] = node.cFunName;
    if (!node.cP1.isEmpty())
        entry[QStringLiteral("p1")] = node.cP1;
    if (!node.cP2.isEmpty())
        entry[QStringLiteral("p2")] = node.cP2;
    return entry;
}

int runShow(const QStringList& args)
{
    cliExpectArgs(args, 1, kUsage);
    RunServices run(GetSoftPath());
    TMenuInfo menu;
    const MenuLocation where = locateMenu(args[0]);
    // run must exist by now and outlive the call: loadMenu changes the menu path in its settings.
    loadMenu(run, where, menu);
    QJsonArray entries;
    for (int i = 0; i < menu.MenuNodeList().Count(); ++i)
        entries.append(entryJson(*menu.MenuNodeList().Item(i)));
    QJsonObject out;
    out[QStringLiteral("name")] = menu.MenuName;
    out[QStringLiteral("remark")] = menu.Remark;
    out[QStringLiteral("entries")] = entries;
    cliPrintJson(QJsonDocument(out));
    return 0;
}

int runListText(const QStringList& args)
{
    cliExpectArgs(args, 2, kUsage);
    RunServices run(GetSoftPath());
    TMenuInfo menu;
    loadMenu(run, locateMenu(args[0]), menu);
    const TMenuNode* node = menu.MenuNodeList().GetMenuNode(args[1]);
    if (!node)
        throw CliError{QStringLiteral("the menu has no entry tagged %1").arg(args[1])};
    QStringList titles;
    // Children are looked up by the parent's tag and a number counted up from 1, and the first gap
    // ends the list: with children 1, 2 and 4 only the first two captions are taken. An entry
    // without children gives an empty list.
    for (int k = 1;; ++k) {
        const TMenuNode* child = menu.MenuNodeList().GetMenuNode(node->cTag, QString::number(k));
        if (!child)
            break;
        titles.append(child->Caption);
    }
    // Comparing the pointers tells whether the tagged entry is the menu's first one, which the
    // text maker is told.
    const QStringList lines = makeMenuListText(titles, node == menu.FirstMenuNode());
    QJsonObject out;
    out[QStringLiteral("tag")] = node->cTag;
    out[QStringLiteral("lines")] = QJsonArray::fromStringList(lines);
    cliPrintJson(QJsonDocument(out));
    return 0;
}

// The buyer's paid orders from a JSON file:
//   [{"tid": "1001", "orders": [{"outer_iid": "CZ50", "price": "50.00", "num": 1}]}]
// Logistics and shipping stay unavailable on the command line.
class JsonOrdersPlatform : public UnavailableMenuPlatform
{
public:
    explicit JsonOrdersPlatform(MenuTradeList trades) : m_trades(std::move(trades)) {}
    // The profile and the buyer are ignored: whoever asks gets the same trades. The list is copied
    // out, not moved, so a later call in the turn still finds it.
    int GetTradesList(const IMenuProfile*, const QString&, MenuTradeList& trades) override
    {
        trades = m_trades;
        return static_cast<int>(trades.size());
    }

private:
    MenuTradeList m_trades;
};

MenuTradeList readOrders(const QString& path)
{
    QString why;
    const std::optional<QByteArray> bytes = InputFile::read(path, &why);
    if (!bytes)
        throw CliError{why};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw CliError{QStringLiteral("%1: expected a JSON array of orders").arg(path)};
    MenuTradeList trades;
    // An element that is not an object reads as an empty one and gives a trade with no tid and no
    // items; it does not stop the command. An invalid price does.
    for (const QJsonValue& value : doc.array()) {
        const QJsonObject object = value.toObject();
        MenuTrade trade;
        trade.tid = object.value(QStringLiteral("tid")).toString();
        for (const QJsonValue& itemValue : object.value(QStringLiteral("orders")).toArray()) {
            const QJsonObject itemObject = itemValue.toObject();
            MenuTradeItem item;
            item.outer_iid = itemObject.value(QStringLiteral("outer_iid")).toString();
            // The price may be a JSON number or a string; both 50 and "50.00" reach the parser as
            // text.
            const QJsonValue price = itemObject.value(QStringLiteral("price"));
            const std::optional<Currency> parsed =
                Currency::parse(price.isDouble() ? QString::number(price.toDouble()) : price.toString());
            if (!parsed)
                throw CliError{QStringLiteral("%1: order %2 has no valid price").arg(path, trade.tid)};
            item.price = *parsed;
            // A missing number, or one that is not a whole JSON number such as "2" in quotes,
            // counts as 1.
            item.num = itemObject.value(QStringLiteral("num")).toInt(1);
            trade.orders.push_back(item);
        }
        trades.push_back(trade);
    }
    return trades;
}

// The command line has no data store: the message is shown, not stored.
class ReportingGuestbook : public IGuestbookSink
{
public:
    bool SaveGuestbook(const MenuGuestbookEntry& entry) override
    {
        // Copied, because the entry is printed only after the turn has ended and the reference
        // need not live that long.
        m_entry = entry;
        m_taken = true;
        // Tells the caller that nothing was stored, in line with the "stored": false that runTurn
        // prints.
        return false;
    }
    bool taken() const { return m_taken; }
    const MenuGuestbookEntry& entry() const { return m_entry; }

private:
    MenuGuestbookEntry m_entry;
    bool m_taken = false;
};

// The robot's messages use CR LF; a shell argument usually has bare LF.
QString withCrLf(const QString& text)
{
    QString result = text;
    // Existing CR LF pairs are reduced first, else their LF would gain a second CR. "a\r\nb\nc"
    // becomes "a\nb\nc" and then "a\r\nb\r\nc".
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(u'\n', QStringLiteral("\r\n"));
    return result;
}

int runTurn(QStringList args)
{
    const QString buyer = cliTakeOption(args, QStringLiteral("--buyer"));
    QString last = cliTakeOption(args, QStringLiteral("--last"));
    const QString lastFile = cliTakeOption(args, QStringLiteral("--last-file"));
    const QString account = cliTakeOption(args, QStringLiteral("--account"), QStringLiteral("buyer"));
    const QString seller = cliTakeOption(args, QStringLiteral("--seller"), QStringLiteral("seller"));
    const QString ordersFile = cliTakeOption(args, QStringLiteral("--orders"));
    cliExpectArgs(args, 1, kUsage);
    // With both options given, the file replaces the text of --last. Its size is capped by the
    // limit passed to the read.
    if (!lastFile.isEmpty()) {
        QString error;
        const std::optional<QByteArray> bytes = InputFile::read(lastFile, &error, kMaxLastMessageBytes);
        if (!bytes)
            throw CliError{error};
        last = QString::fromUtf8(*bytes);
    }
    last = withCrLf(last);

    // Done before the services start, so a bad menu argument fails without them.
    const MenuLocation where = locateMenu(args[0]);
    RunServices run(GetSoftPath());
    TMenuInfo menu;
    loadMenu(run, where, menu);
    // loadMenu has put the home's path back by now, so the modules come from there even when the
    // menu file lies elsewhere.
    MyComm->MyIntfList->LoadData(MyComm->MyMenuPath.get());

    // The profile and the menu are handed to doMenu by address, as the guestbook is to the runner.
    // Each is declared before its user, so it is destroyed after it.
    MenuProfileInfo profile(seller, where.name);
    TMyDoMenu doMenu(&menu, &profile);
    if (!ordersFile.isEmpty())
        doMenu.setPlatform(std::make_shared<JsonOrdersPlatform>(readOrders(ordersFile)));
    ReportingGuestbook guestbook;
    MenuTurnRunner runner(doMenu, {}, &guestbook);
    // The account is passed twice because the turn has two fields for it, and the command line
    // knows only one name for the buyer.
    const MenuTurnResult result = runner.run({buyer, last, account, account, seller});

    QJsonObject out;
    out[QStringLiteral("answer")] = result.answer;
    out[QStringLiteral("outcome")] = result.outcome;
    out[QStringLiteral("finalOutcome")] = result.finalOutcome;
    tMenuDState state;
    // The position is read back out of the answer text itself. If the answer holds none, the key
    // is left out.
    if (state.FillState(result.answer))
        out[QStringLiteral("position")] = state.StateStr();
    if (doMenu.MenuNode())
        out[QStringLiteral("entry")] = doMenu.MenuNode()->cTag;
    if (guestbook.taken()) {
        QJsonObject entry;
        entry[QStringLiteral("seller")] = guestbook.entry().cSeftAccName;
        entry[QStringLiteral("buyer")] = guestbook.entry().cClassAccName;
        entry[QStringLiteral("message")] = guestbook.entry().cMessage;
        entry[QStringLiteral("time")] = guestbook.entry().dData.toString(Qt::ISODate);
        entry[QStringLiteral("stored")] = false;
        out[QStringLiteral("guestbook")] = entry;
    }
    // This looks at the outcome, not at finalOutcome. The recharge fields live in doMenu, so they
    // are read only after the turn has run.
    if (result.outcome == TMyDoMenu::RechargeReady) {
        QJsonObject recharge;
        recharge[QStringLiteral("order")] = doMenu.ctid;
        recharge[QStringLiteral("account")] = doMenu.cRechAcc;
        recharge[QStringLiteral("result")] = doMenu.iRechRes;
        recharge[QStringLiteral("cardId")] = doMenu.iCardId;
        recharge[QStringLiteral("transaction")] = doMenu.cIntfId;
        recharge[QStringLiteral("shipped")] = doMenu.bDummySendRes;
        out[QStringLiteral("recharge")] = recharge;
    }
    out[QStringLiteral("modules")] = QJsonArray::fromStringList(MyComm->MyIntfList->names());
    cliPrintJson(QJsonDocument(out));
    return 0;
}

int runMenu(CliContext& context)
{
    QStringList args = context.args;
    // Tested apart from the unknown subcommand below, because takeFirst must not be called on an
    // empty list.
    if (args.isEmpty())
        throw CliError{QStringLiteral("usage: verbando-cli ") + kUsage, 2};
    const QString sub = args.takeFirst();
    if (sub == QLatin1String("show"))
        return runShow(args);
    if (sub == QLatin1String("turn"))
        return runTurn(args);
    if (sub == QLatin1String("list-text"))
        return runListText(args);
    throw CliError{QStringLiteral("usage: verbando-cli ") + kUsage, 2};
}

// Objects at namespace scope in one file are initialised from top to bottom, so kUsage, which
// doubles as the help text here, has to stay above this line.
CliRegistration registration{{QStringLiteral("menu"), kUsage, &runMenu}};
} // namespace
