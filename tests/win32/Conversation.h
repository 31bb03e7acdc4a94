#pragma once

// One scripted conversation, driven over the window seam alone, so the same
// steps run against the sandbox workbench (in the Linux build) and against
// the Windows backend with the fake chat client (under Wine). Every step
// writes down what the program read and wrote and what the client did about
// it; two runs are compared line by line.
//
// The script (UTF-8, one action a line, '#' starts a comment):
//   seller NAME            the seller account logged in
//   buyers A,B,...         the conversations in the order they come up
//   ask BUYER TEXT         the buyer writes to the seller
//   answer TEXT            the program reads the chat window shown and answers
//   end                    the program ends the conversation shown
//   open BUYER             the program opens a chat through the send-to-user dialog
//   hang                   the client does not answer the next transcript read in time
//   elsewhere              the transcript view shows another page at the next read
//
// The program keeps the document of a chat window's transcript view from one
// read to the next, as its chat windows do.

#include "chatclient/IWindowSystem.h"

#include <string>
#include <string_view>
#include <vector>

namespace conversation {

struct Action
{
    enum Kind { kAsk, kAnswer, kEnd, kOpen, kHang, kElsewhere } kind = kAsk;
    std::u16string buyer;
    std::u16string text;
};

struct Script
{
    std::u16string seller;
    std::vector<std::u16string> buyers;
    std::vector<Action> actions;

    // False, with the line and what is wrong in error, for a script that
    // cannot be run.
    static bool parse(std::string_view utf8, Script& script, std::string& error);
};

// What differs between the clients a script runs against.
class ClientSide
{
public:
    virtual ~ClientSide() = default;
    // The buyer writes to the seller.
    virtual void buyerAsks(const std::u16string& buyer, const std::u16string& text) = 0;
    // The trouble (kHang or kElsewhere) happens to the next transcript read,
    // and to that one only.
    virtual void troubleNextRead(Action::Kind trouble) = 0;
    // The transcript view is about to be read for the n-th time (from 0).
    virtual void beforeRead(int n) = 0;
    // Lets what the program just did reach the client, then tells what the
    // client did about it since last asked: "sent TEXT", "shows BUYER" (the
    // chat window went on to the next conversation), "closed" (the chat
    // window went), "opened BUYER" (a chat was opened for the buyer).
    virtual std::vector<std::u16string> settle() = 0;
};

struct TraceLine
{
    int step = 0; // the action's index in the script
    std::u16string kind;
    std::u16string detail;

    bool operator==(const TraceLine&) const = default;
};
using Trace = std::vector<TraceLine>;

// Runs the script; every step's reads and writes go to the trace. Besides
// what was read, a "expect" line after every transcript read names the
// question the buyer shown asked last, for whoever parses the markup.
void run(winsys::IWindowSystem& ws, ClientSide& client, const Script& script, Trace& trace);

// The trace as text: one line a step, "step<TAB>kind<TAB>detail", with
// backslash, tab, line feed and carriage return escaped.
std::string toText(const Trace& trace);
bool fromText(std::string_view text, Trace& trace);

std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

// The address of the chat client's transcript page.
inline constexpr std::u16string_view kTranscriptPage = u"alires:///MsgHistory/MsgHistory.htm";

} // namespace conversation
