#include "TMyAutowwThr.h"

#include "EngineGlobals.h"
#include "IDialogueHistory.h"
#include "IEngineObserver.h"
#include "IPromptWindow.h"
#include "IShortWordWindow.h"
#include "WorkerReports.h"
#include "base/Log.h"
#include "base/MainThread.h"

#include "accounts/MenuOpenPlatform.h"
#include "accounts/tAccProfile.h"
#include "base/Clock.h"
#include "chatclient/TChatTranscript.h"
#include "chatclient/TChatWebCls.h"
#include "chatclient/TChatWin.h"
#include "chatclient/TFunCommCls.h"
#include "chatclient/TMsgCls.h"
#include "matching/tNodeData.h"
#include "menus/TMenuInfo.h"
#include "menus/TMyDoMenu.h"
#include "records/TMyComm.h"

#include <QCryptographicHash>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

std::atomic<int> g_cyclePauseMs{0}; // 0: the settings' iWinPollTime
std::atomic<int> g_serving{0};      // workers serving a window now

constexpr int kMaxQ = 5;

bool isExiting()
{
    return !MyComm || MyComm->bIsExit.load();
}

QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

} // namespace

void TMyAutowwThr::setCyclePauseMs(int ms)
{
    g_cyclePauseMs = std::max(0, ms);
}

int TMyAutowwThr::cyclePauseMs()
{
    const int set = g_cyclePauseMs.load();
    if (set > 0)
        return set;
    return MyComm ? std::max(1, MyComm->iWinPollTime.load()) : 1000;
}

int TMyAutowwThr::safetyPollMs(int workers)
{
    const int set = cyclePauseMs();
    // A test's pause, or a setting below the default (back towards the old
    // rate), is kept as it is.
    if (g_cyclePauseMs.load() > 0 || set < 1000)
        return set;
    return std::max(set, std::min(60000, workers * kSafetyPollMsPerWindow));
}

TMyAutowwThr::TMyAutowwThr(HWND ChatWinH, int ChatType, bool start)
    : FChatWinH(ChatWinH), FChatType(ChatType), FChatWin(std::make_unique<TChatWin>(ChatWinH, ChatType)),
      FNodeData(std::make_unique<tNodeData>()), FMenuInfo(std::make_unique<TMenuInfo>()),
      FMyDoMenu(std::make_unique<TMyDoMenu>(FMenuInfo.get()))
{
    FMyDoMenu->setPlatform(std::make_shared<MenuOpenPlatform>());
    if (start)
        FThread = JoiningThread::start(
            "worker", [this] { Execute(); }, [this] { FWake.poke(); });
}

TMyAutowwThr::~TMyAutowwThr() = default;

bool TMyAutowwThr::WaitTime(int ms)
{
    return WaitUnlessExiting(ms, std::min(200, cyclePauseMs()));
}

bool TMyAutowwThr::runInit()
{
    if (FChatType == TChatWin::kChatTypeQQ)
        return true;
    runOnMainThread([this] { ChatWinInit(); });
    return FChatWin->InitSucc();
}

void TMyAutowwThr::runCycle()
{
    runCycle(true);
}

void TMyAutowwThr::runCycle(bool reinit)
{
    if (FChatType == TChatWin::kChatTypeQQ)
        DoCycleQQ();
    else
        DoCycle(reinit);
}

