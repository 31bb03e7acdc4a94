// verbando-cli api: one signed open-platform call, or the logistics reply of a
// served shop, printed as JSON.
#include "CliCommand.h"

#include "base/AppPaths.h"
#include "base/Currency.h"
#include "platform/ApiParams.h"
#include "platform/TDummySend.h"
#include "platform/TLogisticsTraceSearch.h"
#include "platform/TMyTaobao.h"
#include "platform/TTaobaoApiCls.h"
#include "platform/TUserReader.h"
#include "platform/Terror_response.h"
#include "platform/TtradeList.h"
#include "records/PlatformSettings.h"
#include "records/TMyComm.h"
#include "records/TUser.h"
#include "records/tAppKeyInfo.h"
#include "store/DbConnection.h"
#include "store/DbError.h"
#include "store/TMyDbCls.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <memory>

namespace {
// Serves as the help text in the registration and as the tail of the usage errors below. It has to
// stay above reg, because statics of one source file are initialised from top to bottom and reg
// copies it.
const QString kUsage =
    QStringLiteral("api call METHOD [name=value ...] [--shop NICK | --gateway URL "
                   "--appkey KEY [--secret SECRET] [--session KEY]]\n"
                   "  api logistics --shop NICK --buyer NICK [--format TEMPLATE]\n"
                   "  api shop-save --shop NICK --appkey KEY [--secret SECRET] [--session KEY]\n"
                   "  api authorize --shop NICK --code AUTHCODE");

// The jsonValue overloads let the field lists below treat every member alike, whatever its type.
// Adding a member of a new type to those lists may need another overload here, or the call can
// become ambiguous.
QJsonValue jsonValue(const QString& value)
{
    return value;
}
QJsonValue jsonValue(bool value)
{
    return value;
}
QJsonValue jsonValue(int value)
{
    return value;
}
// Widened to qint64 because QJsonValue has no unsigned constructor; going through int would turn
// 3000000000 into a negative number.
QJsonValue jsonValue(std::uint32_t value)
{
    return static_cast<qint64>(value);
}
QJsonValue jsonValue(const Currency& value)
{
    return value.toDouble();
}
// An invalid time becomes JSON null, so the key stays in the object and a reader can tell "no
// time" from a real one. The text carries no time zone.
QJsonValue jsonValue(const QDateTime& value)
{
    return value.isValid() ? QJsonValue(value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QJsonValue();
}

// Each key is written whatever the value is: empty text stays an empty string and an invalid time
// becomes null. Scripts can therefore rely on the same set of keys for each order.
QJsonObject orderJson(const Torder& order)
{
    QJsonObject o;
    o.insert(QStringLiteral("total_fee"), jsonValue(order.total_fee));
    o.insert(QStringLiteral("discount_fee"), jsonValue(order.discount_fee));
    o.insert(QStringLiteral("adjust_fee"), jsonValue(order.adjust_fee));
    o.insert(QStringLiteral("payment"), jsonValue(order.payment));
    o.insert(QStringLiteral("modified"), jsonValue(order.modified));
    o.insert(QStringLiteral("item_meal_id"), jsonValue(order.item_meal_id));
    o.insert(QStringLiteral("status"), jsonValue(order.status));
    o.insert(QStringLiteral("refund_id"), jsonValue(order.refund_id));
    o.insert(QStringLiteral("sku_id"), jsonValue(order.sku_id));
    o.insert(QStringLiteral("sku_properties_name"), jsonValue(order.sku_properties_name));
    o.insert(QStringLiteral("item_meal_name"), jsonValue(order.item_meal_name));
    o.insert(QStringLiteral("num"), jsonValue(order.num));
    o.insert(QStringLiteral("title"), jsonValue(order.title));
    o.insert(QStringLiteral("price"), jsonValue(order.price));
    o.insert(QStringLiteral("pic_path"), jsonValue(order.pic_path));
    o.insert(QStringLiteral("seller_nick"), jsonValue(order.seller_nick));
    o.insert(QStringLiteral("buyer_nick"), jsonValue(order.buyer_nick));
    o.insert(QStringLiteral("refund_status"), jsonValue(order.refund_status));
    o.insert(QStringLiteral("oid"), jsonValue(order.oid));
    o.insert(QStringLiteral("outer_iid"), jsonValue(order.outer_iid));
    o.insert(QStringLiteral("outer_sku_id"), jsonValue(order.outer_sku_id));
    o.insert(QStringLiteral("buyer_rate"), jsonValue(order.buyer_rate));
    o.insert(QStringLiteral("seller_rate"), jsonValue(order.seller_rate));
    o.insert(QStringLiteral("seller_type"), jsonValue(order.seller_type));
    o.insert(QStringLiteral("num_iid"), jsonValue(order.num_iid));
    o.insert(QStringLiteral("cid"), jsonValue(order.cid));
    return o;
}

// Flattens one trade into an object with a fixed set of keys, then adds its orders and promotion
// details as nested arrays. The keys are what users of the command parse, so renaming one changes
// the output format even if the member name stays the same.
QJsonObject tradeJson(const Ttrade& trade)
{
    QJsonObject o;
    o.insert(QStringLiteral("end_time"), jsonValue(trade.end_time));
    o.insert(QStringLiteral("buyer_message"), jsonValue(trade.buyer_message));
    o.insert(QStringLiteral("shipping_type"), jsonValue(trade.shipping_type));
    o.insert(QStringLiteral("buyer_cod_fee"), jsonValue(trade.buyer_cod_fee));
    o.insert(QStringLiteral("seller_cod_fee"), jsonValue(trade.seller_cod_fee));
    o.insert(QStringLiteral("express_agency_fee"), jsonValue(trade.express_agency_fee));
    o.insert(QStringLiteral("adjust_fee"), jsonValue(trade.adjust_fee));
    o.insert(QStringLiteral("status"), jsonValue(trade.status));
    o.insert(QStringLiteral("buyer_memo"), jsonValue(trade.buyer_memo));
    o.insert(QStringLiteral("seller_memo"), jsonValue(trade.seller_memo));
    o.insert(QStringLiteral("pay_time"), jsonValue(trade.pay_time));
    o.insert(QStringLiteral("modified"), jsonValue(trade.modified));
    o.insert(QStringLiteral("buyer_obtain_point_fee"), jsonValue(trade.buyer_obtain_point_fee));
    o.insert(QStringLiteral("cod_fee"), jsonValue(trade.cod_fee));
    o.insert(QStringLiteral("buyer_flag"), jsonValue(trade.buyer_flag));
    o.insert(QStringLiteral("seller_flag"), jsonValue(trade.seller_flag));
    o.insert(QStringLiteral("trade_from"), jsonValue(trade.trade_from));
    o.insert(QStringLiteral("alipay_warn_msg"), jsonValue(trade.alipay_warn_msg));
    o.insert(QStringLiteral("alipay_id"), jsonValue(trade.alipay_id));
    o.insert(QStringLiteral("cod_status"), jsonValue(trade.cod_status));
    o.insert(QStringLiteral("buyer_area"), jsonValue(trade.buyer_area));
    o.insert(QStringLiteral("can_rate"), jsonValue(trade.can_rate));
    o.insert(QStringLiteral("seller_nick"), jsonValue(trade.seller_nick));
    o.insert(QStringLiteral("buyer_nick"), jsonValue(trade.buyer_nick));
    o.insert(QStringLiteral("title"), jsonValue(trade.title));
    // The key drops the underscore of the member name; userJson does the same for its own type
    // field.
    o.insert(QStringLiteral("type"), jsonValue(trade._type));
    o.insert(QStringLiteral("created"), jsonValue(trade.created));
    o.insert(QStringLiteral("iid"), jsonValue(trade.iid));
    o.insert(QStringLiteral("price"), jsonValue(trade.price));
    o.insert(QStringLiteral("pic_path"), jsonValue(trade.pic_path));
    o.insert(QStringLiteral("num"), jsonValue(trade.num));
    o.insert(QStringLiteral("has_post_fee"), jsonValue(trade.has_post_fee));
    o.insert(QStringLiteral("timeout_action_time"), jsonValue(trade.timeout_action_time));
    o.insert(QStringLiteral("promotion"), jsonValue(trade.promotion));
    o.insert(QStringLiteral("invoice_name"), jsonValue(trade.invoice_name));
    o.insert(QStringLiteral("tid"), jsonValue(trade.tid));
    o.insert(QStringLiteral("alipay_no"), jsonValue(trade.alipay_no));
    o.insert(QStringLiteral("payment"), jsonValue(trade.payment));
    o.insert(QStringLiteral("discount_fee"), jsonValue(trade.discount_fee));
    o.insert(QStringLiteral("snapshot_url"), jsonValue(trade.snapshot_url));
    o.insert(QStringLiteral("snapshot"), jsonValue(trade.snapshot));
    o.insert(QStringLiteral("seller_rate"), jsonValue(trade.seller_rate));
    o.insert(QStringLiteral("buyer_rate"), jsonValue(trade.buyer_rate));
    o.insert(QStringLiteral("trade_memo"), jsonValue(trade.trade_memo));
    o.insert(QStringLiteral("point_fee"), jsonValue(trade.point_fee));
    o.insert(QStringLiteral("real_point_fee"), jsonValue(trade.real_point_fee));
    o.insert(QStringLiteral("total_fee"), jsonValue(trade.total_fee));
    o.insert(QStringLiteral("post_fee"), jsonValue(trade.post_fee));
    o.insert(QStringLiteral("buyer_alipay_no"), jsonValue(trade.buyer_alipay_no));
    o.insert(QStringLiteral("receiver_name"), jsonValue(trade.receiver_name));
    o.insert(QStringLiteral("receiver_state"), jsonValue(trade.receiver_state));
    o.insert(QStringLiteral("receiver_city"), jsonValue(trade.receiver_city));
    o.insert(QStringLiteral("receiver_district"), jsonValue(trade.receiver_district));
    o.insert(QStringLiteral("receiver_address"), jsonValue(trade.receiver_address));
    o.insert(QStringLiteral("receiver_zip"), jsonValue(trade.receiver_zip));
    o.insert(QStringLiteral("receiver_mobile"), jsonValue(trade.receiver_mobile));
    o.insert(QStringLiteral("receiver_phone"), jsonValue(trade.receiver_phone));
    o.insert(QStringLiteral("consign_time"), jsonValue(trade.consign_time));
    o.insert(QStringLiteral("buyer_email"), jsonValue(trade.buyer_email));
    o.insert(QStringLiteral("commission_fee"), jsonValue(trade.commission_fee));
    o.insert(QStringLiteral("seller_alipay_no"), jsonValue(trade.seller_alipay_no));
    o.insert(QStringLiteral("seller_mobile"), jsonValue(trade.seller_mobile));
    o.insert(QStringLiteral("seller_phone"), jsonValue(trade.seller_phone));
    o.insert(QStringLiteral("seller_name"), jsonValue(trade.seller_name));
    o.insert(QStringLiteral("seller_email"), jsonValue(trade.seller_email));
    o.insert(QStringLiteral("available_confirm_fee"), jsonValue(trade.available_confirm_fee));
    o.insert(QStringLiteral("received_payment"), jsonValue(trade.received_payment));
    o.insert(QStringLiteral("is_3D"), jsonValue(trade.is_3D));
    o.insert(QStringLiteral("num_iid"), jsonValue(trade.num_iid));
    o.insert(QStringLiteral("alipay_url"), jsonValue(trade.alipay_url));
    // Filled completely before it is inserted, because insert stores a copy and later appends to
    // this variable would not reach the object. A trade without orders gives an empty array, not a
    // missing key.
    QJsonArray orders;
    for (const Torder& order : trade.orders)
        orders.append(orderJson(order));
    o.insert(QStringLiteral("orders"), orders);
    QJsonArray promotions;
    for (const Tpromotion_detail& detail : trade.promotion_details) {
        // The two text members go straight into QJsonValue, while the id and the fee pass through
        // jsonValue for their conversion.
        promotions.append(QJsonObject{{QStringLiteral("id"), jsonValue(detail.id)},
                                      {QStringLiteral("promotion_name"), detail.promotion_name},
                                      {QStringLiteral("discount_fee"), jsonValue(detail.discount_fee)},
                                      {QStringLiteral("gift_item_name"), detail.gift_item_name}});
    }
    o.insert(QStringLiteral("promotion_details"), promotions);
    return o;
}

// Used twice by userJson, for the buyer and the seller side, so both have the same shape.
QJsonObject creditJson(const TUserCredit& credit)
{
    return QJsonObject{{QStringLiteral("level"), credit.level},
                       {QStringLiteral("score"), credit.score},
                       {QStringLiteral("total_num"), credit.total_num},
                       {QStringLiteral("good_num"), credit.good_num}};
}

// Builds the "user" object for taobao.user.get. Members that QJsonValue accepts directly are
// inserted as they are; only the times need jsonValue, and the credits and the location become
// nested objects.
QJsonObject userJson(const TUser& user)
{
    QJsonObject o;
    o.insert(QStringLiteral("user_id"), user.user_id);
    o.insert(QStringLiteral("uid"), user.uid);
    o.insert(QStringLiteral("nick"), user.nick);
    o.insert(QStringLiteral("sex"), user.sex);
    o.insert(QStringLiteral("type"), user._type);
    o.insert(QStringLiteral("created"), jsonValue(user.created));
    o.insert(QStringLiteral("last_visit"), jsonValue(user.last_visit));
    // Formatted as ISO text here instead of through jsonValue, which would use the date and time
    // pattern. An invalid birthday gives null, as the other dates do.
    o.insert(QStringLiteral("birthday"),
             user.birthday.isValid() ? QJsonValue(user.birthday.toString(Qt::ISODate)) : QJsonValue());
    o.insert(QStringLiteral("status"), user.status);
    o.insert(QStringLiteral("alipay_bind"), user.alipay_bind);
    o.insert(QStringLiteral("alipay_account"), user.alipay_account);
    o.insert(QStringLiteral("alipay_no"), user.alipay_no);
    o.insert(QStringLiteral("avatar"), user.avatar);
    o.insert(QStringLiteral("has_shop"), user.has_shop);
    o.insert(QStringLiteral("online_gaming"), user.online_gaming);
    o.insert(QStringLiteral("buyer_credit"), creditJson(user.buyer_credit));
    o.insert(QStringLiteral("seller_credit"), creditJson(user.seller_credit));
    o.insert(QStringLiteral("location"), QJsonObject{{QStringLiteral("zip"), user.location.zip},
                                                     {QStringLiteral("city"), user.location.city},
                                                     {QStringLiteral("state"), user.location.state},
                                                     {QStringLiteral("country"), user.location.country},
                                                     {QStringLiteral("district"), user.location.district}});
    return o;
}

// Gives the same four keys for an error found by a typed reader and for one read from the root
// element in runCall, so callers handle one error shape.
QJsonObject errorJson(const Terror_response& error)
{
    return QJsonObject{{QStringLiteral("code"), error.code},
                       {QStringLiteral("msg"), error.msg},
                       {QStringLiteral("sub_code"), error.sub_code},
                       {QStringLiteral("sub_msg"), error.sub_msg}};
}

// Any other method: the reply's elements as nested objects (repeated names become arrays).
QJsonValue elementJson(const QDomElement& element)
{
    // An element without child elements is a leaf and yields its text, so numbers and booleans
    // arrive as strings and an empty element as "". Attributes are not read, and text standing
    // beside child elements is dropped.
    if (element.firstChildElement().isNull())
        return element.text();
    QJsonObject o;
    // Recurses once per nesting level and walks the children in document order, which keeps
    // repeated elements in their order of arrival.
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QJsonValue value = elementJson(child);
        const QString name = child.tagName();
        if (!o.contains(name)) {
            o.insert(name, value);
        } else {
            // The second occurrence turns the single value into a list and later ones extend it:
            // three x elements holding 1, 2 and 3 go from "1" to ["1","2"] to ["1","2","3"].
            // elementJson itself returns only text or an object, so an array found here always
            // comes from repetition. An element that occurs once stays a plain value, so readers
            // must accept both forms.
            QJsonArray list = o.value(name).isArray() ? o.value(name).toArray() : QJsonArray{o.value(name)};
            list.append(value);
            o.insert(name, list);
        }
    }
    return o;
}

// The data store the program uses (--db, $VERBANDO_DB_URL, the INI file, or the home folder's file).
struct OpenStore
{
    // Static because it runs in the constructor's initialiser list, before any member exists. A
    // DbError from resolving the settings becomes a CliError with exit code 2, the code also used
    // for usage errors, whereas a database that fails to open gives 1.
    static DbConnectionSettings settingsOf(const CliContext& context)
    {
        try {
            return DbConnectionSettings::resolve(context.dbUrl, GetSoftPath());
        } catch (const DbError& error) {
            throw CliError{error.message(), 2};
        }
    }

