/*
 * Fills a store with a demo shop described by a JSON object: question pairs, quick phrases, reply
 * menus, served accounts and settings, in that order. seedDemoShop walks the sections, leaves the
 * two kept in files of their own to helpers, and gathers the counts in one report. MyComm must be
 * set up first, with its dictionary loaded, because the pairs are built with its word tables and
 * the menus go to its menu path.
 */
#include "DemoShop.h"

#include "base/Clock.h"
#include "matching/TMyDict.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"
#include "store/DbDialect.h"
#include "store/DbTransaction.h"
#include "store/TMyDbCls.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

namespace {

int seedKnowledge(TMyDbCls& store, const QString& path, DemoShopReport& report)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // A trimmed line neither starts nor ends with a tab, so a line with only a question or
        // only an answer has none left and is skipped. Of several tabs the first separates; later
        // ones stay in the answer.
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            continue;
        const QString question = line.left(tab).trimmed();
        // The file keeps an answer on one line: a typed backslash and n stand for a line break, so
        // Hi\nthere is stored as two lines parted by CR LF.
        const QString answer =
            line.mid(tab + 1).trimmed().replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
        tNodeDataList known;
        // The question alone decides: a pair already found for it is kept, even if the file now
        // gives another answer.
        if (store.GetNodeDataListOfcAdvisoryMsg(question, known) && known.Count() > 0) {
            ++report.pairsKnown;
            continue;
        }
        tNodeData node = tNodeData::LearnedPair(question, answer, MyComm->MyDict, MyComm->MyCommonWords,
                                                MyComm->MySynonyms);
        if (store.SaveNodeDb(node, 1))
            ++report.pairsAdded;
    }
    return 0;
}

// Stores a category or phrase of the phrase file with everything below it.
int seedPhraseEntry(TMyDbCls& store, const QJsonObject& entry, int pid, bool category)
{
    tNodeData node;
    node._Type = category ? 1 : 0;
    node.PID = pid;
    node.SetNameText(entry.value(category ? QStringLiteral("name") : QStringLiteral("text")).toString());
    node.ShortKey = entry.value(QStringLiteral("key")).toString();
    node.cAdvisoryMsg = entry.value(QStringLiteral("question")).toString();
    // Saved before its children, which take node.ID as their PID. If this fails, everything below
    // the entry is left out and adds nothing to the count.
    if (!store.SaveNodeDb(node, 0))
        return 0;
    // A category with two phrases gives 1 + 1 + 1 = 3; if one phrase cannot be saved it gives 2.
    int added = 1;
    for (const QJsonValue& child : entry.value(QStringLiteral("categories")).toArray())
        added += seedPhraseEntry(store, child.toObject(), node.ID, true);
    for (const QJsonValue& child : entry.value(QStringLiteral("phrases")).toArray())
        added += seedPhraseEntry(store, child.toObject(), node.ID, false);
    return added;
}

void seedPhrases(TMyDbCls& store, const QString& path, DemoShopReport& report)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    tNodeData top;
    top._Type = 1;
    tNodeDataList pages;
    store.GetNodeDataList(top, pages);
    QStringList known;
    for (const auto& page : pages)
        known << page->GetNameText(true);
    // Text that is not valid JSON ends up as an empty array here, so no page is added.
    const QJsonArray wanted =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("pages")).toArray();
    DbTransaction transaction(store.connection());
    for (const QJsonValue& page : wanted) {
        if (!known.contains(page.toObject().value(QStringLiteral("name")).toString()))
            report.phrasesAdded += seedPhraseEntry(store, page.toObject(), 0, true);
    }
    transaction.commit();
}

} // namespace

DemoShopReport seedDemoShop(TMyDbCls& store, const QJsonObject& shop, const QString& scenarioFolder)
{
    DemoShopReport report;
    const QString knowledge = shop.value(QStringLiteral("knowledge")).toString();
    if (!knowledge.isEmpty())
        seedKnowledge(store, QDir(scenarioFolder).filePath(knowledge), report);

    const QString phrases = shop.value(QStringLiteral("phrases")).toString();
    if (!phrases.isEmpty())
        seedPhrases(store, QDir(scenarioFolder).filePath(phrases), report);

    // The shop's reply menus go into the home folder's menu folder.
    const QString menus = shop.value(QStringLiteral("menus")).toString();
    if (!menus.isEmpty()) {
        const QDir source(QDir(scenarioFolder).filePath(menus));
        const QString target = MyComm->MyMenuPath.get();
        QDir().mkpath(target);
        for (const QString& name : source.entryList(QDir::Files)) {
            // QFile::copy refuses to overwrite, so the older file of that name goes first. The
            // name is appended directly, so the menu path has to end with a slash.
            QFile::remove(target + name);
            if (QFile::copy(source.filePath(name), target + name))
                ++report.menuFiles;
        }
    }

    for (const QJsonValue& value : shop.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject account = value.toObject();
        const QString name = account.value(QStringLiteral("account")).toString();
        if (name.isEmpty())
            continue;
        // Removing the account's row first lets a repeated run take the scenario's values instead
        // of adding a second row.
        store.MyExecSql(QStringLiteral("DELETE FROM tUserInfo WHERE cAccount = :acc"),
                        {{QStringLiteral("acc"), name}});
        // An account bound to a shop takes the shop keys stored for that nick
        // (scripts/local-platform stores the demo shop's).
        int apiId = 0;
        const QString shopNick = account.value(QStringLiteral("shop")).toString();
        if (!shopNick.isEmpty()) {
            QSqlQuery q(store.connection().database());
            q.prepare(QStringLiteral("SELECT apiId FROM tAppKeyInfo WHERE nick = :nick"));
            q.bindValue(QStringLiteral(":nick"), shopNick);
            if (q.exec() && q.next())
                apiId = q.value(0).toInt();
            // apiId is still 0 when no row was found or the query failed; the nick is listed once
            // even if several accounts share it.
            if (apiId == 0 && !report.shopsWithoutKeys.contains(shopNick))
                report.shopsWithoutKeys << shopNick;
        }
        // A runType that is missing or not a whole number becomes 1, so the string "2" also gives
        // 1.
        store.MyExecSql(
            QStringLiteral(
                "INSERT INTO tUserInfo (iUserType, iRunType, cAccount, iSysType, cRemark, dChgDate, "
                "dCreateData, iOptId, apiId, cMenuName) VALUES (0, :run, :acc, 1, '', :now, :now, 0, :api, "
                ":menu)"),
            {{QStringLiteral("run"), account.value(QStringLiteral("runType")).toInt(1)},
             {QStringLiteral("acc"), name},
             {QStringLiteral("now"), DbDialect::dateParam(clockNow())},
             {QStringLiteral("api"), apiId},
             {QStringLiteral("menu"), account.value(QStringLiteral("menu")).toString()}});
        ++report.accounts;
    }

    const QJsonObject settings = shop.value(QStringLiteral("settings")).toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        // Numbers and booleans are stored as their text: true becomes the word true, and 5 the
        // digit 5.
        const QString text =
            it.value().isString() ? it.value().toString() : it.value().toVariant().toString();
        if (store.SetValue(it.key(), text))
            ++report.settings;
    }
    return report;
}