void TMyAutowwThr::Execute()
{
    try {
        // Watching starts before the first look: whatever changes after it wakes
        // the cycle that follows.
        FWake.watch(winsys::ChangeFilter{.topLevel = FChatWinH});
        if (runInit()) {
            struct Serving
            {
                Serving() { ++g_serving; }
                ~Serving() { --g_serving; }
            } serving;
            // What the robot types into the input box changes nothing the
            // window's controls and accounts are read from.
            FWake.setQuietWindow(FChatWin->MyEditH);
            bool reinit = false; // the initialisation has just read them
            int pollsWithoutChange = 0;
            while (!isExiting() && FChatWin->ExistChatWin()) {
                // Changes from here on wake the next wait at once, also those
                // that come while this cycle runs.
                const std::uint64_t seen = FWake.changes();
                if (FWake.takeStructural())
                    reinit = true;
                try {
                    runCycle(reinit);
                } catch (...) {
                    // A failing step (a store error, say) costs this cycle only.
                    logCaught("serving the chat window");
                }
                // Without notifications every cycle is a poll at the set rate;
                // notifications alone (a test's switch) wait for a change only.
                int pollMs = cyclePauseMs();
                if (FWake.notified())
                    pollMs = WindowWake::mode().safetyPoll ? safetyPollMs(g_serving.load()) : -1;
                if (FWake.waitForChange(seen, pollMs)) {
                    reinit = false;
                    pollsWithoutChange = 0;
                } else {
                    // The safety poll: without notifications it is every
                    // cycle's, with them it reads the controls again now and
                    // then in case one was missed.
                    reinit = !FWake.notified() || ++pollsWithoutChange >= kPollsPerReinit;
                    if (reinit)
                        pollsWithoutChange = 0;
                }
            }
        }
        // Nobody may keep serving a chat window object that is about to go.
        runOnMainThread([this] {
            TChatWin* mine = FChatWin.get();
            ActiveChatWin.compare_exchange_strong(mine, nullptr);
        });
    } catch (...) {
        logCaught("starting or ending the chat window's service");
    }
}

// --- main-thread steps -------------------------------------------------------

void TMyAutowwThr::ChatWinInit()
{
    FChatWin->WinInit();
}

void TMyAutowwThr::ReChatWinInit()
{
    FChatWin->ReWinInit();
}

void TMyAutowwThr::GetChatListData()
{
    FGetChatListDataSucc = false;
    QByteArray fresh;
    if (!FChatWin->ChatWebCls)
        FChatWin->FillWebClsList();
    if (!FChatWin->ChatWebCls || !FChatWin->ChatWebCls->GetChatListData(fresh))
        return;
    // Same size counts as unchanged: the cheap test first, the digest only
    // when the sizes differ.
    const bool changed =
        FWinActionChg || (fresh.size() != FChatListData.size() && md5(fresh) != md5(FChatListData));
    if (changed) {
        FChatListData = fresh;
        FGetChatListDataSucc = true;
    }
}

void TMyAutowwThr::ReSetActionChatWin()
{
    ActiveChatWin = FChatWin.get();
    ShowInfoAcc();
    ShowWin();
}

void TMyAutowwThr::ShowInfoAcc()
{
    const QString buyer = FChatWin->ClsAccInfo.cAccNameAndSub();
    QString caption = QStringLiteral("快捷语设置");
    if (FChatType == TChatWin::kChatTypeQQ) {
        if (frmRecList) {
            frmRecList->setClsFullAccName(FChatWin->ClsAccInfo.cFullAccName());
            frmRecList->ShowAccInfoQQ();
        }
        if (!buyer.isEmpty())
            caption += QStringLiteral("[QQ客户昵称：") + buyer + u']';
    } else {
        if (frmRecList) {
            frmRecList->setSeftFullAccName(FChatWin->SeftAccInfo.cFullAccName());
            if (frmRecList->clsFullAccName() != FChatWin->ClsAccInfo.cFullAccName()) {
                frmRecList->SaveBuyerInfo();
                frmRecList->setClsFullAccName(FChatWin->ClsAccInfo.cFullAccName());
            }
            frmRecList->setProfile(FChatWin->Profile);
            frmRecList->ShowAccInfoWW();
        }
        const QString seller = FChatWin->SeftAccInfo.cAccNameAndSub();
        QString inner;
        if (!seller.isEmpty())
            inner += QStringLiteral("当前旺旺号：") + seller + u' ';
        if (!buyer.isEmpty())
            inner += QStringLiteral("客户旺旺号：") + buyer;
        if (!inner.isEmpty())
            caption += u'[' + inner + u']';
    }
    if (frmShortWord)
        frmShortWord->setCaption(caption);
    ShowWin();
}

