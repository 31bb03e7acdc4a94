// verbando-cli sandbox show SCENARIO: loads a sandbox scenario, lets it run to
// its end with nobody answering, and prints the simulated client's windows,
// every transcript's markup and what the chat-window code reads from them -
// the quickest way to see what the robot will see.
#include "CliCommand.h"

#include "base/Clock.h"
#include "chatclient/TChatWebCls.h"
#include "chatclient/TChatWinList.h"
#include "chatclient/TFunCommCls.h"
#include "chatclient/sandbox/SandboxWorkbench.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr int kMaxQ = 5;

QJsonValue messageJson(const TMsgCls* msg)
{
    if (!msg)
        return QJsonValue::Null;
    QJsonObject json{
        {QStringLiteral("cMsgId"), msg->cMsgId},
        {QStringLiteral("sender"), msg->SendIdInfo.cFullAccName()},
        {QStringLiteral("cSendMsg"), msg->cSendMsg},
        {QStringLiteral("bIsHistory"), msg->bIsHistory},
        {QStringLiteral("bAnswersOver"), msg->bAnswersOver},
    };
    return json;
}

// What the chat-window code reads from each chat window, the way the robot
// initialises them.
QJsonArray robotView()
{
    QJsonArray seen;
    TChatWinList chats;
    TChatWinList::GetChatWinList(chats, 1, true);
    for (int i = 0; i < chats.Count(); ++i) {
        TChatWin* chat = chats.Get(i);
        QJsonObject view{
            {QStringLiteral("window"),
             QStringLiteral("0x%1").arg(static_cast<qulonglong>(chat->MyChatWinH), 0, 16)},
            {QStringLiteral("buyer"), chat->ClsAccInfo.cFullAccName()},
            {QStringLiteral("seller"), chat->SeftAccInfo.cAccNameAndSub()},
            {QStringLiteral("endButtonEnabled"), chat->CloseBtnEnabled()},
        };
        QByteArray snapshot;
        if (chat->ChatWebCls && chat->ChatWebCls->GetChatListData(snapshot)) {
            std::unique_ptr<TMsgCls> question;
            std::unique_ptr<TMsgCls> answer;
            TChatWebCls::GetLastMegCls(snapshot, question, answer, kMaxQ);
            view.insert(QStringLiteral("question"), messageJson(question.get()));
            view.insert(QStringLiteral("answer"), messageJson(answer.get()));
        }
        seen.append(view);
    }
    return seen;
}

int runSandbox(CliContext& context)
{
    const QString usage = QStringLiteral("sandbox show SCENARIO [--until MS]");
    QStringList& args = context.args;
    const QString until = cliTakeOption(args, QStringLiteral("--until"));
    cliExpectArgs(args, 2, usage);
    if (args.first() != QLatin1String("show"))
        throw CliError{QStringLiteral("unknown sandbox action '%1'; usage: %2").arg(args.first(), usage), 2};

    SandboxScenario scenario;
    QString error;
    if (!SandboxScenario::load(args.at(1), scenario, error))
        throw CliError{error, 1};
    qint64 limit = 24LL * 3600 * 1000;
    if (!until.isEmpty()) {
        bool ok = false;
        limit = until.toLongLong(&ok);
        if (!ok || limit < 0)
            throw CliError{QStringLiteral("--until needs milliseconds, not '%1'").arg(until), 2};
    }

    // Simulated time: the whole scenario runs at once, and the transcript
    // times read as the scenario's own.
    auto clock = std::make_shared<ManualClock>();
    installClock(clock);
    auto sandbox = SandboxWorkbench::create(scenario, clock);
    TFunCommCls::setWindowSystem(sandbox);
    sandbox->runToEnd(limit);

    QJsonObject shown = sandbox->describe();
    shown.insert(QStringLiteral("robotView"), robotView());
    TFunCommCls::setWindowSystem(nullptr);
    installClock(nullptr);
    cliPrintJson(QJsonDocument(shown));
    return 0;
}

CliRegistration registration{
    {QStringLiteral("sandbox"),
     QStringLiteral("sandbox show SCENARIO [--until MS]  run a sandbox scenario without a robot and print "
                    "its windows, transcripts and what the robot reads"),
     &runSandbox}};

} // namespace
