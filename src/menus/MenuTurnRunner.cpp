/*
 * Takes one buyer message through TMyDoMenu: DoMenu sets an outcome, an order or recharge step
 * follows if that outcome asks for it, FillAnswersRet completes the answer, and a guestbook
 * message may go to the sink. The menu object carries the state from call to call, so their order
 * matters.
 */
#include "MenuTurnRunner.h"

#include "IGuestbookSink.h"
#include "TMenuNode.h"
#include "base/Clock.h"

MenuTurnRunner::MenuTurnRunner(TMyDoMenu& menu, MainThreadCall mainThread, IGuestbookSink* guestbook)
    : m_menu(menu), m_mainThread(std::move(mainThread)), m_guestbook(guestbook)
{
}

MenuTurnResult MenuTurnRunner::run(const MenuTurnRequest& request)
{
    // Without a hand-over the step runs at once on the calling thread.
    const auto onMain = [this](const std::function<void()>& step) {
        if (m_mainThread)
            m_mainThread(step);
        else
            step();
    };

    MenuTurnResult result;
    m_menu.DoMenu(request.advisory, request.lastAnswers, request.buyerAccName);
    result.outcome = m_menu.DoAnswersRet();
    if (result.outcome == TMyDoMenu::OrdersFetched)
        onMain([this] { m_menu.GetTid(); });
    else if (result.outcome == TMyDoMenu::RechargeReady)
        m_menu.DoMyRech(m_mainThread);
    m_menu.FillAnswersRet();
    // Read again because the steps since DoMenu may have changed it.
    result.finalOutcome = m_menu.DoAnswersRet();

    const TMenuNode* node = m_menu.MenuNode();
    if (node && node->iType == TMenuNode::Guestbook && m_menu.DoAnswersRet() == TMyDoMenu::GuestbookSave) {
        MenuGuestbookEntry entry;
        entry.cSeftAccName = request.sellerNameAndSub;
        entry.cClassAccName =
            request.buyerNameAndSub.isEmpty() ? request.buyerAccName : request.buyerNameAndSub;
        entry.cMessage = request.advisory;
        entry.dData = clockNow();
        entry.bCheck = false;
        if (m_guestbook) {
            result.guestbookTaken = true;
            // The step refers to locals of this call, so the hand-over must have run or dropped it
            // by the time it returns. A dropped step leaves guestbookTaken true and guestbookSaved
            // false.
            onMain([&] { result.guestbookSaved = m_guestbook->SaveGuestbook(entry); });
        }
    }
    result.answer = m_menu.AnswersMsgStr();
    return result;
}
