/*
 * Turns a scenario file into a SandboxScenario. load() reads the bytes and fromJson() parses and
 * checks them, stopping at the first problem with a message in error. Sellers are read before
 * buyers, because each buyer must name a login already collected. Fields left out take the
 * defaults of the scenario structs, and some odd values are let through for the code that uses the
 * scenario.
 */
#include "SandboxScenario.h"

#include "base/InputFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// Accepts "2013-05-12 10:00:00" first, then ISO forms such as "2013-05-12T10:00:00". Anything
// else, including a value that is no string, gives an invalid time, and the caller decides whether
// that is an error.
QDateTime parseTime(const QJsonValue& value)
{
    if (!value.isString())
        return {};
    QDateTime time = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        time = QDateTime::fromString(value.toString(), Qt::ISODate);
    return time;
}

// Returns false every time, so a check can set the message and leave in one statement. It is the
// only place that writes error, which therefore stays untouched on success.
bool fail(QString& error, const QString& text)
{
    error = text;
    return false;
}

// A field that is missing or of the wrong JSON type falls back to the default. An endButton given
// as "" is a string and is kept, which means no button. The account has no default: it comes back
// empty when missing, and the caller refuses that.
ScenarioSeller readSeller(const QJsonObject& object, const ScenarioSeller& defaults)
{
    ScenarioSeller seller = defaults;
    seller.account = object.value(QStringLiteral("account")).toString().trimmed();
    seller.loggedIn = object.value(QStringLiteral("loggedIn")).toBool(defaults.loggedIn);
    seller.endButton = object.value(QStringLiteral("endButton")).toString(defaults.endButton);
    seller.endButtonEnabled =
        object.value(QStringLiteral("endButtonEnabled")).toBool(defaults.endButtonEnabled);
    seller.infoView = object.value(QStringLiteral("infoView")).toBool(defaults.infoView);
    seller.openChat = object.value(QStringLiteral("openChat")).toString(defaults.openChat);
    seller.openDelayMs = object.value(QStringLiteral("openDelayMs")).toInteger(defaults.openDelayMs);
    return seller;
}

} // namespace

