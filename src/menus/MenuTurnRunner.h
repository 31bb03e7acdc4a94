#pragma once

#include "TMyDoMenu.h"

#include <QString>

class IGuestbookSink;

// What one menu turn needs from the conversation around it.
struct MenuTurnRequest
{
    QString advisory;         // the buyer's newest message
    QString lastAnswers;      // the robot's last message; empty when new or expired
    QString buyerAccName;     // buyer's main account name
    QString buyerNameAndSub;  // buyer with sub-account, for the guestbook
    QString sellerNameAndSub; // seller with sub-account, for the guestbook
};

struct MenuTurnResult
{
    int outcome = TMyDoMenu::Ordinary;      // outcome of DoMenu itself
    int finalOutcome = TMyDoMenu::Ordinary; // after the extra steps
    QString answer;                         // empty: send nothing
    bool guestbookTaken = false;            // a guestbook message was handed to the sink
    bool guestbookSaved = false;            // ... and the sink stored it
};

// Runs one turn of a menu conversation the way a caller of TMyDoMenu must:
// DoMenu, GetTid for outcome 3 or the recharge for outcome 4, FillAnswersRet,
// and the guestbook record for outcome 1. The plug-in and store steps go
// through `mainThread`; sending the answer stays with the caller. A conversation
// worker passes its hand-over:
//   MenuTurnRunner runner(doMenu, [](const std::function<void()>& step) { runOnMainThread(step); }, &sink);
// A step the hand-over drops (the program is closing) leaves the turn failed,
// never half-done.
class MenuTurnRunner
{
public:
    MenuTurnRunner(TMyDoMenu& menu, MainThreadCall mainThread = {}, IGuestbookSink* guestbook = nullptr);

    MenuTurnResult run(const MenuTurnRequest& request);

private:
    TMyDoMenu& m_menu;
    MainThreadCall m_mainThread;
    IGuestbookSink* m_guestbook;
};
