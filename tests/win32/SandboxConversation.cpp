// The sandbox half of the differential test, built in the Linux build.
//
//   win32_sandbox_conversation run SCRIPT OUTDIR
//       runs the conversation script against the sandbox workbench; writes
//       OUTDIR/sandbox.trace and the transcript pages the sandbox showed at
//       each read (OUTDIR/pages), for the fake chat client to show the same.
//   win32_sandbox_conversation bench OUTDIR
//       the sandbox's figures for one read of a 1 MB transcript and one answer
//       written and sent (OUTDIR/sandbox-figures.txt), and that transcript as
//       the page the fake chat client shows for the same steps under Wine.
//   win32_sandbox_conversation compare SANDBOX_TRACE WINDOWS_TRACE
//       compares the two runs step by step, and finds the newest question in
//       every transcript read with the program's own parser: each must be the
//       question the script asked last, on both sides.

#include "ClientDriver.h"
#include "Conversation.h"

#include "base/Clock.h"
#include "chatclient/TChatTranscript.h"
#include "chatclient/TMsgCls.h"
#include "chatclient/sandbox/SandboxWorkbench.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>

namespace {

QString qs(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string u16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

bool readFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

// True only when all bytes were taken and flushed, so a short write is reported as a failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

// Plays the client's part for conversation::run on the sandbox. It remembers the message count,
// dialog count, chat window and shown buyer from the last look, and settle() turns the changes
// since then into the same event texts the Windows side builds from the fake client's log. The
// texts must stay identical on both sides, because compare() matches them literally.
class SandboxSide final : public conversation::ClientSide
{
public:
    SandboxSide(SandboxWorkbench& sandbox, const QString& seller, const QString& pages)
        : m_sandbox(sandbox), m_seller(seller), m_pages(pages)
    {
    }

    void buyerAsks(const std::u16string& buyer, const std::u16string& text) override
    {
        m_sandbox.buyerSays(qs(buyer), m_seller, qs(text));
        m_sandbox.runPending();
        // Takes the window and buyer as they are after the question as the new starting point, so
        // a chat that the question itself opened or switched is not reported by the next settle()
        // as an event.
        m_chat = m_sandbox.chatWindowOf(m_seller);
        m_shown = m_sandbox.shownBuyer(m_seller);
    }

    void troubleNextRead(conversation::Action::Kind trouble) override
    {
        // A hang is played as a document that cannot be reached, so nothing really waits here; the
        // other trouble shows as a foreign address. Both must leave the same trace as the fake
        // client's held call and changed address.
        const winsys::Handle view = m_sandbox.chatParts(m_seller).transcript;
        if (trouble == conversation::Action::kHang)
            m_sandbox.setDocumentReachable(view, false);
        else
            m_sandbox.setBrowserUrl(view, QStringLiteral("about:blank"));
        // Counted down in beforeRead(): the first call after this leaves 1 and the trouble stands
        // for that read, the second reaches 0 and repairs the view.
        m_trouble = 2;
    }

    void beforeRead(int n) override
    {
        if (m_trouble > 0 && --m_trouble == 0) {
            const winsys::Handle view = m_sandbox.chatParts(m_seller).transcript;
            // Both settings are restored whichever one was changed, so the kind of trouble need
            // not be remembered.
            m_sandbox.setDocumentReachable(view, true);
            m_sandbox.setBrowserUrl(view, qs(std::u16string(conversation::kTranscriptPage)));
        }
        // What the transcript view shows now is the page the fake client
        // shows for this read.
        m_ok = writeFile(m_pages + QStringLiteral("/page-%1.html").arg(n),
                         m_sandbox.transcriptHtml(m_seller).toUtf8()) &&
               m_ok;
    }

    std::vector<std::u16string> settle() override
    {
        // Time moves on before anything is looked at, so that effects due within this span are
        // reported in this step and not in the next.
        m_sandbox.advanceBy(2000);
        std::vector<std::u16string> events;
        const QList<SandboxMessage> messages = m_sandbox.messages();
        // Starts where the previous call stopped. Buyers' messages are passed over, since they
        // come from the script and are not a result of the program's actions.
        for (qsizetype i = m_messages; i < messages.size(); ++i) {
            if (messages[i].fromSeller)
                events.push_back(u"sent " + u16(messages[i].text));
        }
        m_messages = messages.size();
        const winsys::Handle chat = m_sandbox.chatWindowOf(m_seller);
        const QString shown = m_sandbox.shownBuyer(m_seller);
        // Closing is a window that was there and is gone. A change of buyer counts only within the
        // same window; when the handle itself changed, neither event is reported here and the new
        // window becomes the starting point for the next call.
        if (m_chat != 0 && chat == 0)
            events.push_back(u"closed");
        else if (m_chat != 0 && chat == m_chat && shown != m_shown && !shown.isEmpty())
            events.push_back(u"shows " + u16(shown));
        const QStringList dialogs = m_sandbox.dialogLog();
        for (qsizetype i = m_dialogs; i < dialogs.size(); ++i) {
            // The prefix is five characters long, so "chat 买家甲" is reported as "opened 买家甲". Other
            // dialogs are left out of the trace.
            if (dialogs[i].startsWith(QStringLiteral("chat ")))
                events.push_back(u"opened " + u16(dialogs[i].mid(5)));
        }
        m_dialogs = dialogs.size();
        m_chat = chat;
        m_shown = shown;
        return events;
    }

    bool pagesWritten() const { return m_ok; }

private:
    // Held by reference, so the sandbox must outlive this object; runScript() creates it first.
    SandboxWorkbench& m_sandbox;
    QString m_seller;
    QString m_pages;
    // beforeRead() has no way to return a failure, so runScript() asks for this once the run is
    // over.
    bool m_ok = true;
    // How many messages and dialog entries have been looked at already. These are positions in the
    // sandbox's lists, so they hold only as long as those lists grow at the end.
    qsizetype m_messages = 0;
    qsizetype m_dialogs = 0;
    winsys::Handle m_chat = 0;
    QString m_shown;
    int m_trouble = 0; // reads until the trouble is over, counting the troubled one
};

// Runs the script and writes what the Windows half needs. It returns 2 when something cannot be
// read, parsed or written and 0 otherwise; whether the conversation went as it should is left to
// compare().
int runScript(const QString& scriptPath, const QString& out)
{
    QByteArray scriptText;
    if (!readFile(scriptPath, scriptText)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(scriptPath));
        return 2;
    }
    conversation::Script script;
    std::string error;
    if (!conversation::Script::parse(scriptText.toStdString(), script, error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(scriptPath), error.c_str());
        return 2;
    }
    const QString pages = out + QStringLiteral("/pages");
    // Pages of an earlier, longer run would otherwise remain beside the new ones and could be
    // shown for reads this run never made.
    QDir(pages).removeRecursively();
    if (!QDir().mkpath(pages)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(pages));
        return 2;
    }

    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2013, 5, 12), QTime(10, 0)));
    // The program's clock and the sandbox's are one object, moved by hand, so the run does not
    // depend on the real time. It is taken out again after the run.
    installClock(clock);
    SandboxScenario scenario;
    ScenarioSeller seller;
    seller.account = qs(script.seller);
    scenario.sellers.append(seller);
    const auto sandbox = SandboxWorkbench::create(scenario, clock);
    SandboxSide side(*sandbox, seller.account, pages);
    conversation::Trace trace;
    conversation::run(*sandbox, side, script, trace);
    installClock(nullptr);

    std::u16string address;
    // The first address line is the one wanted: later ones may hold "(failed)" or "about:blank"
    // from the reads that met trouble. Without an address line the file holds just a line break.
    for (const conversation::TraceLine& line : trace) {
        if (line.kind == u"address") {
            address = line.detail;
            break;
        }
    }
    if (!side.pagesWritten() ||
        !writeFile(pages + QStringLiteral("/address.txt"), qs(address).toUtf8() + '\n') ||
        !writeFile(out + QStringLiteral("/sandbox.trace"),
                   QByteArray::fromStdString(conversation::toText(trace)))) {
        std::fprintf(stderr, "cannot write to %s\n", qPrintable(out));
        return 2;
    }
    return 0;
}

