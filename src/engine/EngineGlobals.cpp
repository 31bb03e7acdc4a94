/*
 * Defines the pointers the engine's threads share. Each starts out null, so code running before
 * start-up fills them must test first; ActiveChatWin is a raw pointer and owns nothing.
 */
#include "EngineGlobals.h"

#include "DailyTally.h"
#include "FallbackTally.h"

#include "IDialogueHistory.h"
#include "IEngineObserver.h"
#include "IPromptWindow.h"
#include "ISellerAlert.h"
#include "IShortWordWindow.h"

std::shared_ptr<IPromptWindow> frmRecList;
std::shared_ptr<IShortWordWindow> frmShortWord;
std::shared_ptr<IDialogueHistory> frmShowDList;
std::shared_ptr<IEngineObserver> engineObserver;
std::shared_ptr<ISellerAlert> sellerAlert;
std::shared_ptr<FallbackTally> fallbackTally;
std::shared_ptr<DailyTally> dailyTally;
std::atomic<TChatWin*> ActiveChatWin{nullptr};