bool SandboxScenario::fromJson(const QByteArray& json, SandboxScenario& scenario, QString& error)
{
    // Cleared first so nothing of an earlier scenario survives. After a failure the object holds
    // whatever was read up to that point, so callers must go by the return value.
    scenario = SandboxScenario();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(error, QStringLiteral("scenario is not valid JSON at offset %1: %2")
                               .arg(parseError.offset)
                               .arg(parseError.errorString()));
    if (!document.isObject())
        return fail(error, QStringLiteral("scenario must be a JSON object"));
    const QJsonObject root = document.object();

    // A start that is left out keeps the clock as it is, but one that is given and cannot be read
    // is an error, so a typing mistake does not pass unnoticed.
    if (root.contains(QStringLiteral("start"))) {
        scenario.start = parseTime(root.value(QStringLiteral("start")));
        if (!scenario.start.isValid())
            return fail(error, QStringLiteral("\"start\" must be a time like \"2013-05-12 10:00:00\""));
    }
    // Another of the program's JSON files (a phrase library, say) would run
    // as a scenario with nobody in it and end as if all went well.
    if (!root.contains(QStringLiteral("sellers")) && !root.contains(QStringLiteral("buyers")) &&
        !root.contains(QStringLiteral("qq")))
        return fail(error, QStringLiteral("not a scenario: it names no \"sellers\", \"buyers\" or \"qq\""));
    scenario.clientExe = root.value(QStringLiteral("clientExe")).toString();

    const ScenarioSeller defaults;
    // Every login seen so far, sub-accounts included. It catches duplicates across the whole list
    // and later tells whether a buyer's seller exists.
    QSet<QString> accounts;
    for (const QJsonValue& value : root.value(QStringLiteral("sellers")).toArray()) {
        const QJsonObject object = value.toObject();
        ScenarioSeller seller = readSeller(object, defaults);
        if (seller.account.isEmpty())
            return fail(error, QStringLiteral("every seller needs an \"account\""));
        // The account itself logs in too, ahead of its sub-accounts: "shop" with subAccounts "a"
        // and "b" gives "shop", "shop:a" and "shop:b", in that order.
        QList<ScenarioSeller> logins{seller};
        // Sub-accounts log in on their own, each with its own main window.
        for (const QJsonValue& sub : object.value(QStringLiteral("subAccounts")).toArray()) {
            // A copy, so the sub-account shares its seller's settings, such as the end button and
            // the open delay; only the account name differs.
            ScenarioSeller agent = seller;
            agent.account = seller.account + u':' + sub.toString().trimmed();
            logins.append(agent);
        }
        for (const ScenarioSeller& login : logins) {
            // Checked on full login names, so "shop:a" listed as a seller of its own clashes with
            // sub-account "a" of "shop".
            if (accounts.contains(login.account))
                return fail(error, QStringLiteral("seller \"%1\" is listed twice").arg(login.account));
            accounts.insert(login.account);
            scenario.sellers.append(login);
        }
    }

    for (const QJsonValue& value : root.value(QStringLiteral("buyers")).toArray()) {
        const QJsonObject object = value.toObject();
        ScenarioBuyer buyer;
        buyer.account = object.value(QStringLiteral("account")).toString().trimmed();
        buyer.seller = object.value(QStringLiteral("seller")).toString().trimmed();
        buyer.startMs = object.value(QStringLiteral("startMs")).toInteger(0);
        if (buyer.account.isEmpty())
            return fail(error, QStringLiteral("every buyer needs an \"account\""));
        // The full login name is needed here: a buyer of sub-account "a" must name "shop:a". A
        // missing seller reads as empty and fails as well, since no login has an empty name.
        if (!accounts.contains(buyer.seller))
            return fail(error, QStringLiteral("buyer \"%1\" writes to unknown seller \"%2\"")
                                   .arg(buyer.account, buyer.seller));
        for (const QJsonValue& item : object.value(QStringLiteral("messages")).toArray()) {
            ScenarioMessage message;
            // A bare string is short for a buyer's message with no delay that does not wait for an
            // answer.
            if (item.isString()) {
                message.text = item.toString();
            } else {
                const QJsonObject m = item.toObject();
                message.text = m.value(QStringLiteral("text")).toString();
                message.delayMs = m.value(QStringLiteral("delayMs")).toInteger(0);
                message.afterAnswer = m.value(QStringLiteral("afterAnswer")).toBool(false);
                const QString from = m.value(QStringLiteral("from")).toString(QStringLiteral("buyer"));
                // A wrong "from" is refused rather than read as the buyer, since the message would
                // otherwise come from the wrong side of the conversation.
                if (from != QLatin1String("buyer") && from != QLatin1String("seller"))
                    return fail(
                        error,
                        QStringLiteral(
                            "buyer \"%1\": a message's \"from\" is \"buyer\" or \"seller\", not \"%2\"")
                            .arg(buyer.account, from));
                message.fromSeller = from == QLatin1String("seller");
                // Typing only has a meaning for the seller's chat window, so "typed" on a buyer's
                // message is dropped without an error.
                message.typed = message.fromSeller && m.value(QStringLiteral("typed")).toBool(false);
            }
            // This also catches an item that is neither a string nor an object, because its text
            // reads as empty.
            if (message.text.isEmpty())
                return fail(error,
                            QStringLiteral("buyer \"%1\" has a message without text").arg(buyer.account));
            // Delays count on from the previous message or its answer, so a negative one would put
            // a message before what it follows.
            if (message.delayMs < 0)
                return fail(error, QStringLiteral("buyer \"%1\" has a negative delay").arg(buyer.account));
            buyer.messages.append(message);
        }
        // History is read more leniently than messages: any "from" other than "seller" counts as
        // the buyer, and a missing or unreadable time stays invalid, which stands for one day
        // before the start.
        for (const QJsonValue& item : object.value(QStringLiteral("history")).toArray()) {
            const QJsonObject h = item.toObject();
            ScenarioHistoryEntry entry;
            entry.fromSeller = h.value(QStringLiteral("from")).toString() == QLatin1String("seller");
            entry.text = h.value(QStringLiteral("text")).toString();
            entry.time = parseTime(h.value(QStringLiteral("time")));
            buyer.history.append(entry);
        }
        scenario.buyers.append(buyer);
    }

    for (const QJsonValue& value : root.value(QStringLiteral("qq")).toArray()) {
        ScenarioQq qq;
        // An entry is either the title itself or an object with a "title"; a missing title is left
        // empty, not refused.
        qq.title =
            value.isString() ? value.toString() : value.toObject().value(QStringLiteral("title")).toString();
        scenario.qq.append(qq);
    }
    return true;
}

// A file that cannot be read, or that InputFile refuses under the size cap, is reported with its
// reason behind "scenario:". Errors in the content come from fromJson() unchanged.
bool SandboxScenario::load(const QString& path, SandboxScenario& scenario, QString& error)
{
    // Thousands of windows with their scripts stay far below the cap.
    constexpr qint64 kMaxScenarioBytes = 16LL * 1024 * 1024;
    QString why;
    const std::optional<QByteArray> bytes = InputFile::read(path, &why, kMaxScenarioBytes);
    if (!bytes)
        return fail(error, QStringLiteral("scenario: %1").arg(why));
    return fromJson(*bytes, scenario, error);
}