QString shortened(const std::u16string& text)
{
    // Keeps a trace entry on one console line. A text of 1000 units comes out as 80 + 3 + 60 =
    // 143; up to 160 it is shown whole. The comparison itself uses the full text.
    QString value = qs(text);
    value.replace(u'\n', QStringLiteral("⏎"));
    return value.size() > 160 ? value.left(80) + QStringLiteral(" … ") + value.right(60) : value;
}

// The newest question in each transcript read, by the program's parser,
// checked against what the script asked last.
bool questionsFound(const conversation::Trace& trace, const char* side, std::vector<QString>& questions)
{
    bool ok = true;
    // A body is checked only when the line right after it says what was expected; other bodies are
    // skipped. Writing the bound as i + 1 keeps an empty trace from wrapping around.
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
        if (trace[i].kind != u"body" || trace[i + 1].kind != u"expect")
            continue;
        std::unique_ptr<TMsgCls> question;
        std::unique_ptr<TMsgCls> answer;
        TChatTranscript::GetLastMegCls(qs(trace[i].detail).toUtf8(), question, answer, 5);
        const QString found = question ? question->cSendMsg : QStringLiteral("(none)");
        // Stored before the check, so compare() can print what was found even when it is wrong.
        // When the parser finds no question, "(none)" stands in and fails the check like any other
        // wrong text.
        questions.push_back(found);
        if (found != qs(trace[i + 1].detail)) {
            std::fprintf(stderr, "%s, step %d: newest question «%s», the script asked «%s»\n", side,
                         trace[i].step, qPrintable(found), qPrintable(qs(trace[i + 1].detail)));
            ok = false;
        }
    }
    return ok;
}

