// verbando-cli kb: the knowledge base from the command line: learn a pair,
// show a question's keywords, search answers as the prompt window does.
#include "CliCommand.h"

#include "app/ChatLogImport.h"
#include "app/RunServices.h"
#include "base/AppPaths.h"
#include "engine/AutoAnswerSelector.h"
#include "matching/QuestionKeywords.h"
#include "matching/TMyDict.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"
#include "store/DbConnection.h"
#include "store/TMyDbCls.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>

#include <memory>

namespace {
const QString kUsage = QStringLiteral("kb add --question Q --answer A | kb keywords Q | kb search Q [--max "
                                      "N] [--min-score S] | kb text KEY [--max N] | kb answer Q|--file F "
                                      "[--account ACC] | kb misses [--top N] | kb "
                                      "import-log FILE");

// The database of the home folder (or --db) with the settings read from it.
struct KnowledgeBase
{
    // Owns the store that the pointer below refers to, so that pointer is valid only as long as
    // this object lives.
    RunServices services;
    TMyDbCls* store = nullptr;

    explicit KnowledgeBase(const CliContext& context) : services(GetSoftPath())
    {
        QString error;
        if (!services.openStore(context.dbUrl, &error))
            throw CliError{QStringLiteral("cannot open the database: %1").arg(error)};
        store = &services.store();
        // Fills the global MyComm from the opened database. Code that reads MyComm, such as the
        // exclusion test in runAdd or the default limits in runKb, must therefore run after a
        // KnowledgeBase has been built.
        store->GetSysSet(*MyComm, false);
    }

