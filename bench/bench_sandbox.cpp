// How much of an end-to-end run on the sandbox is the sandbox itself: for
// transcripts of growing length, the time the sandbox takes to serve one
// transcript snapshot (markup generation through the window-system seam)
// beside the time the robot's side of a cycle takes (re-scan of the chat
// window, snapshot, parse). Prints both and their ratio, measured in one run.
#include "base/Clock.h"
#include "chatclient/TChatWebCls.h"
#include "chatclient/TChatWin.h"
#include "chatclient/TFunCommCls.h"
#include "chatclient/sandbox/SandboxWorkbench.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// Mean microseconds per call, repeating for at least 300 ms.
double measure(const std::function<void()>& call)
{
    using clock = std::chrono::steady_clock;
    call(); // warm-up
    int runs = 0;
    const auto start = clock::now();
    auto now = start;
    do {
        call();
        ++runs;
        now = clock::now();
    } while (now - start < std::chrono::milliseconds(300));
    return std::chrono::duration<double, std::micro>(now - start).count() / runs;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    auto clock = std::make_shared<ManualClock>();
    installClock(clock);

    std::printf("%10s %16s %16s %12s\n", "messages", "sandbox us", "robot cycle us", "sandbox/robot");
    for (const int count : {10, 100, 1000}) {
        SandboxScenario scenario;
        QString error;
        SandboxScenario::fromJson(R"({"sellers": [{"account": "shop"}]})", scenario, error);
        auto sandbox = SandboxWorkbench::create(scenario, clock);
        TFunCommCls::setWindowSystem(sandbox);
        for (int i = 0; i < count; ++i) {
            clock->advanceMs(1000);
            sandbox->buyerSays(QStringLiteral("买家"), QStringLiteral("shop"),
                               QStringLiteral("第%1个问题：这款还有货吗？").arg(i));
        }
        TChatWin chat(sandbox->chatWindowOf(QStringLiteral("shop")), TChatWin::kChatTypeWorkbench);
        chat.WinInit();

        const double served = measure([&] { sandbox->transcriptHtml(QStringLiteral("shop")); });
        const double cycle = measure([&] {
            chat.ReWinInit();
            QByteArray snapshot;
            chat.ChatWebCls->GetChatListData(snapshot);
            std::unique_ptr<TMsgCls> question;
            std::unique_ptr<TMsgCls> answer;
            TChatWebCls::GetLastMegCls(snapshot, question, answer, 5);
        });
        std::printf("%10d %16.1f %16.1f %12.3f\n", count, served, cycle, served / cycle);
        TFunCommCls::setWindowSystem(nullptr);
    }
    installClock(nullptr);
    return 0;
}