// Gives the mean time of one step. The warm-up call is not timed but does happen, so a step with
// lasting effects takes place runs + 1 times.
double microseconds(const std::function<void()>& step, int runs)
{
    step(); // warm-up
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        step();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / runs;
}

int bench(const QString& out)
{
    const QString pages = out + QStringLiteral("/pages");
    QDir(pages).removeRecursively();
    if (!QDir().mkpath(pages)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(pages));
        return 2;
    }
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2013, 5, 12), QTime(10, 0)));
    installClock(clock);
    SandboxScenario scenario;
    ScenarioSeller seller;
    seller.account = QStringLiteral("测试卖家");
    scenario.sellers.append(seller);
    const auto sandbox = SandboxWorkbench::create(scenario, clock);
    // A long conversation: questions and answers until the page is 1 MB.
    for (int i = 0; i % 100 != 0 || sandbox->transcriptHtml(seller.account).toUtf8().size() < 1024 * 1024;
         ++i) {
        // The page size is measured only when i is a multiple of 100, because rendering the whole
        // transcript on each turn would be slow. The conversation therefore ends after a round
        // hundred of exchanges, somewhat past 1,048,576 bytes.
        sandbox->buyerSays(QStringLiteral("买家甲"), seller.account,
                           QStringLiteral("第%1个问题：这件衣服有没有大一号的？").arg(i));
        sandbox->sellerSends(seller.account, QStringLiteral("第%1个回答：有的，XL 和 XXL 都有货 😀").arg(i));
        sandbox->advanceBy(1000);
    }
    // Taken before the timed steps, so the answers they send are not in the page the fake client
    // will show.
    const QByteArray page = sandbox->transcriptHtml(seller.account).toUtf8();

    winsys::IWindowSystem& ws = *sandbox;
    const winsys::Handle chat = sandbox->chatWindowOf(seller.account);
    const winsys::Handle view = sandbox->chatParts(seller.account).transcript;
    std::shared_ptr<winsys::IBrowser> browser;
    ws.browserFromWindow(view, browser);
    const auto document = browser ? browser->document() : nullptr;
    if (!document) {
        std::fprintf(stderr, "the sandbox's transcript document cannot be reached\n");
        return 1;
    }
    std::u16string body;
    // Goes from the window to the browser to the document on each run, whereas the next figure
    // reuses one document and times the body read alone.
    const double firstRead = microseconds(
        [&] {
            std::shared_ptr<winsys::IBrowser> fresh;
            ws.browserFromWindow(view, fresh);
            fresh->document()->bodyOuterHtml(body);
        },
        5);
    const double read = microseconds([&] { document->bodyOuterHtml(body); }, 20);
    const drive::ChatControls controls = drive::bind(ws, chat);
    const qsizetype sentBefore = sandbox->messages().size();
    const double answer = microseconds(
        [&] {
            drive::setInput(ws, controls, u"有的，今天发货");
            drive::send(ws, controls);
            sandbox->runPending();
        },
        20);
    installClock(nullptr);
    // The warm-up and the 20 timed runs must each have sent one message, which makes 21; otherwise
    // the answer figure would include steps that sent nothing.
    if (sandbox->messages().size() != sentBefore + 21) {
        std::fprintf(stderr, "the sandbox did not send every answer\n");
        return 1;
    }

    const QString figures = QStringLiteral("page_bytes %1\nfirst_read_us %2\nread_us %3\nanswer_us %4\n")
                                .arg(page.size())
                                .arg(firstRead, 0, 'f', 1)
                                .arg(read, 0, 'f', 1)
                                .arg(answer, 0, 'f', 1);
    // The same folder layout and file names as runScript() writes, with a single page, so the fake
    // client can be given this folder in the same way.
    if (!writeFile(pages + QStringLiteral("/page-0.html"), page) ||
        !writeFile(pages + QStringLiteral("/address.txt"), "alires:///MsgHistory/MsgHistory.htm\n") ||
        !writeFile(out + QStringLiteral("/sandbox-figures.txt"), figures.toUtf8())) {
        std::fprintf(stderr, "cannot write to %s\n", qPrintable(out));
        return 2;
    }
    std::printf("sandbox: %s", qPrintable(figures));
    return 0;
}