    // Opens the connection first and creates the store only on success, so a constructed OpenStore
    // has both. If opening fails, the exception leaves the constructor and the connection member
    // is destroyed with it.
    explicit OpenStore(CliContext& context) : connection(settingsOf(context))
    {
        if (!connection.open())
            throw CliError{QStringLiteral("cannot open the database: %1").arg(connection.lastError())};
        // The statement objects bind to the open database.
        storePtr = std::make_unique<TMyDbCls>(connection);
    }
    // Declared before storePtr on purpose: members are destroyed in reverse order, so the store
    // goes away while the connection it was built on still exists.
    DbConnection connection;
    std::unique_ptr<TMyDbCls> storePtr;
    TMyDbCls& store() { return *storePtr; }
};

// Reads the keys of one shop and returns them by value, so they stay usable after the local
// OpenStore is destroyed on return. A shop that is not found ends the command with exit code 1.
tAppKeyInfo shopKeys(CliContext& context, const QString& nick)
{
    OpenStore open(context);
    TMyDbCls& store = open.store();
    tAppKeyInfo keys;
    keys.apiId = 0;
    keys.nick = nick;
    store.GetAppKeyInfo(keys);
    // An emptied nick after the lookup is the sign that no row was found, which is why the message
    // uses the parameter and not keys.nick.
    if (keys.nick.isEmpty())
        throw CliError{QStringLiteral("no shop keys for %1").arg(nick)};
    return keys;
}

// Creates the global MyComm and sets its home folder, but leaves an existing object alone, so a
// second call changes nothing. runApi calls it before any subcommand runs.
void prepareSettings()
{
    if (!MyComm) {
        MyComm = std::make_unique<TMyComm>();
        MyComm->SetHomeFolder(GetSoftPath());
    }
}

// Takes the options out, reads the method and its parameters, picks the keys, sends the call, and
// turns the reply into JSON. Usage errors and a failed call throw; a reply that holds a platform
// error is still printed as JSON and only changes the exit code to 1.
int runCall(CliContext& context, QStringList& args)
{
    // The options must be gone before the method is taken, since the first argument left is the
    // method. That lets them stand anywhere: "--shop A taobao.user.get nick=B" leaves the method
    // followed by one parameter.
    const QString shop = cliTakeOption(args, QStringLiteral("--shop"));
    const QString gateway = cliTakeOption(args, QStringLiteral("--gateway"));
    const QString appkey = cliTakeOption(args, QStringLiteral("--appkey"));
    // The secret may come from the environment, so it need not show in a process list.
    const QString secret =
        cliTakeOption(args, QStringLiteral("--secret"), qEnvironmentVariable("VERBANDO_API_SECRET"));
    const QString session = cliTakeOption(args, QStringLiteral("--session"));
    if (args.isEmpty())
        throw CliError{QStringLiteral("usage: ") + kUsage, 2};
    const QString method = args.takeFirst();
    // The list starts with the method entry in the same name=value form as the user's parameters,
    // which are then set into it one by one.
    QStringList params{QStringLiteral("method=") + method};
    for (const QString& arg : args) {
        // An equals sign is needed and may not come first: "nick=" passes with an empty value,
        // while "nick" and "=x" are refused. This happens before the database is opened or
        // anything is sent.
        if (!arg.contains(u'=') || arg.startsWith(u'='))
            throw CliError{QStringLiteral("parameter '%1' is not name=value").arg(arg), 2};
        ApiParams::setValue(params, ApiParams::name(arg), ApiParams::value(arg));
    }

    tAppKeyInfo keys;
    // A given --shop wins: the stored keys are used, and --appkey, --secret and --session are then
    // ignored.
    if (!shop.isEmpty()) {
        keys = shopKeys(context, shop);
    } else {
        // The session key may be empty here, as not every call is given one; the app key and the
        // secret are required. Since the secret falls back to the environment, --appkey alone can
        // be enough.
        if (appkey.isEmpty() || secret.isEmpty())
            throw CliError{QStringLiteral("give --shop NICK, or --appkey and --secret"), 2};
        // No id and no name, because these keys come from the command line and belong to no stored
        // shop.
        keys.apiId = 0;
        keys.nick.clear();
        keys.appkey = appkey;
        keys.appsecret = secret;
        keys.sessionkey = session;
    }
    // Works with stored and with given keys. A copy of the current settings is changed in the
    // gateway only and then installed, so the other settings keep their values. It has to happen
    // before the call below is made.
    if (!gateway.isEmpty()) {
        PlatformSettings settings = PlatformSettings::current();
        settings.gatewayUrl = gateway;
        PlatformSettings::install(settings);
    }

    // The object is given the address of keys, so keys must stay alive and in place as long as api
    // is used.
    TTaobaoApiCls api(&keys);
    QDomDocument reply;
    // False means there is no reply to show, so nothing goes to standard output and the reason is
    // thrown as an error message.
    if (!api.Execute(params, reply))
        throw CliError{QStringLiteral("call failed: %1").arg(api.lastFailure())};

    QJsonObject out;
    // Kept apart from error on purpose: ok decides the exit code, while error decides whether
    // error_response is added to the output.
    bool ok = false;
    std::unique_ptr<Terror_response> error;
    // The exact method name selects a typed reader with fixed output keys; any other method falls
    // through to the generic conversion at the end. To give another method a typed form, add a
    // branch that sets ok, moves out its error and fills out.
    if (method == QLatin1String("taobao.user.get")) {
        TUser user;
        ok = TUserReader::FillDataAll(user, reply, error);
        if (ok)
            out.insert(QStringLiteral("user"), userJson(user));
    } else if (method == QLatin1String("taobao.trades.sold.get")) {
        TtradeList trades;
        ok = trades.FillDataAll(reply);
        // Moved out because the reader object ends with this branch, while the error is printed
        // after all branches.
        error = std::move(trades.error_response);
        if (ok) {
            QJsonArray list;
            for (int i = 0; i < trades.Count(); ++i)
                list.append(tradeJson(*trades.Items(i)));
            // The total and the has_next flag are printed next to the trades, so a script can tell
            // whether to ask for another page.
            out.insert(QStringLiteral("total_results"), trades.total_results);
            out.insert(QStringLiteral("has_next"), trades.has_next);
            out.insert(QStringLiteral("trades"), list);
        }
    } else if (method == QLatin1String("taobao.logistics.trace.search")) {
        TLogisticsTraceSearch trace;
        ok = trace.FillDataAll(reply);
        error = std::move(trace.error_response);
        // The trace fields are added only after a successful read; otherwise the output holds at
        // most error_response.
        if (ok) {
            out.insert(QStringLiteral("tid"), trace.tid);
            out.insert(QStringLiteral("out_sid"), trace.out_sid);
            out.insert(QStringLiteral("company_name"), trace.company_name);
            out.insert(QStringLiteral("status"), trace.status);
            QJsonArray steps;
            for (const tTransitStepInfo& step : trace.Tracelist)
                steps.append(QJsonObject{{QStringLiteral("status_time"), step.status_time},
                                         {QStringLiteral("status_desc"), step.status_desc}});
            out.insert(QStringLiteral("trace_list"), steps);
        }
    } else if (method == QLatin1String("taobao.logistics.dummy.send")) {
        TDummySend send;
        ok = send.FillDataAll(reply);
        error = std::move(send.error_response);
        // Tests error and not ok, unlike the branches above: a reply without an error still prints
        // its shipping flag when ok is false, and the exit code is then 1.
        if (!error)
            out.insert(QStringLiteral("shipping"), send.shipping);
    } else {
        // With no typed reader, the root element's name alone tells success from failure:
        // error_response is read into a Terror_response, anything else counts as success.
        const QDomElement root = reply.documentElement();
        ok = root.tagName() != QLatin1String("error_response");
        if (!ok) {
            error = std::make_unique<Terror_response>();
            error->FillData(root);
        } else {
            // The root's name becomes the single top-level key, so the reply's own structure is
            // kept in full below it.
            out.insert(root.tagName(), elementJson(root));
        }
    }
    // Shared by all branches, so a platform error appears under the same key whatever the method
    // was.
    if (error)
        out.insert(QStringLiteral("error_response"), errorJson(*error));
    cliPrintJson(QJsonDocument(out));
    return ok ? 0 : 1;
}

// Looks up the shop's keys, asks for the logistics text for one buyer and prints the result code
// with the text. Both names are required and leftover arguments are refused, so a mistyped option
// ends in the usage message.
int runLogistics(CliContext& context, QStringList& args)
{
    const QString shop = cliTakeOption(args, QStringLiteral("--shop"));
    const QString buyer = cliTakeOption(args, QStringLiteral("--buyer"));
    QString format = cliTakeOption(args, QStringLiteral("--format"));
    if (shop.isEmpty() || buyer.isEmpty() || !args.isEmpty())
        throw CliError{QStringLiteral("usage: ") + kUsage, 2};
    // An omitted --format and an empty one are treated alike, and both take the built-in template.
    if (format.isEmpty())
        format = TMyTaobao::DefaultWLFormat();
    const tAppKeyInfo keys = shopKeys(context, shop);
    QString text;
    // A negative code counts as failure and gives exit code 1. The JSON is printed either way, so
    // the caller sees the code and whatever text came with it.
    const int code = TMyTaobao::DOQWL(&keys, buyer, format, text);
    cliPrintJson(QJsonDocument(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("text"), text}}));
    return code >= 0 ? 0 : 1;
}

