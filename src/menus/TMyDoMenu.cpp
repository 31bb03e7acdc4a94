/*
 * Works out the answer to a buyer's message from the menu and the last answer sent, whose header
 * carries the position. DoMenu finds the entry and passes it to the handler for its type, which
 * sets the answer text or a result code. For plug-in entries the code tells what is due next:
 * OrdersFetched leaves tradesList for GetTid, RechargeReady leaves the order and account fields
 * for DoMyRech. FillAnswersRet comes last, because it moves FMenuNode to the parent while the
 * recharge steps take their module from FMenuNode.
 */
#include "TMyDoMenu.h"

#include "IMenuPlatform.h"
#include "IMenuProfile.h"
#include "MenuCodec.h"
#include "TMenuInfo.h"
#include "TMenuNode.h"
#include "TMyIntfCls.h"
#include "TMyIntfList.h"
#include "records/TMyComm.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");

bool isDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        // ASCII digits only: QChar::isDigit would also accept digits of other scripts, which match
        // no tag.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

void callOnMain(const MainThreadCall& mainThread, const std::function<void()>& step)
{
    if (mainThread)
        mainThread(step);
    else
        step();
}
} // namespace

TMyDoMenu::TMyDoMenu(TMenuInfo* MenuInfo, const IMenuProfile* Profile)
    : FMenuInfo(MenuInfo), FProfile(Profile), m_platform(std::make_shared<UnavailableMenuPlatform>())
{
}

TMyDoMenu::~TMyDoMenu() = default;

void TMyDoMenu::setPlatform(std::shared_ptr<IMenuPlatform> platform)
{
    // Never left null, because the handlers call m_platform without a check.
    m_platform = platform ? std::move(platform) : std::make_shared<UnavailableMenuPlatform>();
}

const TMyIntfList* TMyDoMenu::modules() const
{
    if (m_modules)
        return m_modules;
    return MyComm ? MyComm->MyIntfList : nullptr;
}

void TMyDoMenu::DoMenu(const QString& LastAdvisoryStr, const QString& LastAnswersStr,
                       const QString& ClsAccName)
{
    FAnswersMsgStr.clear();
    FDoAnswersRet = Ordinary;
    FMenuNode = nullptr;
    FLastMenuNode = nullptr;
    FMenuDState.Clare();
    FLastAdvisoryStr = LastAdvisoryStr;
    FLastAnswersStr = LastAnswersStr;
    if (!FMenuInfo)
        return;

    if (!LastAnswersStr.isEmpty())
        FMenuDState.FillState(LastAnswersStr);
    if (!FMenuDState.MStateStr().isEmpty())
        FLastMenuNode = FMenuInfo->GetMenuNode(FMenuDState);

    if (FLastMenuNode) {
        if (LastAdvisoryStr == QLatin1String("0")) {
            // The root has no parent, so FMenuNode stays null and the fallback below shows the
            // root again.
            FMenuNode = FMenuInfo->MenuNodeList().GetParentNode(FLastMenuNode);
        } else if (FLastMenuNode->iType == TMenuNode::Common) {
            // Only a child number moves down; "1-2" must not jump two levels.
            const QString choice = LastAdvisoryStr.trimmed();
            // At tag "1-2", input " 3 " selects "1-2-3"; a number without an entry leaves
            // FMenuNode null.
            if (isDigits(choice))
                FMenuNode = FMenuInfo->MenuNodeList().GetMenuNode(FLastMenuNode->cTag, choice);
        }
    } else {
        // No position (new chat, expired, or a tag the menu no longer has):
        // start over at the root, without state left from an old header.
        FMenuDState.Clare();
        FLastMenuNode = FMenuInfo->GetFirstMenuNode();
    }
    // Unmatched input stays at the last entry. This is also how Guestbook and Plugin entries
    // receive the buyer's free text on the next turn.
    if (!FMenuNode)
        FMenuNode = FLastMenuNode;
    if (!FMenuNode)
        return;

    bool ok = false;
    const int openType = FMenuNode->cP1.trimmed().toInt(&ok);
    // cP1 doubles as the opening type: a message text is no number and gives 1, while "0" selects
    // the trial path.
    iOpenType = ok ? openType : 1;

    switch (FMenuNode->iType) {
    case TMenuNode::Common:
        DoAnswersOfMsg();
        break;
    case TMenuNode::Guestbook:
        DoAnswersOfGuestbook();
        break;
    case TMenuNode::Logistics:
        DoAnswersOfQWL(ClsAccName);
        break;
    case TMenuNode::Plugin:
        DoAnswersOfZS(ClsAccName);
        break;
    default:
        break;
    }
}