// Makes three checks and returns 0 only if all hold: equal traces, the scripted questions found,
// and a run that covered the operations. A failed check does not stop the others, so their output
// is there too. An unreadable trace returns 2, which keeps it apart from a difference, 1.
int compare(const QString& sandboxPath, const QString& windowsPath)
{
    conversation::Trace sandbox;
    conversation::Trace windows;
    QByteArray bytes;
    if (!readFile(sandboxPath, bytes) || !conversation::fromText(bytes.toStdString(), sandbox)) {
        std::fprintf(stderr, "cannot read the trace %s\n", qPrintable(sandboxPath));
        return 2;
    }
    if (!readFile(windowsPath, bytes) || !conversation::fromText(bytes.toStdString(), windows)) {
        std::fprintf(stderr, "cannot read the trace %s\n", qPrintable(windowsPath));
        return 2;
    }
    bool same = true;
    for (size_t i = 0; i < std::max(sandbox.size(), windows.size()); ++i) {
        const bool both = i < sandbox.size() && i < windows.size();
        if (both && sandbox[i] == windows[i]) {
            std::printf("  %2d %-13s %s\n", sandbox[i].step, qPrintable(qs(sandbox[i].kind)),
                        qPrintable(shortened(sandbox[i].detail)));
            continue;
        }
        const auto describe = [](const conversation::Trace& t, size_t k) {
            return k < t.size()
                       ? QStringLiteral("%1 %2 %3").arg(t[k].step).arg(qs(t[k].kind), shortened(t[k].detail))
                       : QStringLiteral("(nothing)");
        };
        std::printf("  DIFFERS at line %zu\n    sandbox: %s\n    Windows: %s\n", i + 1,
                    qPrintable(describe(sandbox, i)), qPrintable(describe(windows, i)));
        same = false;
        // After the first difference the lines may no longer correspond, so the rest would say
        // little.
        break;
    }

    std::vector<QString> fromSandbox;
    std::vector<QString> fromWindows;
    // When the sandbox's questions are wrong, the Windows trace is not parsed at all; its list
    // stays empty and the loop below prints nothing.
    const bool parsed =
        questionsFound(sandbox, "sandbox", fromSandbox) && questionsFound(windows, "Windows", fromWindows);
    for (size_t i = 0; i < fromSandbox.size() && i < fromWindows.size(); ++i)
        std::printf("  read %zu: newest question «%s» (sandbox), «%s» (Windows)\n", i,
                    qPrintable(fromSandbox[i]), qPrintable(fromWindows[i]));

    // A run in which nothing happened compares equal too: every operation
    // must have run and succeeded on the sandbox side.
    std::set<std::u16string> seen;
    for (const conversation::TraceLine& line : sandbox) {
        // The key is the kind and the first word of the detail: "client" with "sent 有的" gives
        // "client sent". A detail without a space, such as "closed", is taken whole because find()
        // then returns npos.
        seen.insert(line.kind + u" " + line.detail.substr(0, line.detail.find(u' ')));
    }
    // questionsFound() also returns true when it had nothing to check, so a trace without any
    // checked read has to be caught here.
    bool complete = !fromSandbox.empty();
    // The two address entries show that both kinds of trouble took effect. Only the sandbox trace
    // is searched; the Windows one is covered because success also requires the traces to be
    // equal. A new operation in the script needs an entry here to be demanded.
    for (const std::u16string_view needed :
         {u"send 1", u"end 1", u"open 0", u"client sent", u"client shows", u"client closed", u"client opened",
          u"input-placed 1", u"address (failed)", u"address about:blank"}) {
        if (!seen.count(std::u16string(needed))) {
            std::fprintf(stderr, "the sandbox run never got to «%s»\n",
                         qPrintable(qs(std::u16string(needed))));
            complete = false;
        }
    }
    // A read that failed or showed another page answered nothing: every
    // answer reached the client once.
    std::set<std::u16string> sent;
    // insert() reports false for a text already in the set. Answers are told apart by their text
    // alone, so a script that sends the same words twice on purpose would fail here.
    for (const conversation::TraceLine& line : sandbox) {
        if (line.kind == u"client" && line.detail.rfind(u"sent ", 0) == 0 &&
            !sent.insert(line.detail).second) {
            std::fprintf(stderr, "answered twice: «%s»\n", qPrintable(qs(line.detail)));
            complete = false;
        }
    }
    std::printf("differential: %zu steps, %s; questions %s; %s\n", sandbox.size(),
                same ? "same" : "DIFFERENT", parsed ? "as scripted" : "NOT as scripted",
                complete ? "every operation ran" : "INCOMPLETE");
    return same && parsed && complete ? 0 : 1;
}

} // namespace

// Each mode needs its exact number of arguments; an unknown mode or a wrong count falls through to
// the usage text and returns 2.
int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QStringLiteral("run") && argc == 4)
        return runScript(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (mode == QStringLiteral("bench") && argc == 3)
        return bench(QString::fromLocal8Bit(argv[2]));
    if (mode == QStringLiteral("compare") && argc == 4)
        return compare(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr, "usage: win32_sandbox_conversation run SCRIPT OUTDIR\n"
                         "       win32_sandbox_conversation bench OUTDIR\n"
                         "       win32_sandbox_conversation compare SANDBOX_TRACE WINDOWS_TRACE\n");
    return 2;
}