// Stores a shop's keys (a new row, or the row of that shop name).
int runShopSave(CliContext& context, QStringList& args)
{
    // Values are trimmed before the checks, so a name or key made only of blanks counts as missing
    // and surrounding spaces are not stored.
    const QString shop = cliTakeOption(args, QStringLiteral("--shop")).trimmed();
    const QString appkey = cliTakeOption(args, QStringLiteral("--appkey")).trimmed();
    const QString secret =
        cliTakeOption(args, QStringLiteral("--secret"), qEnvironmentVariable("VERBANDO_API_SECRET"))
            .trimmed();
    const QString session = cliTakeOption(args, QStringLiteral("--session")).trimmed();
    if (shop.isEmpty() || appkey.isEmpty() || secret.isEmpty() || !args.isEmpty())
        throw CliError{QStringLiteral("usage: ") + kUsage, 2};
    // Opened only after the arguments have passed, so a usage error does not touch the database.
    OpenStore open(context);
    tAppKeyInfo keys;
    keys.apiId = 0;
    keys.nick = shop;
    open.store().GetAppKeyInfo(keys); // the existing row of that shop, if any
    // Set again because the lookup empties the name when the shop has no row yet; without this a
    // new shop would be saved without its name.
    keys.nick = shop;
    keys.appkey = appkey;
    keys.appsecret = secret;
    // Overwrites the stored session key even when --session was left out, so saving a shop without
    // it clears an earlier authorisation.
    keys.sessionkey = session;
    if (!open.store().SaveAppKeyInfo(keys))
        throw CliError{QStringLiteral("the shop name %1 is already used").arg(shop)};
    // Built after the save, from the same keys object that was passed to it. The secret and the
    // session key are left out of the output on purpose; authorised reports the state through
    // IsOk().
    cliPrintJson(QJsonDocument(QJsonObject{{QStringLiteral("apiId"), keys.apiId},
                                           {QStringLiteral("nick"), keys.nick},
                                           {QStringLiteral("authorised"), keys.IsOk()}}));
    return 0;
}