    // The extractor gets the store's AddExKey as a callback, so the database takes part in finding
    // the keywords. It is also handed the address of the global exit flag.
    QStringList keywords(const QString& question)
    {
        return QuestionKeywords::extract(
            question,
            [this](const QString& Str, QStringList& KeyList) { return store->AddExKey(Str, KeyList); },
            &MyComm->bIsExit);
    }
};

// Unlike the length options of the dict command, negative numbers pass. The callers that hand in
// -1 as the fallback treat every negative value as "not given", and runKb rejects a negative --top
// itself.
int takeNumber(QStringList& args, const QString& name, int fallback)
{
    const QString text = cliTakeOption(args, name, QString::number(fallback));
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw CliError{QStringLiteral("%1 needs a number, not '%2'").arg(name, text), 2};
    return value;
}

// Scores are given twice, raw and as displayed: an fScore of 250 also appears as a score of 2.5,
// and a GetPP of 80 as the matchDegree "80%". The entries keep the order of the list.
QJsonArray resultsJson(const tNodeDataList& list)
{
    QJsonArray results;
    for (const auto& node : list) {
        results.append(QJsonObject{{QStringLiteral("id"), node->ID},
                                   {QStringLiteral("fScore"), node->fScore.toDouble()},
                                   {QStringLiteral("GetPP"), node->GetPP()},
                                   // the same two as the program shows them: the
                                   // summed keyword score and the match degree in percent
                                   {QStringLiteral("score"), node->fScore.toDouble() / 100.0},
                                   {QStringLiteral("matchDegree"), QStringLiteral("%1%").arg(node->GetPP())},
                                   {QStringLiteral("Sort"), node->Sort},
                                   {QStringLiteral("iCateType"), node->iCateType},
                                   {QStringLiteral("question"), node->cAdvisoryMsg.text()},
                                   {QStringLiteral("answer"), node->GetNameText(false)}});
    }
    return results;
}

int runAdd(const CliContext& context, QStringList args)
{
    const QString question = cliTakeOption(args, QStringLiteral("--question"));
    const QString answer = cliTakeOption(args, QStringLiteral("--answer"));
    cliExpectArgs(args, 0, kUsage);
    // Trimming serves this test only; the question and answer go on as typed. The test stands
    // before the database is opened, so an empty pair touches nothing.
    if (question.trimmed().isEmpty() || answer.trimmed().isEmpty())
        throw CliError{QStringLiteral("kb add needs a non-empty --question and --answer"), 2};
    KnowledgeBase kb(context);
    // The same exclusion lists keep a pair out as in a conversation.
    if (MyComm->MsgExist(answer, 0) || MyComm->MsgExist(question, 1)) {
        cliPrintJson(QJsonDocument(
            QJsonObject{{QStringLiteral("learned"), false},
                        {QStringLiteral("reason"), QStringLiteral("excluded by the settings")}}));
        // An excluded pair is a regular outcome, told by "learned" being false, so the exit code
        // stays 0. Only a failed save returns 1.
        return 0;
    }
    // Needed before LearnedPair, which is handed the dictionary, the common words and the
    // synonyms. Coming after the exclusion test, it spares an excluded pair the loading.
    kb.services.loadDictionary();

    tNodeData node =
        tNodeData::LearnedPair(question, answer, MyComm->MyDict, MyComm->MyCommonWords, MyComm->MySynonyms);
    // The id and frequency printed below are read from the node after this call, so they show its
    // state once the save has been tried, whether or not it worked.
    const bool saved = kb.store->SaveNodeDb(node, 1);
    cliPrintJson(QJsonDocument(
        QJsonObject{{QStringLiteral("learned"), saved},
                    {QStringLiteral("id"), node.ID},
                    {QStringLiteral("iFrequency"), node.iFrequency},
                    {QStringLiteral("keywords"), QJsonArray::fromStringList(node.WordList.items())}}));
    return saved ? 0 : 1;
}

// Learns the pairs of a chat log as the knowledge-base manager's import
// does; the progress goes to standard error, what was imported and skipped
// to standard output.
int runImportLog(const CliContext& context, QStringList args)
{
    cliExpectArgs(args, 1, kUsage);
    KnowledgeBase kb(context);
    kb.services.loadDictionary();
    ChatLogImport import(*kb.store, MyComm->MyDict);
    // No percentage equals -1, so the first progress call prints even when it stands at 0%.
    int shown = -1;
    const ChatLogImport::Result result = import.run(args.at(0), [&shown](qint64 done, qint64 total) {
        // The product is formed in 64 bits before it is narrowed to int: 50 of 200 gives 25. A
        // total of 0 counts as 100%, which avoids a division by zero. A line is printed only when
        // the whole percentage changes, however often the import reports.
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent != shown) {
            shown = percent;
            cliPrintError(QStringLiteral("importing: %1%").arg(percent));
        }
        return true;
    });
    cliPrintJson(QJsonDocument(QJsonObject{
        {QStringLiteral("ok"), !result.failed()},
        {QStringLiteral("imported"), result.imported},
        {QStringLiteral("pairs"), result.pairs},
        {QStringLiteral("pairsWithoutKeywords"), result.skipped},
        {QStringLiteral("lines"), result.lines},
        {QStringLiteral("skippedLines"), QJsonObject{{QStringLiteral("total"), result.skippedLines()},
                                                     {QStringLiteral("overlong"), result.overlongLines},
                                                     {QStringLiteral("undecodable"), result.undecodableLines},
                                                     {QStringLiteral("binary"), result.binaryLines}}},
        {QStringLiteral("error"), result.error},
        {QStringLiteral("summary"), ChatLogImport::summary(result)}}));
    // "ok" in the JSON follows failed() alone, while the exit code also looks at the error text. A
    // run can thus print ok as true and still exit with 1 when it carries an error.
    return result.failed() || !result.error.isEmpty() ? 1 : 0;
}