void TMyAutowwThr::ShowWin()
{
    if (FChatType != TChatWin::kChatTypeQQ && FChatWin->iRunType() <= 0)
        return;
    if (frmShortWord && !frmShortWord->isVisible())
        ShowShortWord();
    if (frmRecList && !frmRecList->isVisible())
        ShowfrmRecList();
}

void TMyAutowwThr::ShowShortWord()
{
    if (MyComm->bAutoShortWordShow && frmShortWord && !frmShortWord->isVisible() &&
        !frmShortWord->isForeground())
        frmShortWord->showWindow();
}

void TMyAutowwThr::ShowfrmRecList()
{
    if (MyComm->bAutoRecListShow && frmRecList && !frmRecList->isVisible() && !frmRecList->isForeground())
        frmRecList->showAndFocusKey();
}

void TMyAutowwThr::ShowData(const TMsgCls* advisory, const TMsgCls* answers)
{
    // Only shown: the worker goes on without waiting for the main thread,
    // which shows copies in the order the worker handed them over.
    auto copy = [](const TMsgCls* message) {
        return message ? std::make_shared<const TMsgCls>(*message) : std::shared_ptr<const TMsgCls>();
    };
    postToMainThread([advisory = copy(advisory), answers = copy(answers)] {
        if (frmShowDList)
            frmShowDList->ShowData(advisory.get(), answers.get());
    });
}

void TMyAutowwThr::FillAnswersMsgListOfKey()
{
    if (FEditStr == FAnswersStr || FEditStr.trimmed() == MyComm->cLastSelectString.get())
        return;
    FAnswersStr = FEditStr;
    FAdvisoryStr.clear();
    FChatListData.clear();
    FAdvisoryMsgCls.reset();
    if (frmRecList)
        frmRecList->FillAnswersMsgListOfKey(FEditStr);
    ShowWin();
}

// --- the cycle ---------------------------------------------------------------

void TMyAutowwThr::reportParsed() const
{
    if (engineObserver)
        engineObserver->onTranscriptParsed(FChatWin->ClsAccInfo.cAccNameAndSub());
}

bool TMyAutowwThr::isFront() const
{
    return FChatWin->ChatWinIsActive();
}

bool TMyAutowwThr::followedBySeller() const
{
    // The prompt window stays on the chat window the seller last worked in
    // while the seller's focus is elsewhere (often in the prompt window
    // itself): a new question there must reach it all the same.
    return isFront() || ActiveChatWin.load() == FChatWin.get() ||
           (frmRecList && frmRecList->followsEveryWindow());
}

void TMyAutowwThr::DoCycle(bool reinit)
{
    FChatListReadAhead = false;
    if (reinit) {
        runOnMainThread([this] {
            ReChatWinInit();
            // Auto mode reads the transcript in every cycle: in the same
            // hand-over, one fewer wait for the main thread per answer.
            if (FChatWin->Profile && FChatWin->iRunType() == 2 && !handedOff()) {
                FWinActionChg = true;
                GetChatListData();
                FChatListReadAhead = true;
            }
        });
    }

    const QString buyer = FChatWin->ClsAccInfo.cFullAccName();
    if (!buyer.isEmpty() && buyer != FLastClsFullName) {
        FLastClsFullName = buyer;
        FClsAccChg = true;
        // Another buyer: a new conversation, counted and handed over afresh.
        FFallbacksInRow = 0;
        FHandedOffBuyer.clear();
    }
    if (!FChatWin->Profile)
        return;

    if (isFront() && ActiveChatWin.load() != FChatWin.get()) {
        // The seller has just switched to this window: start its conversation afresh.
        FInKey.clear();
        FEditStr.clear();
        runOnMainThread([this] { ReSetActionChatWin(); });
        FChatListData.clear();
        FChatListReadAhead = false; // read afresh below
        FWinActionChg = true;
        FSeftAccChg = true;
        FAnswersMsgCls.reset();
        FAdvisoryMsgCls.reset();
    }

    if (FChatWin->CloseBtnEnabled()) {
        switch (FChatWin->iRunType()) {
        case 1:
            if (followedBySeller())
                DoRun();
            break;
        case 2:
            if (!handedOff())
                DoAutoRun();
            else
                DoHandedOff();
            break;
        case 3:
            // A menu that cannot be loaded turns the whole account to assist mode.
            if (!FChatWin->Profile || FMenuInfo->InitMenu(FChatWin->Profile->cMenuName.get().trimmed()) < 0)
                FChatWin->setiRunType(1);
            else
                DoMenu();
            break;
        default:
            break;
        }
    }

    if (FClsAccChg || FSeftAccChg) {
        if (ActiveChatWin.load() == FChatWin.get())
            runOnMainThread([this] { ShowInfoAcc(); });
        FClsAccChg = false;
        FSeftAccChg = false;
    }
}

