// The window operations, run against the sandbox.
#include "SandboxFixture.h"

#include "chatclient/TChatWin.h"
#include "chatclient/TFunCommCls.h"

#include <vector>

using Seam = SandboxTest;

// Builds a small tree under one top-level window and searches it by class, then by class and text.
// Handle 0 serves two ends: as a parent it makes a top-level window, and as a result it means that
// nothing matched.
TEST_F(Seam, FindByClassSearchesDepthFirstAndMatchesExactly)
{
    SandboxWorkbench& sb = start(oneSeller());
    // top
    //   a: Box "x"
    //     a1: Box "want"      <- depth-first, found before b
    //   b: Box "want"
    //   c: box "want"         (class differs in case)
    const auto top = sb.addWindow(0, QStringLiteral("Top"), QString());
    const auto a = sb.addWindow(top, QStringLiteral("Box"), QStringLiteral("x"));
    const auto a1 = sb.addWindow(a, QStringLiteral("Box"), QStringLiteral("want"));
    sb.addWindow(top, QStringLiteral("Box"), QStringLiteral("want"));
    const auto c = sb.addWindow(top, QStringLiteral("box"), QStringLiteral("want"));
    const auto leaf = sb.addWindow(0, QStringLiteral("Leaf"), QString());

    EXPECT_EQ(TFunCommCls::FindByClass(top, QStringLiteral("Box")), a);
    EXPECT_EQ(TFunCommCls::FindByClass(top, QStringLiteral("box")), c);
    EXPECT_EQ(TFunCommCls::FindByClassAndName(top, QStringLiteral("Box"), QStringLiteral("want")), a1)
        << "a window with the class but another text is passed over for its descendant";
    // The text is compared with its case, just as the class is: "WANT" finds neither of the two
    // Box windows named "want".
    EXPECT_EQ(TFunCommCls::FindByClassAndName(top, QStringLiteral("Box"), QStringLiteral("WANT")), 0u);
    EXPECT_EQ(TFunCommCls::FindByClass(leaf, QStringLiteral("Box")), 0u) << "no children";
    EXPECT_EQ(TFunCommCls::FindByClass(top, QStringLiteral("Top")), 0u)
        << "the window itself is not searched";
}

TEST_F(Seam, GetTextOnAHungWindowReportsTheLengthAndLeavesTheBuffer)
{
    SandboxWorkbench& sb = start(oneSeller());
    const auto window = sb.addWindow(0, QStringLiteral("Box"), QStringLiteral("hello"));
    char16_t buffer[16] = {};
    // The result is the size of the buffer, 16, not the five units of "hello". The hung window
    // below gives the same 16, so a caller can't tell a time-out from a success by it and has to
    // look at the buffer.
    EXPECT_EQ(TFunCommCls::GetText(window, buffer, 16), 16);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("hello"));

    sb.setHung(window, true);
    char16_t cleared[16] = {};
    // Taken right before the call, so that the difference holds the wait of this one GetText and
    // nothing of the set-up.
    const qint64 before = sb.elapsedMs();
    EXPECT_EQ(TFunCommCls::GetText(window, cleared, 16), 16);
    EXPECT_EQ(sb.elapsedMs() - before, 2000) << "the caller waited out the time-out";
    EXPECT_EQ(cleared[0], u'\0');
    EXPECT_EQ(TFunCommCls::GetTextStr(window), QString());
    // GetText and GetTextStr each ran into the hung window, which makes two. The lower bound
    // leaves room for a call that sends more than one message.
    EXPECT_GE(sb.timedOutSends(), 2);

    // A short buffer holds MaxL - 1 units and the terminating zero.
    sb.setHung(window, false);
    // Filled with x instead of zeros, so the zero that ends the string must come from the call
    // itself: of 4 units, 3 take "hel" and the last the terminator.
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    TFunCommCls::GetText(window, small, 4);
    EXPECT_EQ(QString::fromUtf16(small), QStringLiteral("hel"));
}