QString TMyDoMenu::childAnswer(const QString& body) const
{
    return TMenuNode::MakeSendMeg(FLastMenuNode->Caption + u'[' + FMenuNode->Caption + u']',
                                  FLastMenuNode->cTag, FAdvisoryMsgStr, body);
}

void TMyDoMenu::DoAnswersOfMsg()
{
    if (FMenuNode->HasChildNodes()) {
        FAnswersMsgStr = FMenuNode->GetSendMeg();
        return;
    }
    // A leaf answers from its parent's position, so the next number chooses
    // among the parent's children again.
    FAnswersMsgStr = childAnswer(joinMenuLines(FMenuNode->cText));
}

void TMyDoMenu::DoAnswersOfGuestbook()
{
    FDoAnswersRet = Ordinary;
    // With no state in the last header, the entry sends "0" under its own tag. The next input then
    // comes back here with a state present and is reported as GuestbookSave.
    if (FMenuDState.AddStateStr().isEmpty()) {
        FAnswersMsgStr = FMenuNode->GetSendMeg({}, {}, QStringLiteral("0"));
        FDoAnswersRet = Prompting;
    } else {
        FAnswersMsgStr = FMenuNode->GetSendMeg({}, {}, QStringLiteral("1"), FMenuNode->cP1);
        FDoAnswersRet = GuestbookSave;
    }
}

void TMyDoMenu::DoAnswersOfQWL(const QString& ClsAccName)
{
    QString text;
    const int count = m_platform->DOQWL(FProfile, ClsAccName, FMenuNode->cText.join(kCrLf), text);
    QString body;
    if (count == 0)
        body = FMenuNode->cP1;
    else if (count < 0)
        body = FMenuNode->cP2;
    else
        body = text;
    // MakeSendMeg keeps an empty body empty, where GetSendMeg would put in the entry's own text,
    // which here is input for DOQWL.
    FAnswersMsgStr = TMenuNode::MakeSendMeg(FLastMenuNode->Caption + u'[' + FMenuNode->Caption + u']',
                                            FLastMenuNode->cTag, FLastAdvisoryStr, body);
}

void TMyDoMenu::askForAccount()
{
    // Code "A7" and order "5001" give the state "[1-A7-5001]", which the next turn splits back
    // into its parts.
    FAnswersMsgStr = FMenuNode->GetSendMeg({}, {}, QStringLiteral("1-") + cTypeNo + u'-' + ctid,
                                           QStringLiteral("请输入您需要充值的帐号："));
    FDoAnswersRet = Prompting;
}