void TMyAutowwThr::DoCycleQQ()
{
    if (!FChatWin->GetAccInfo())
        return;
    const QString buyer = FChatWin->ClsAccInfo.cFullAccName();
    if (buyer.isEmpty() || !isFront())
        return;
    if (ActiveChatWin.load() == FChatWin.get()) {
        if (buyer != FLastClsFullName)
            runOnMainThread([this] { ShowInfoAcc(); });
    } else {
        runOnMainThread([this] { ReSetActionChatWin(); });
    }
    FLastClsFullName = buyer;
}

void TMyAutowwThr::DoRun()
{
    const QString typed = FChatWin->GetSendEditStr();
    if (!typed.isEmpty() && typed != FEditStr) {
        const QString expanded = runOnMainThreadResult([&] {
                                     return frmShortWord ? frmShortWord->RepShortKey(typed) : typed;
                                 }).value_or(typed);
        FEditStr = expanded;
        if (expanded != typed)
            FChatWin->SetSendEditStr(FEditStr);
    } else {
        FEditStr = typed;
    }
    if (FEditStr != FInKey)
        DoEditChg();
    DoAssistChat();
    if (FWinActionChg) {
        FClsAccChg = true;
        FSeftAccChg = true;
        FWinActionChg = false;
    }
}

void TMyAutowwThr::DoEditChg()
{
    if (!FEditStr.isEmpty() && FEditStr.size() < 6) {
        runOnMainThread([this] { FillAnswersMsgListOfKey(); });
    } else {
        // Nothing typed, or a real answer being written: look at the
        // question afresh on the next snapshot.
        FAdvisoryStr.clear();
        FChatListData.clear();
        FAdvisoryMsgCls.reset();
    }
    FInKey = FEditStr;
}

void TMyAutowwThr::DoAssistChat()
{
    runOnMainThread([this] { GetChatListData(); });
    if (!FGetChatListDataSucc)
        return;
    const bool found = TChatTranscript::GetLastMegCls(FChatListData, PAdvisoryMsgCls, PAnswersMsgCls, kMaxQ);
    reportParsed();
    if (!found)
        return;

    if (PAdvisoryMsgCls && !PAdvisoryMsgCls->bAnswersOver) {
        PAnswersMsgCls.reset(); // older than the question
        if ((!FAdvisoryMsgCls || FAdvisoryMsgCls->cMsgId != PAdvisoryMsgCls->cMsgId) && FInKey.isEmpty())
            ShowAdvisoryAnswers(PAdvisoryMsgCls->cSendMsg);
    } else if (PAdvisoryMsgCls && PAnswersMsgCls) {
        if (!FAnswersMsgCls || FAnswersMsgCls->cMsgId != PAnswersMsgCls->cMsgId) {
            const bool learned = SaveSmartDb(PAdvisoryMsgCls.get(), PAnswersMsgCls.get());
            ShowData(PAdvisoryMsgCls.get(), PAnswersMsgCls.get());
            // The hand-off text is the robot's, not the seller's answer.
            if (PAnswersMsgCls->cSendMsg != FHandOffText)
                WorkerReports::sellerAnswer(*FChatWin, *PAdvisoryMsgCls, *PAnswersMsgCls, learned);
        }
    }
    if (PAdvisoryMsgCls &&
        PAdvisoryMsgCls->SendIdInfo.cFullAccName() != FChatWin->ClsAccInfo.cFullAccName()) {
        FChatWin->ClsAccInfo.setcFullAccName(PAdvisoryMsgCls->SendIdInfo.cFullAccName());
        FClsAccChg = true;
    }
    SetListMsgCls();
}