TEST_F(Seam, ATextCutInsideACharacterLosesTheWholeCharacter)
{
    SandboxWorkbench& sb = start(oneSeller());
    // "ab" and a character outside the basic plane (two UTF-16 units).
    const auto window = sb.addWindow(0, QStringLiteral("Box"), QStringLiteral("ab\U0001F600"));
    // A buffer of MaxL units holds MaxL - 1 of them and the terminating zero.
    EXPECT_EQ(TFunCommCls::GetTextStr(window, 4), QStringLiteral("ab")) << "no lone half is handed on";
    // The text has 4 units: a, b and the two halves of the last character. MaxL 5 leaves room for
    // all 4. MaxL 4 leaves 3 and would cut between the halves, so the first half goes too. MaxL 3
    // leaves 2, which is "ab" without any cut inside a character.
    EXPECT_EQ(TFunCommCls::GetTextStr(window, 5), QStringLiteral("ab\U0001F600"));
    EXPECT_EQ(TFunCommCls::GetTextStr(window, 3), QStringLiteral("ab"));
}

TEST_F(Seam, AChatWindowWhoseHandleWentToAnotherThreadsWindowIsGone)
{
    SandboxWorkbench& sb = start(oneSeller());
    // Lets a new window take the handle of a destroyed one, which the comparison of second with
    // first relies on.
    sb.setReuseHandles(true);
    const auto first = sb.addWindow(0, QStringLiteral("StandardFrame"), QStringLiteral("tom - shop"), 7);
    // Made while the first window still exists; the object has to keep more than the handle to
    // tell this window from its successor.
    TChatWin chat(first, TChatWin::kChatTypeWorkbench);
    EXPECT_TRUE(chat.ExistChatWin());

    sb.destroyWindow(first);
    EXPECT_FALSE(chat.ExistChatWin());
    // The desktop hands the freed handle to a window of another program.
    const auto second = sb.addWindow(0, QStringLiteral("Notepad"), QStringLiteral("notes"), 9);
    // Without equal handles the rest would prove nothing, since a different handle would make the
    // old one fail for the plain reason that it is closed.
    ASSERT_EQ(second, first);
    // Asked by handle alone, a window is there. This is why ExistChatWin can't rest on WinIsClose.
    EXPECT_FALSE(TFunCommCls::WinIsClose(first));
    EXPECT_FALSE(chat.ExistChatWin()) << "the worker must not go on typing into another program's window";
}

TEST_F(Seam, SetTextIMEPostsOneMessagePerCodeUnit)
{
    SandboxWorkbench& sb = start(R"({"qq": ["friend"]})");
    const auto qq = TFunCommCls::GetTopWindows(QStringLiteral("TXGuiFoundation")).front();
    ASSERT_EQ(TFunCommCls::GetTextStr(qq), QStringLiteral("friend"));

    // Three characters but 4 units, 1 + 2 + 1, so posting one message per character would show up
    // in the count.
    const QString text = QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("中");
    ASSERT_EQ(text.size(), 4);
    EXPECT_TRUE(TFunCommCls::SetTextIME(qq, text));
    const std::vector<char16_t> units = sb.imeUnits(qq);
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units[0], u'a');
    // The high half must be posted before the low one, or the two would not join into the same
    // character again in the input.
    EXPECT_TRUE(QChar::isHighSurrogate(units[1]));
    EXPECT_TRUE(QChar::isLowSurrogate(units[2]));
    EXPECT_EQ(units[3], u'中');
    EXPECT_EQ(sb.qqInput(qq), text);

    // Select all and delete, with the pauses of the key sequence.
    const qint64 before = sb.elapsedMs();
    EXPECT_TRUE(TFunCommCls::ClsTextIME(qq));
    EXPECT_EQ(sb.elapsedMs() - before, 400);
    EXPECT_EQ(sb.qqInput(qq), QString());
    EXPECT_EQ(sb.focusWindow(), qq);
    // A Ctrl left down would turn the keys that follow into shortcuts.
    EXPECT_FALSE(sb.controlDown()) << "Ctrl is released again";
}

