// verbando-cli parse FILE: reads a transcript snapshot (the transcript page's
// body markup, UTF-8 or GBK) and prints the newest question and its answer.
#include "CliCommand.h"

#include "base/InputFile.h"
#include "chatclient/TChatTranscript.h"

#include <QJsonObject>

namespace {

// Handed unchanged to GetLastMegCls as its last argument.
constexpr int kMaxQ = 5;

// Turns one message into JSON, or into JSON null when there is none, so the printed object has
// both its "question" and "answer" keys in either case.
QJsonValue messageJson(const TMsgCls* msg, bool isQuestion)
{
    if (!msg)
        return QJsonValue::Null;
    QJsonObject sender{
        {QStringLiteral("cFullAccName"), msg->SendIdInfo.cFullAccName()},
        {QStringLiteral("cAccNameAndSub"), msg->SendIdInfo.cAccNameAndSub()},
        {QStringLiteral("cAccName"), msg->SendIdInfo.cAccName()},
        {QStringLiteral("cSubAcc"), msg->SendIdInfo.cSubAcc()},
    };
    // A time that is not valid is written as null, so a reader must expect either an ISO date
    // string or null here.
    QJsonObject json{
        {QStringLiteral("cMsgId"), msg->cMsgId},
        {QStringLiteral("sender"), sender},
        {QStringLiteral("cSendMsg"), msg->cSendMsg},
        {QStringLiteral("bIsHistory"), msg->bIsHistory},
        {QStringLiteral("bIsSelfSendMsg"), msg->bIsSelfSendMsg},
        {QStringLiteral("bIsOverDo"), msg->bIsOverDo},
        {QStringLiteral("iSendAccType"), msg->iSendAccType},
        {QStringLiteral("time"), msg->dSendMsgTime.isValid()
                                     ? QJsonValue(msg->dSendMsgTime.toString(Qt::ISODate))
                                     : QJsonValue(QJsonValue::Null)},
    };
    // The flag is added for the question alone; an answer's object lacks the key altogether.
    if (isQuestion)
        json.insert(QStringLiteral("bAnswersOver"), msg->bAnswersOver);
    return json;
}

// A file that cannot be read ends the command with exit code 1 and the reader's own message,
// before anything goes to standard output.
int runParse(CliContext& context)
{
    cliExpectArgs(context.args, 1, QStringLiteral("parse FILE"));
    const QString path = context.args.first();
    QString error;
    const std::optional<QByteArray> read = InputFile::read(path, &error);
    if (!read)
        throw CliError{error, 1};
    const QByteArray& snapshot = *read;

    // Both pointers start empty and own what GetLastMegCls puts into them. One left empty is
    // printed as null, and the command still returns 0: a snapshot without a question is a result,
    // not an error.
    std::unique_ptr<TMsgCls> question;
    std::unique_ptr<TMsgCls> answer;
    TChatTranscript::GetLastMegCls(snapshot, question, answer, kMaxQ);
    const QJsonObject result{
        {QStringLiteral("question"), messageJson(question.get(), true)},
        {QStringLiteral("answer"), messageJson(answer.get(), false)},
    };
    cliPrintJson(QJsonDocument(result));
    return 0;
}

CliRegistration registration{
    {QStringLiteral("parse"),
     QStringLiteral("parse FILE      read a transcript snapshot (UTF-8 or GBK) and print its "
                    "newest question and answer"),
     &runParse}};

} // namespace
