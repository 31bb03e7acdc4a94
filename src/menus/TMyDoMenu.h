#pragma once

#include "MenuTrade.h"
#include "tMenuDState.h"

#include <QString>

#include <functional>
#include <memory>

class IMenuPlatform;
class IMenuProfile;
class TMenuInfo;
class TMenuNode;
class TMyIntfList;

// Runs a step on the main thread and waits for it; the conversation worker
// passes its hand-over, single-threaded callers pass nothing (direct call).
using MainThreadCall = std::function<void(const std::function<void()>&)>;

// One buyer's walk through a reply menu. The executor keeps no memory between
// turns: the position travels in the header of the robot's last message and
// is read back from it. One instance belongs to one thread at a time.
class TMyDoMenu
{
public:
    // Outcome codes of a turn.
    enum Outcome {
        Ordinary = -1,     // nothing extra
        Prompting = 0,     // a function entry was entered and prompts the buyer
        GuestbookSave = 1, // the caller saves the buyer's message
        Finished = 2,      // a function entry finished; the answer returns to its parent menu
        OrdersFetched = 3, // the caller calls GetTid
        RechargeReady = 4, // the caller runs the recharge step
    };

    // Neither the menu nor the profile is owned; the profile may come later.
    explicit TMyDoMenu(TMenuInfo* MenuInfo, const IMenuProfile* Profile = nullptr);
    ~TMyDoMenu();
    TMyDoMenu(const TMyDoMenu&) = delete;
    TMyDoMenu& operator=(const TMyDoMenu&) = delete;

    TMenuNode* LastMenuNode() const { return FLastMenuNode; }
    TMenuNode* MenuNode() const { return FMenuNode; }
    TMenuInfo* MenuInfo() const { return FMenuInfo; }
    void setMenuInfo(TMenuInfo* menuInfo) { FMenuInfo = menuInfo; }
    const tMenuDState& MenuDState() const { return FMenuDState; }
    const QString& LastAdvisoryStr() const { return FLastAdvisoryStr; }
    const QString& LastAnswersStr() const { return FLastAnswersStr; }
    const IMenuProfile* Profile() const { return FProfile; }
    void setProfile(const IMenuProfile* profile) { FProfile = profile; }
    const QString& AnswersMsgStr() const { return FAnswersMsgStr; }
    void setAnswersMsgStr(const QString& text) { FAnswersMsgStr = text; }
    const QString& AdvisoryMsgStr() const { return FAdvisoryMsgStr; }
    int DoAnswersRet() const { return FDoAnswersRet; }
    void setDoAnswersRet(int outcome) { FDoAnswersRet = outcome; }

    // The store platform (orders, logistics, shipping); until one is set every
    // query reports failure. The module list defaults to the program's.
    void setPlatform(std::shared_ptr<IMenuPlatform> platform);
    void setModules(const TMyIntfList* modules) { m_modules = modules; }

    // One turn: the buyer's newest message, the robot's last message (empty
    // for a new or expired conversation) and the buyer's account name.
    void DoMenu(const QString& LastAdvisoryStr, const QString& LastAnswersStr, const QString& ClsAccName);
    // Final shaping after DoMenu and the caller's extra steps: a finished
    // function entry, or a turn without an answer, returns to the parent menu.
    void FillAnswersRet();

    int GetTradesList(const QString& ClsAccName);
    bool GetTid();
    int AssignCardInfo();
    int DoRech();
    bool DummySend();
    bool SaveRechRes();
    // The recharge step of outcome 4: assignment and result saving go through
    // `mainThread`, the recharge itself runs on the calling thread. Leaves the
    // final answer and outcome 2.
    void DoMyRech(const MainThreadCall& mainThread = {});

    void DoAnswersOfMsg();
    void DoAnswersOfGuestbook();
    void DoAnswersOfQWL(const QString& ClsAccName);
    void DoAnswersOfZS(const QString& ClsAccName);

    QString cTypeNo;
    QString ctid;
    QString cClsAcc;
    QString cRechAcc;
    MenuTradeList tradesList;
    int iCardId = 0;
    QString cIntfId;
    QString cRemark;
    QString cCardNo;
    QString cPwd;
    int iRechRes = 0;
    bool bDummySendRes = false;
    int iOpenType = 1;

private:
    const TMyIntfList* modules() const;
    QString childAnswer(const QString& body) const;
    void askForAccount();

    TMenuNode* FLastMenuNode = nullptr;
    TMenuNode* FMenuNode = nullptr;
    TMenuInfo* FMenuInfo = nullptr;
    tMenuDState FMenuDState;
    QString FLastAdvisoryStr;
    QString FLastAnswersStr;
    const IMenuProfile* FProfile = nullptr;
    QString FAnswersMsgStr;
    QString FAdvisoryMsgStr;
    int FDoAnswersRet = Ordinary;

    std::shared_ptr<IMenuPlatform> m_platform;
    const TMyIntfList* m_modules = nullptr;
};