void TMyAutowwThr::SetListMsgCls()
{
    FAnswersMsgCls = std::move(PAnswersMsgCls);
    FAdvisoryMsgCls = std::move(PAdvisoryMsgCls);
}

void TMyAutowwThr::DoAutoRun()
{
    FWinActionChg = true; // every cycle parses afresh
    if (!std::exchange(FChatListReadAhead, false))
        runOnMainThread([this] { GetChatListData(); });
    if (!FGetChatListDataSucc)
        return;
    TChatTranscript::GetLastMegCls(FChatListData, PAdvisoryMsgCls, PAnswersMsgCls, kMaxQ);
    FQuestionSeenMs = clockSteadyMs();
    reportParsed();

    if (!PAdvisoryMsgCls || PAdvisoryMsgCls->bAnswersOver) {
        if (!PAdvisoryMsgCls || PAdvisoryMsgCls->bIsHistory) {
            if (!WaitTime(MyComm->iSleepClose))
                return; // the program is ending: leave the conversation alone
        }
        if (FChatWin->DoWinClose() && engineObserver)
            engineObserver->onConversationEnded(FChatWin->ClsAccInfo.cAccNameAndSub());
        return;
    }

    const QString question = PAdvisoryMsgCls->cSendMsg.left(100);
    FChatWin->ClsAccInfo.setcFullAccName(PAdvisoryMsgCls->SendIdInfo.cFullAccName());
    if (!PAnswersMsgCls)
        PAnswersMsgCls = std::make_unique<TMsgCls>();
    PAnswersMsgCls->bIsSelfSendMsg = true;
    PAnswersMsgCls->dSendMsgTime = clockNow();
    DoAutoAnswers(question);
    PAnswersMsgCls->SendIdInfo.setcFullAccName(FChatWin->SeftAccInfo.cFullAccName());
    if (!PAnswersMsgCls->cSendMsg.isEmpty())
        ShowData(PAdvisoryMsgCls.get(), PAnswersMsgCls.get());
    if (FHandOffAlertDue)
        alertHandOff();
}

void TMyAutowwThr::DoMenu()
{
    FWinActionChg = true;
    runOnMainThread([this] { GetChatListData(); });
    if (!FGetChatListDataSucc)
        return;
    TChatTranscript::GetLastMegCls(FChatListData, PAdvisoryMsgCls, PAnswersMsgCls, kMaxQ);
    FQuestionSeenMs = clockSteadyMs();
    reportParsed();

    if (!PAdvisoryMsgCls || PAdvisoryMsgCls->bAnswersOver || PAdvisoryMsgCls->bIsHistory) {
        if (!PAdvisoryMsgCls || PAdvisoryMsgCls->bIsHistory) {
            if (!WaitTime(MyComm->iSleepClose))
                return;
        }
        if (FChatWin->DoWinClose() && engineObserver)
            engineObserver->onConversationEnded(FChatWin->ClsAccInfo.cAccNameAndSub());
        return;
    }
    FChatWin->ClsAccInfo.setcFullAccName(PAdvisoryMsgCls->SendIdInfo.cFullAccName());
    // An answer older than five minutes no longer holds the buyer's place in
    // the menu: the dialogue starts afresh.
    const QDateTime now = clockNow();
    if (PAnswersMsgCls) {
        if (PAnswersMsgCls->dSendMsgTime.isValid() && PAnswersMsgCls->dSendMsgTime.secsTo(now) > 300)
            PAnswersMsgCls->cSendMsg.clear();
    } else {
        PAnswersMsgCls = std::make_unique<TMsgCls>();
        PAnswersMsgCls->bIsSelfSendMsg = true;
        PAnswersMsgCls->dSendMsgTime = now;
    }
    if (FChatWin->Profile)
        DoAnswersMenu();
}