// What auto mode would send for a question at the home's settings: the
// worker's own reply, head and tail included.
QJsonObject answerOf(KnowledgeBase& kb, const QString& question, const QJsonObject& account)
{
    // The account fields are copied in first, and insert replaces an existing key, so a reply
    // field of the same name would win. The object is empty when no --account was given.
    QJsonObject result{{QStringLiteral("question"), question}};
    for (auto it = account.begin(); it != account.end(); ++it)
        result.insert(it.key(), it.value());
    // A buyer's first question: a fallback hands over only where one does.
    const AutoAnswerSelector::Wording wording = AutoAnswerSelector::Wording::current();
    // The selector gets a function that runs its steps, not the store itself; here each step runs
    // at once on the open store. The wording passed in is the same object whose head and tail are
    // printed below, so they match the reply.
    const AutoAnswerSelector::Reply reply =
        AutoAnswerSelector::reply([&](const std::function<void(IMyDbClsInt&)>& step) { step(*kb.store); },
                                  question, AutoAnswerSelector::Options::current(), wording);
    const AutoAnswerSelector::Choice& choice = reply.choice;
    result.insert(QStringLiteral("stage"), replyKindName(reply.kind));
    result.insert(QStringLiteral("answer"), reply.body);
    result.insert(QStringLiteral("head"), wording.head);
    result.insert(QStringLiteral("tail"), wording.tail);
    result.insert(QStringLiteral("sent"), reply.text);
    // The entry may be null, and the id is then 0.
    result.insert(QStringLiteral("id"), choice.entry ? choice.entry->ID : 0);
    // "score" means something different for each kind of reply: a fixed -1 for an exact match, the
    // keyword score, or the similarity. A reader of the JSON has to look at "stage" first.
    switch (reply.kind) {
    case ReplyKind::Exact:
        result.insert(QStringLiteral("score"), -1); // an exact match's score, as the search gives it
        break;
    case ReplyKind::Keyword:
        result.insert(QStringLiteral("score"), choice.score);
        result.insert(QStringLiteral("matchDegree"), QStringLiteral("%1%").arg(choice.matchDegree));
        break;
    case ReplyKind::Similar:
        result.insert(QStringLiteral("score"), choice.similarity);
        break;
    case ReplyKind::Fallback:
        // How far off the best was: the keyword stage's and the similarity.
        result.insert(QStringLiteral("score"), choice.score);
        result.insert(QStringLiteral("matchDegree"), QStringLiteral("%1%").arg(choice.matchDegree));
        result.insert(QStringLiteral("similarity"), choice.similarity);
        break;
    // These two carry no score, match degree or similarity; the keys are left out, not set to 0.
    case ReplyKind::HandOff:
    case ReplyKind::Menu:
        break;
    }
    result.insert(QStringLiteral("keywords"), QJsonArray::fromStringList(choice.keywords));
    return result;
}

// `kb answer Q` prints one reply; `kb answer --file F` one for each line of
// a UTF-8 file of questions (blank lines skipped), as a list in file order.
int runAnswer(const CliContext& context, QStringList args)
{
    const QString account = cliTakeOption(args, QStringLiteral("--account"));
    const QString file = cliTakeOption(args, QStringLiteral("--file"));
    QStringList questions;
    // The form of the call is settled here: without --file exactly one question must remain, with
    // it none may. The questions are read and checked before the database is opened, so an
    // unreadable file fails early.
    if (file.isEmpty()) {
        cliExpectArgs(args, 1, kUsage);
        questions << args.at(0);
    } else {
        cliExpectArgs(args, 0, kUsage);
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw CliError{QStringLiteral("cannot read %1: %2").arg(file, in.errorString())};
        const QByteArray bytes = in.readAll();
        // hasError is meaningful only after the bytes have been decoded. Checking it turns a file
        // in another encoding into an error, where the questions would otherwise carry replacement
        // characters into the search.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        if (utf8.hasError())
            throw CliError{QStringLiteral("%1 is not UTF-8 text").arg(file)};
        for (const QString& line : text.split(u'\n')) {
            // Dropping CR makes CR LF files work. Other blanks around a question stay, since the
            // trimmed text only decides whether the line is blank.
            const QString question = QString(line).remove(u'\r');
            if (!question.trimmed().isEmpty())
                questions << question;
        }
    }
    KnowledgeBase kb(context);
    // The similar-question search cuts the question with the same dictionary
    // and synonym table the stored questions were cut with.
    kb.services.loadDictionary();
    QJsonObject served;
    if (!account.isEmpty()) {
        // Spaces are taken out of the typed name only and case is ignored, so "Shop One" finds a
        // stored "shopone". The first match wins, and the JSON shows the stored spelling.
        const QString wanted = QString(account).remove(u' ');
        bool found = false;
        for (const StoredAccount& stored : kb.store->ReadAccounts()) {
            if (stored.UserInfo.cAccount.compare(wanted, Qt::CaseInsensitive) != 0)
                continue;
            found = true;
            served.insert(QStringLiteral("account"), stored.UserInfo.cAccount);
            // The run type is only reported. The reply itself is made from the home's settings and
            // does not depend on the account.
            served.insert(QStringLiteral("iRunType"), stored.iRunType);
            break;
        }
        // The call was well formed and the account is merely absent, hence code 1 and not the 2 of
        // a usage error.
        if (!found)
            throw CliError{QStringLiteral("no served account '%1' in the database").arg(account), 1};
    }
    // The option decides the shape of the output, not the number of questions: a file with one
    // question still prints a list, and a file of blank lines prints an empty one.
    if (file.isEmpty()) {
        cliPrintJson(QJsonDocument(answerOf(kb, questions.front(), served)));
        return 0;
    }
    QJsonArray replies;
    for (const QString& question : questions)
        replies.append(answerOf(kb, question, served));
    cliPrintJson(QJsonDocument(replies));
    return 0;
}

