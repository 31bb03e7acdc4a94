// verbando: the robot. With --sandbox it runs against the sandbox workbench
// loaded with a scenario, prints the dialogue as it happens and a summary at
// the end. Without a display (or with --headless) the windows that follow the
// conversation are headless ones that print what they would show.
#include "DemoShop.h"

#include "accounts/tAccProfileList.h"
#include "app/RunServices.h"
#include "app/TGetSysSetThr.h"
#include "base/AppPaths.h"
#include "base/MainThread.h"
#include "base/MessageBoxes.h"
#include "base/SingleInstance.h"
#include "chatclient/TChatWin.h"
#include "chatclient/sandbox/SandboxScenario.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#include "engine/IEngineObserver.h"
#include "engine/tMySearchWinThr.h"
#include "matching/TMyDict.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

std::mutex g_printMutex;

void printLine(const QString& line)
{
    std::lock_guard lock(g_printMutex);
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Prints what the workers do and keeps the figures of the summary.
class PrintingObserver : public IEngineObserver
{
public:
    void onAutoAnswer(const AutoAnswer& a) override
    {
        QString why;
        switch (a.kind) {
        case AnswerKind::ExactMatch:
            why = QStringLiteral("exact match");
            break;
        case AnswerKind::KeywordMatch:
            why = QStringLiteral("keyword match, score %1, match degree %2%").arg(a.score).arg(a.matchDegree);
            break;
        case AnswerKind::Fallback:
            why = a.matchDegree > 0 || a.score > 0
                      ? QStringLiteral("fallback (best score %1, match degree %2% too weak)")
                            .arg(a.score)
                            .arg(a.matchDegree)
                      : QStringLiteral("fallback (no stored answer)");
            break;
        case AnswerKind::Menu:
            why = QStringLiteral("reply menu");
            break;
        }
        printLine(QStringLiteral("[auto] %1 -> %2: %3").arg(a.buyer, a.seller, a.question));
        printLine(QStringLiteral("       sent%1: %2")
                      .arg(a.sent ? QString() : QStringLiteral(" FAILED"), a.sentText));
        printLine(QStringLiteral("       why: %1").arg(why));
        std::lock_guard lock(m_mutex);
        ++m_answers;
        if (a.kind == AnswerKind::Fallback)
            ++m_fallbacks;
    }
    void onCandidates(const QString& buyer, const QString& question, int count) override
    {
        printLine(QStringLiteral("[assist] %1: %2 (%3 keywords, candidates in the prompt window)")
                      .arg(buyer, question)
                      .arg(count));
    }
    void onLearned(const QString& question, const QString& answer) override
    {
        printLine(QStringLiteral("[learn] %1 => %2").arg(question, answer));
        std::lock_guard lock(m_mutex);
        ++m_learned;
    }
    void onConversationEnded(const QString& buyer) override
    {
        printLine(QStringLiteral("[end] conversation with %1 ended").arg(buyer));
    }

    int answers() const
    {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }
    int fallbacks() const
    {
        std::lock_guard lock(m_mutex);
        return m_fallbacks;
    }
    int learned() const
    {
        std::lock_guard lock(m_mutex);
        return m_learned;
    }

private:
    mutable std::mutex m_mutex;
    int m_answers = 0;
    int m_fallbacks = 0;
    int m_learned = 0;
};

struct Options
{
    QString home;
    QString dbUrl;
    QString sandbox;
    bool headless = false;
    int maxSeconds = 120;
    QString firstArgument; // the update-check rule
    bool hasFirstArgument = false;
};

bool parseOptions(const QStringList& args, Options& options, QString& error)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&](QString& target) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("option %1 needs a value").arg(arg);
                return false;
            }
            target = args[++i];
            return true;
        };
        if (arg == QLatin1String("--home")) {
            if (!value(options.home))
                return false;
        } else if (arg == QLatin1String("--db")) {
            if (!value(options.dbUrl))
                return false;
        } else if (arg == QLatin1String("--sandbox")) {
            if (!value(options.sandbox))
                return false;
        } else if (arg == QLatin1String("--max-seconds")) {
            QString text;
            if (!value(text))
                return false;
            options.maxSeconds = text.toInt();
        } else if (arg == QLatin1String("--headless")) {
            options.headless = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        } else if (!options.hasFirstArgument) {
            options.firstArgument = arg;
            options.hasFirstArgument = true;
        }
    }
    return true;
}