// Exchanges an authorisation code for the shop's session key and stores it.
int runAuthorize(CliContext& context, QStringList& args)
{
    // Needs a shop that is already stored: the row is read first, and an unknown name ends the
    // command before the code is exchanged.
    const QString shop = cliTakeOption(args, QStringLiteral("--shop")).trimmed();
    const QString code = cliTakeOption(args, QStringLiteral("--code")).trimmed();
    if (shop.isEmpty() || code.isEmpty() || !args.isEmpty())
        throw CliError{QStringLiteral("usage: ") + kUsage, 2};
    OpenStore open(context);
    tAppKeyInfo keys;
    keys.apiId = 0;
    keys.nick = shop;
    open.store().GetAppKeyInfo(keys);
    if (keys.nick.isEmpty())
        throw CliError{QStringLiteral("no shop keys for %1").arg(shop)};
    TTaobaoApiCls api;
    const QString session = api.GetSessionKey(code);
    // Thrown before anything is saved, so a failed exchange leaves the stored row, including its
    // old session key, as it was.
    if (session.isEmpty())
        throw CliError{QStringLiteral("获取淘宝接口Session Key失败！")};
    // Only the session key changes; the other fields go back as they were read.
    keys.sessionkey = session;
    open.store().SaveAppKeyInfo(keys);
    cliPrintJson(QJsonDocument(QJsonObject{{QStringLiteral("apiId"), keys.apiId},
                                           {QStringLiteral("nick"), keys.nick},
                                           {QStringLiteral("authorised"), keys.IsOk()}}));
    return 0;
}

// Picks the action from the first argument and passes the rest on. The list is a copy, so the
// option helpers can remove entries while context.args keeps the full command line.
int runApi(CliContext& context)
{
    QStringList args = context.args;
    if (args.isEmpty())
        throw CliError{QStringLiteral("usage: ") + kUsage, 2};
    // Done before the dispatch so that each action finds the global settings object in place.
    prepareSettings();
    const QString sub = args.takeFirst();
    if (sub == QLatin1String("call"))
        return runCall(context, args);
    if (sub == QLatin1String("logistics"))
        return runLogistics(context, args);
    if (sub == QLatin1String("shop-save"))
        return runShopSave(context, args);
    if (sub == QLatin1String("authorize"))
        return runAuthorize(context, args);
    throw CliError{QStringLiteral("usage: ") + kUsage, 2};
}

// Runs during static initialisation and adds the command to the shared table, so main needs no
// list of subcommands.
CliRegistration reg{{QStringLiteral("api"), kUsage, &runApi}};
} // namespace