void TMyDoMenu::DoAnswersOfZS(const QString& ClsAccName)
{
    // Also stores the module in FMenuNode->MyIntfCls, which GetTid and the recharge steps depend
    // on.
    if (!FMenuNode->GetIntfCls(modules())) {
        FAnswersMsgStr =
            TMenuNode::MakeSendMeg(FLastMenuNode->Caption, FLastMenuNode->cTag, {}, FMenuNode->cP1);
        FDoAnswersRet = Finished;
        return;
    }
    if (iOpenType == 0) {
        // Trial opening: the buyer's own account, on the turn he chooses it.
        cTypeNo = FMenuNode->cP2;
        ctid = ClsAccName;
        cRechAcc = ClsAccName;
        cClsAcc = ClsAccName;
        FDoAnswersRet = RechargeReady;
        return;
    }
    if (FLastMenuNode->iType == TMenuNode::Common) {
        GetTradesList(ClsAccName);
        FDoAnswersRet = OrdersFetched;
        return;
    }
    const QStringList parts = FMenuDState.AddStateStr().split(u'-');
    if (parts.size() > 2 && parts[0] == QLatin1String("1")) {
        cTypeNo = parts[1];
        ctid = parts[2];
        // The account goes into the next header; a line break would cut the
        // header short and lose the order, so such input is asked for again.
        if (FLastAdvisoryStr.trimmed().isEmpty() || FLastAdvisoryStr.contains(u'\r') ||
            FLastAdvisoryStr.contains(u'\n')) {
            askForAccount();
            return;
        }
        cRechAcc = FLastAdvisoryStr;
        // Moves on to state 2, e.g. "2-A7-5001-li-99". The two-argument arg() fills both places in
        // one pass, so a "%2" inside the order number is not replaced.
        FAnswersMsgStr = FMenuNode->GetSendMeg(
            {}, {}, QStringLiteral("2-") + cTypeNo + u'-' + ctid + u'-' + cRechAcc,
            QStringLiteral("订单号：%1 充值帐号为：%2，请确认是否确定充值？").arg(ctid, cRechAcc) + kCrLf +
                QStringLiteral("确定请输入“1”,输入其他字符则返回上级菜单。"));
        return;
    }
    // Only an exact "1" confirms. Other input leaves the answer empty, which FillAnswersRet turns
    // into the parent menu for result codes up to Prompting.
    if (parts.size() > 3 && parts[0] == QLatin1String("2") && FLastAdvisoryStr == QLatin1String("1")) {
        cTypeNo = parts[1];
        ctid = parts[2];
        // The account may itself hold "-": from "2-A7-5001-li-99" the parts after the third join
        // back to "li-99".
        cRechAcc = parts.mid(3).join(u'-');
        cClsAcc = ClsAccName;
        FDoAnswersRet = RechargeReady;
    }
}

int TMyDoMenu::GetTradesList(const QString& ClsAccName)
{
    tradesList.clear();
    const int count = m_platform->GetTradesList(FProfile, ClsAccName, tradesList);
    // A failed call may have left some trades behind, and GetTid must not pick from them.
    if (count < 0)
        tradesList.clear();
    return count;
}

bool TMyDoMenu::GetTid()
{
    ctid.clear();
    cTypeNo.clear();
    TMyIntfCls* module = FMenuNode ? FMenuNode->MyIntfCls : nullptr;
    for (const MenuTrade& trade : tradesList) {
        if (trade.orders.size() != 1)
            continue;
        const MenuTradeItem& item = trade.orders.front();
        // The code and order number travel in the header split at "-"; one
        // holding "-" would shift the parts and recharge the wrong account.
        if (item.outer_iid.isEmpty() || item.outer_iid.contains(u'-') || trade.tid.isEmpty() ||
            trade.tid.contains(u'-'))
            continue;
        if (!module || module->FixCardType(item.outer_iid, item.price) <= 0)
            continue;
        // Checked after FixCardType, so goods this module does not handle may be bought in any
        // number. A match with num above 1 ends the search, even if a later trade would fit.
        if (item.num > 1) {
            FAnswersMsgStr = QStringLiteral("您购买数量大于１，无法进行自动充值！请与人工客服联系！");
            FDoAnswersRet = Finished;
            return false;
        }
        ctid = trade.tid;
        cTypeNo = item.outer_iid;
        break;
    }
    if (ctid.isEmpty()) {
        FAnswersMsgStr = QStringLiteral("查询订单失败或不存在需要充值的订单！请与人工客服联系！");
        FDoAnswersRet = Finished;
        return false;
    }
    askForAccount();
    return true;
}