// Reaction times from the sandbox's own record: a buyer message to the first
// seller message to that buyer after it, less the fixed pause before Enter.
void printSummary(const SandboxWorkbench& workbench, const PrintingObserver& observer)
{
    const QList<SandboxMessage> messages = workbench.messages();
    int questions = 0;
    int answered = 0;
    std::vector<qint64> reactions;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const SandboxMessage& m = messages[i];
        if (m.fromSeller)
            continue;
        ++questions;
        for (qsizetype j = i + 1; j < messages.size(); ++j) {
            const SandboxMessage& r = messages[j];
            if (r.buyer != m.buyer || r.seller != m.seller)
                continue;
            if (!r.fromSeller)
                break; // the buyer wrote again first: answered together with the next one
            ++answered;
            reactions.push_back(r.atMs - m.atMs);
            break;
        }
    }
    double mean = 0;
    qint64 worst = 0;
    for (qint64 r : reactions) {
        mean += static_cast<double>(r);
        worst = std::max(worst, r);
    }
    if (!reactions.empty())
        mean /= static_cast<double>(reactions.size());
    printLine(QString());
    printLine(QStringLiteral("== summary =="));
    printLine(QStringLiteral("buyer messages:      %1").arg(questions));
    printLine(QStringLiteral("answered:            %1").arg(answered));
    printLine(QStringLiteral("automatic answers:   %1 (fallbacks %2)")
                  .arg(observer.answers())
                  .arg(observer.fallbacks()));
    printLine(QStringLiteral("learned pairs:       %1").arg(observer.learned()));
    printLine(QStringLiteral("reaction, mean:      %1 ms (includes the %2 ms pause before Enter)")
                  .arg(mean, 0, 'f', 0)
                  .arg(TChatWin::kBeforeSendMs));
    printLine(QStringLiteral("reaction, worst:     %1 ms").arg(worst));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Verbando"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VERBANDO_VERSION));
    installMessageHandler(std::make_shared<ConsoleMessageHandler>());

    Options options;
    QString error;
    if (!parseOptions(app.arguments(), options, error)) {
        std::fprintf(stderr,
                     "verbando: %s\nusage: verbando [--home DIR] [--db URL] [--sandbox SCENARIO] "
                     "[--headless] [--max-seconds N] [1]\n",
                     error.toUtf8().constData());
        return 2;
    }
    if (options.sandbox.isEmpty()) {
        std::fprintf(stderr, "verbando: the desktop windows are not part of this build; run it against the "
                             "sandbox workbench: verbando --sandbox SCENARIO\n");
        return 2;
    }

    const QString home = resolveHomeFolder(options.home);
    if (!ensureHomeFolders(home)) {
        std::fprintf(stderr, "verbando: cannot create the home folder %s\n", home.toUtf8().constData());
        return 1;
    }
    setSoftPath(home);

    // One running copy per executable path.
    const std::unique_ptr<QLockFile> instanceLock = SingleInstance::acquire(GetExeFilePath());
    if (!instanceLock) {
        ShowMeg(1, QStringLiteral("程序已经运行中，不能重复运行！"));
        return 1;
    }

    SandboxScenario scenario;
    if (!SandboxScenario::load(options.sandbox, scenario, error)) {
        std::fprintf(stderr, "verbando: %s\n", error.toUtf8().constData());
        return 1;
    }
    QJsonObject shop;
    {
        QFile file(options.sandbox);
        if (file.open(QIODevice::ReadOnly))
            shop = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("shop")).toObject();
    }

    RunServices services(home);
    QString storeError;
    if (!services.openStore(options.dbUrl, &storeError)) {
        std::fprintf(stderr, "verbando: cannot open the database: %s\n", storeError.toUtf8().constData());
        ShowMeg(1, QStringLiteral("连接数据库失败！"));
        return 1;
    }
    MyComm->bIsFixUpdate = fixUpdateFromArgument(options.hasFirstArgument ? &options.firstArgument : nullptr);

    auto workbench = SandboxWorkbench::create(scenario);
    services.installWindowSystem(workbench);
    auto observer = std::make_shared<PrintingObserver>();
    services.installObserver(observer);

    printLine(QStringLiteral("Verbando %1 — home %2").arg(QStringLiteral(VERBANDO_VERSION), home));
    {
        TGetSysSetThr::Hooks hooks;
        hooks.status = [](const QString& text) { printLine(QStringLiteral("[start] ") + text); };
        hooks.createWindows = [&services] { services.installHeadlessWindows(printLine); };
        hooks.netLoadSetData = {};
        // The demo shop goes into the store before the settings are read.
        if (!shop.isEmpty()) {
            // Learned questions are keyed with the dictionary's words.
            services.loadDictionary();
            const DemoShopReport report =
                seedDemoShop(services.store(), shop, QFileInfo(options.sandbox).absolutePath());
            printLine(QStringLiteral(
                          "[shop] %1 pairs added, %2 already known, %3 accounts, %4 settings, %5 menu files")
                          .arg(report.pairsAdded)
                          .arg(report.pairsKnown)
                          .arg(report.accounts)
                          .arg(report.settings)
                          .arg(report.menuFiles));
        }
        TGetSysSetThr::setPauses(10000, 0);
        auto init = std::make_unique<TGetSysSetThr>(services.connection(), services.store(), hooks);

        // Wait for loading, at most 15 seconds, running its main-thread steps.
        QElapsedTimer waited;
        waited.start();
        processEventsUntil([&] { return MyComm->bIsLoadOver.load() || waited.elapsed() > 15000; }, 200);
        if (MyComm->bIsExit) {
            init.reset();
            return 0;
        }
        printLine(QStringLiteral("[start] %1 served accounts, dictionary %2")
                      .arg(services.profiles().Count())
                      .arg(services.dictionary().DictLen() > 0 ? QStringLiteral("loaded")
                                                               : QStringLiteral("missing or unusable")));

        // Run until the scenario is over: nothing scripted left and no new
        // message for a while, or the time limit.
        auto watcher = std::make_unique<tMySearchWinThr>();
        QElapsedTimer running;
        running.start();
        qsizetype lastCount = -1;
        qint64 quietSince = 0;
        processEventsUntil(
            [&] {
                const qsizetype count = workbench->messages().size();
                if (count != lastCount) {
                    lastCount = count;
                    quietSince = running.elapsed();
                }
                const bool quiet = running.elapsed() - quietSince > 3000;
                return (quiet && !workbench->hasPendingEvents()) ||
                       running.elapsed() > options.maxSeconds * 1000LL;
            },
            20);

        MyComm->bIsExit = true;
        watcher.reset(); // joins the watcher and every worker
        init.reset();
    }
    printSummary(*workbench, *observer);
    return 0;
}