// Each subcommand checks its arguments before it builds a KnowledgeBase, so a wrong call ends
// without opening the database. A new subcommand should keep that order.
int runKb(CliContext& context)
{
    QStringList args = context.args;
    const QString sub = args.isEmpty() ? QString() : args.takeFirst();
    if (sub == QLatin1String("add"))
        return runAdd(context, args);
    if (sub == QLatin1String("answer"))
        return runAnswer(context, args);
    if (sub == QLatin1String("import-log"))
        return runImportLog(context, args);
    if (sub == QLatin1String("keywords")) {
        cliExpectArgs(args, 1, kUsage);
        KnowledgeBase kb(context);
        cliPrintJson(QJsonDocument(QJsonArray::fromStringList(kb.keywords(args.at(0)))));
        return 0;
    }
    if (sub == QLatin1String("search")) {
        // -1 stands for "not given" and lets the stored settings decide below. An explicit 0 is
        // not replaced, because the tests there ask for 0 or more.
        const int max = takeNumber(args, QStringLiteral("--max"), -1);
        const int minScore = takeNumber(args, QStringLiteral("--min-score"), -1);
        cliExpectArgs(args, 1, kUsage);
        KnowledgeBase kb(context);
        const QString question = args.at(0).trimmed();
        // The keywords are taken from the same trimmed question that the search receives next to
        // them.
        const QStringList keys = kb.keywords(question);
        tNodeDataList list;
        kb.store->QAnswersMsgListOfWord(question, keys, list, max >= 0 ? max : MyComm->QSunCount.load(),
                                        minScore >= 0 ? minScore : MyComm->iMinWeight.load());
        cliPrintJson(QJsonDocument(resultsJson(list)));
        return 0;
    }
    if (sub == QLatin1String("text")) {
        const int max = takeNumber(args, QStringLiteral("--max"), -1);
        cliExpectArgs(args, 1, kUsage);
        KnowledgeBase kb(context);
        tNodeDataList list;
        // The key is searched as typed, with no keyword extraction and no minimum score; only the
        // result count falls back to the settings.
        kb.store->QAnswersMsgListOfKey(args.at(0), list, max >= 0 ? max : MyComm->QSunCount.load());
        cliPrintJson(QJsonDocument(resultsJson(list)));
        return 0;
    }
    if (sub == QLatin1String("misses")) {
        const int top = takeNumber(args, QStringLiteral("--top"), 0);
        // Here a negative number has no meaning as "use the setting", so it is refused, unlike
        // with --max.
        if (top < 0)
            throw CliError{QStringLiteral("--top needs a number of 0 or more"), 2};
        cliExpectArgs(args, 0, kUsage);
        KnowledgeBase kb(context);
        QJsonArray ranking;
        for (const MissedQuestion& m : kb.store->MissRanking(top)) {
            // "question" is the normalised form under which the misses are counted; "example" is a
            // separate field of the same record.
            ranking.append(QJsonObject{{QStringLiteral("question"), m.normalised},
                                       {QStringLiteral("count"), m.count},
                                       {QStringLiteral("accounts"), QJsonArray::fromStringList(m.accounts)},
                                       {QStringLiteral("first"), m.first.toString(Qt::ISODate)},
                                       {QStringLiteral("last"), m.last.toString(Qt::ISODate)},
                                       {QStringLiteral("example"), m.example}});
        }
        cliPrintJson(QJsonDocument(ranking));
        return 0;
    }
    throw CliError{QStringLiteral("usage: verbando-cli %1").arg(kUsage), 2};
}

CliRegistration registration{
    {QStringLiteral("kb"),
     QStringLiteral("kb add|keywords|search|text|answer|misses|import-log ...   knowledge base"), &runKb}};
} // namespace
