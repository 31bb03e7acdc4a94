#pragma once

#include "IEngineObserver.h"
#include "ISellerAlert.h"
#include "WindowWake.h"
#include "base/JoiningThread.h"
#include "chatclient/IWindowSystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class TChatWin;
class TMenuInfo;
class TMsgCls;
class TMyDoMenu;
class tNodeData;

// One conversation worker per open chat window: it reads the window's
// transcript every cycle, notices a new buyer question and acts on it by the
// run mode of the seller account (pause, assist, auto, menu). Everything that
// touches the program's windows, the chat client's documents or the data store
// is handed to the main thread; the parse, the decisions and the waits run here.
class TMyAutowwThr
{
public:
    using HWND = winsys::Handle;

    // Starts the thread at once unless `start` is false (tests then drive the
    // cycle themselves with runInit/runCycle from the main thread).
    TMyAutowwThr(HWND ChatWinH, int ChatType, bool start = true);
    // Joins the thread, keeping main-thread hand-overs flowing while a running
    // worker finishes.
    ~TMyAutowwThr();
    TMyAutowwThr(const TMyAutowwThr&) = delete;
    TMyAutowwThr& operator=(const TMyAutowwThr&) = delete;

    // The thread has ended; never for a worker that was not started.
    bool bOver() const { return FThread && FThread->finished(); }
    HWND ChatWinH() const { return FChatWinH; }
    TChatWin* ChatWin() const { return FChatWin.get(); }

    // The safety poll: how long a worker sleeps at most between two cycles
    // when its window does not change, in milliseconds. Set by tests; 0 (or
    // less) goes back to the settings' iWinPollTime.
    static void setCyclePauseMs(int ms);
    static int cyclePauseMs();

    // With notifications, and the setting at its default or above, the safety
    // polls of all workers together come no more often than one per this many
    // milliseconds: at 200 windows each is read every 2 s, at 1,000 every 10 s.
    static constexpr int kSafetyPollMsPerWindow = 10;
    // The safety poll of a worker woken by notifications, at this many workers.
    static int safetyPollMs(int workers);

    // Look again now, changed or not (the program is ending).
    void wake() { FWake.poke(); }

    // Test hooks: one initialisation and one cycle on the calling thread.
    bool runInit();
    void runCycle();

private:
    // Safety polls in a row without a change after which the window's
    // controls and accounts are read again all the same.
    static constexpr int kPollsPerReinit = 10;

    void Execute();
    // reinit: read the window's controls and accounts afresh first, which is
    // needed only when something about them could have changed.
    void runCycle(bool reinit);
    void DoCycle(bool reinit);
    void DoCycleQQ();
    bool WaitTime(int ms);

    // main-thread steps
    void ChatWinInit();
    void ReChatWinInit();
    void GetChatListData();
    void ReSetActionChatWin();
    void ShowInfoAcc();
    void ShowWin();
    void ShowShortWord();
    void ShowfrmRecList();
    void ShowData(const TMsgCls* advisory, const TMsgCls* answers);
    void FillAnswersMsgListOfKey();

    // mode steps
    void DoRun();
    void DoEditChg();
    void DoAssistChat();
    void DoAutoRun();
    void DoMenu();
    void SetListMsgCls();
    bool isFront() const;
    void reportParsed() const;

    // reply selection
    void GetWordList(const QString& AdvisoryStr);
    void LookUpWordList(const QString& AdvisoryStr); // main thread
    void ShowAdvisoryAnswers(const QString& question);
    void DoAutoAnswers(const QString& question);
    // This conversation was handed over to the seller and follows assist mode.
    bool handedOff() const;
    // A handed-over conversation's cycle: assist mode for the seller, until
    // it has waited for a person longer than the settings allow.
    void DoHandedOff();
    // The buyer has waited so long for a person, with nobody writing to
    // them; `question` is what they are waiting about.
    bool handOffWaitedTooLong(int holdMs, QString& question);
    // Tells the buyer a person will reply, keeps the question for the seller
    // and lets the chat window move on to the next waiting buyer.
    void releaseHandOff(const QString& question);
    // Tells the seller: the alert, the history's mark, the observer.
    void alertHandOff();
    // Whether the seller follows this chat window with the prompt window.
    bool followedBySeller() const;
    // A fallback's report: the best entry below the score threshold, if any.
    void explainBelowThreshold(IEngineObserver::AutoAnswer& report);
    // Whether the pair was stored.
    bool SaveSmartDb(const TMsgCls* AdvisoryMsgCls, const TMsgCls* AnswersMsgCls);
    void DoAnswersMenu();

    HWND FChatWinH = 0;
    int FChatType = 0;
    QString FEditStr;
    QString FInKey;
    QByteArray FChatListData;
    std::unique_ptr<TMsgCls> PAnswersMsgCls;
    std::unique_ptr<TMsgCls> PAdvisoryMsgCls;
    std::unique_ptr<TMsgCls> FAnswersMsgCls;
    std::unique_ptr<TMsgCls> FAdvisoryMsgCls;
    QStringList FWordList;
    bool FSeftAccChg = false;
    bool FClsAccChg = false;
    bool FWinActionChg = false;
    bool FGetChatListDataSucc = false;
    bool FChatListReadAhead = false; // this cycle's snapshot was read with the controls
    std::unique_ptr<TChatWin> FChatWin;
    QString FAdvisoryStr;
    QString FAnswersStr;
    std::unique_ptr<tNodeData> FNodeData;
    QString FLastLearnedAnswer;     // the answer this worker learned last
    int FFallbacksInRow = 0;        // fallbacks in a row to this buyer (kept by fallbackTally in a run)
    QString FHandedOffBuyer;        // the buyer handed over to the seller, until the conversation ends
    QString FHandOffText;           // what was sent when handing over (never learned as an answer)
    ISellerAlert::HandOff FHandOff; // the hand-off in progress, as the seller is told it
    bool FHandOffAlertDue = false;  // told once the pair is in the history
    qint64 FHandOffSinceMs = 0;     // steady clock of the last sign of life in that conversation
    QString FHandOffSeen;           // ids of the last question and answer seen there
    std::unique_ptr<TMenuInfo> FMenuInfo;
    std::unique_ptr<TMyDoMenu> FMyDoMenu;
    QString FLastClsFullName; // the last buyer the cycle has seen
    qint64 FQuestionSeenMs = 0;

    WindowWake FWake;                 // the window's changes, counted
    JoiningThread::UniquePtr FThread; // last: joined before the members it uses go
};