int TMyDoMenu::AssignCardInfo()
{
    iCardId = 0;
    cCardNo.clear();
    cPwd.clear();
    TMyIntfCls* module = FMenuNode ? FMenuNode->MyIntfCls : nullptr;
    if (!module) {
        iRechRes = -1;
        return iRechRes;
    }
    cCardNo = FMenuNode->cP1;
    const QString seller = FProfile ? FProfile->sellerAccountName() : QString();
    iRechRes =
        module->AssignCardInfo(ctid, cTypeNo, seller, cClsAcc, cRechAcc, Currency(), iCardId, cCardNo, cPwd);
    // Only "1" means a card was assigned; a card id left by a failing call
    // must not start a recharge.
    if (iRechRes != 1)
        iCardId = 0;
    return iRechRes;
}

int TMyDoMenu::DoRech()
{
    cIntfId.clear();
    cRemark.clear();
    // Reset so that SaveRechRes does not record an earlier order's mark when this recharge fails
    // and DummySend is not called.
    bDummySendRes = false;
    TMyIntfCls* module = FMenuNode ? FMenuNode->MyIntfCls : nullptr;
    iRechRes = module ? module->DoRech(cCardNo, cPwd, cRechAcc, cIntfId, cRemark) : -1;
    return iRechRes;
}

bool TMyDoMenu::DummySend()
{
    // A trial opening has no order to mark (its "order number" is the buyer's account).
    bDummySendRes = iOpenType != 0 && m_platform->DummySend(FProfile, ctid);
    return bDummySendRes;
}

bool TMyDoMenu::SaveRechRes()
{
    TMyIntfCls* module = FMenuNode ? FMenuNode->MyIntfCls : nullptr;
    return module && module->SaveRechRes(iRechRes, bDummySendRes, iCardId, cIntfId, cRemark);
}

void TMyDoMenu::DoMyRech(const MainThreadCall& mainThread)
{
    FDoAnswersRet = Finished;
    // When the hand-over cannot run the step (the program is closing), nothing
    // of an earlier recharge may be taken for this one's card.
    iCardId = 0;
    iRechRes = -1;
    cCardNo.clear();
    cPwd.clear();
    // The results are read right after, so mainThread has to finish the step before it returns.
    callOnMain(mainThread, [this] { AssignCardInfo(); });
    if (iRechRes == -16) {
        FAnswersMsgStr = iOpenType != 0
                             ? QStringLiteral("订单号：[") + ctid +
                                   QStringLiteral("]已成功充值，不能重复操作！请联系人工客服！")
                             : QStringLiteral("旺旺帐号：[") + cRechAcc +
                                   QStringLiteral("]已成功开通过试用，不能重复操作！请联系人工客服！");
        return;
    }
    // Covers a refused assignment and a step that never ran; no recharge was tried, so nothing is
    // saved.
    if (iCardId <= 0) {
        FAnswersMsgStr = QStringLiteral("充值失败！请与人工客服联系！");
        return;
    }
    // Runs on the calling thread, unlike the assigning and saving around it. Zero counts as
    // success.
    if (DoRech() < 0) {
        FAnswersMsgStr = QStringLiteral("充值失败！请与人工客服联系！");
    } else {
        FAnswersMsgStr = QStringLiteral("充值成功！谢谢您的支持！");
        DummySend();
    }
    // A failed recharge is saved too, because a card has been assigned by then.
    callOnMain(mainThread, [this] { SaveRechRes(); });
}

void TMyDoMenu::FillAnswersRet()
{
    if (!(FDoAnswersRet == Finished || (FDoAnswersRet <= Prompting && FAnswersMsgStr.isEmpty())))
        return;
    if (!FMenuNode || !FMenuInfo)
        return;
    TMenuNode* parent = FMenuInfo->MenuNodeList().GetParentNode(FMenuNode);
    if (!parent)
        return;
    FMenuNode = parent;
    if (FAnswersMsgStr.isEmpty()) {
        FAnswersMsgStr = parent->GetSendMeg();
    } else {
        // The outcome comes first, then a line and the parent's text, all under the parent's
        // header, so the next number chooses from that menu.
        FAnswersMsgStr = parent->GetSendMeg(
            {}, {}, {}, FAnswersMsgStr + kCrLf + menuHyphenLine() + kCrLf + joinMenuLines(parent->cText));
    }
}