TEST_F(Seam, PostedKeysAndWindowState)
{
    SandboxWorkbench& sb = start(R"({"sellers": [{"account": "shop"}],
        "buyers": [{"account": "tom", "seller": "shop", "messages": ["hi"]}]})");
    // Lets the sandbox work off what the scenario has queued before the chat window is looked up.
    sb.runPending();
    const auto chat = sb.chatWindowOf(QStringLiteral("shop"));
    ASSERT_NE(chat, 0u);

    EXPECT_FALSE(TFunCommCls::WinIsMin(chat));
    EXPECT_TRUE(TFunCommCls::WinMiniMize(chat));
    EXPECT_TRUE(TFunCommCls::WinIsMin(chat));
    EXPECT_TRUE(TFunCommCls::WinRestore(chat));
    EXPECT_FALSE(TFunCommCls::WinIsMin(chat));
    EXPECT_TRUE(TFunCommCls::WinIsActive(chat)) << "a restored window comes to the front";

    const auto main = sb.mainWindowOf(QStringLiteral("shop"));
    // Two failed lookups would be equal as well, both being 0, so the next line rules 0 out. A
    // closed window does give 0, as the end of the test shows.
    EXPECT_EQ(TFunCommCls::GetThreadProcessId(chat), TFunCommCls::GetThreadProcessId(main));
    EXPECT_NE(TFunCommCls::GetThreadProcessId(chat), 0u);

    EXPECT_FALSE(TFunCommCls::WinIsClose(chat));
    EXPECT_TRUE(TFunCommCls::WinClose(chat));
    EXPECT_TRUE(TFunCommCls::WinIsClose(chat)) << "the client closed the window";
    EXPECT_FALSE(TFunCommCls::DoEnter(chat)) << "nothing to post to";
    EXPECT_EQ(TFunCommCls::GetThreadProcessId(chat), 0u);
}

TEST_F(Seam, GetIEFromHWNDOnlyForBrowserControlsWithDocuments)
{
    SandboxWorkbench& sb = start(R"({"sellers": [{"account": "shop"}],
        "buyers": [{"account": "tom", "seller": "shop", "messages": ["hi"]}]})");
    sb.runPending();
    const auto parts = sb.chatParts(QStringLiteral("shop"));

    std::shared_ptr<winsys::IBrowser> ie;
    EXPECT_EQ(TFunCommCls::GetIEFromHWND(parts.transcript, ie), 0);
    ASSERT_TRUE(ie);
    // The document is held by a pointer of its own, so it outlives the later changes to ie and can
    // still be asked after the frame is closed.
    auto document = ie->document();
    ASSERT_TRUE(document);
    std::u16string url;
    ASSERT_TRUE(document->location(url));
    EXPECT_EQ(url, u"alires:///MsgHistory/MsgHistory.htm");

    // ie still holds the transcript's browser here, so finding it empty afterwards shows that a
    // failed call clears its output argument.
    EXPECT_NE(TFunCommCls::GetIEFromHWND(parts.edit, ie), 0);
    EXPECT_FALSE(ie) << "no browser object for a window that is no browser control";

    // Cuts off the document but leaves the window in place, a failure with its own code, -3.
    sb.setDocumentReachable(parts.info, false);
    EXPECT_EQ(TFunCommCls::GetIEFromHWND(parts.info, ie), -3);
    EXPECT_FALSE(ie);

    // A document kept from earlier fails its reads once the window is gone.
    TFunCommCls::WinClose(parts.frame);
    std::u16string html;
    EXPECT_FALSE(document->bodyOuterHtml(html));
}

TEST_F(Seam, WithoutBackendNothingExists)
{
    // No sandbox is started here. Each call must cope with the null window system by itself: an
    // empty list, "closed", false, or -1, which keeps this case apart from the -3 of an
    // unreachable document.
    TFunCommCls::setWindowSystem(nullptr);
    EXPECT_TRUE(TFunCommCls::GetTopWindows(QString()).empty());
    EXPECT_TRUE(TFunCommCls::WinIsClose(0x1234));
    EXPECT_FALSE(TFunCommCls::DoEnter(0x1234));
    std::shared_ptr<winsys::IBrowser> ie;
    EXPECT_EQ(TFunCommCls::GetIEFromHWND(0x1234, ie), -1);
}
