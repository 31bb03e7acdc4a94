#pragma once

#include <atomic>
#include <memory>

class DailyTally;
class FallbackTally;
class IDialogueHistory;
class IEngineObserver;
class IPromptWindow;
class IShortWordWindow;
class ISellerAlert;
class TChatWin;

// The windows that follow the conversation. Set on the main thread at start-up
// before the watcher starts; never replaced while workers run.
extern std::shared_ptr<IPromptWindow> frmRecList;
extern std::shared_ptr<IShortWordWindow> frmShortWord;
extern std::shared_ptr<IDialogueHistory> frmShowDList;
extern std::shared_ptr<IEngineObserver> engineObserver;
// Tells the seller at the desk that a conversation needs a person; set like the windows.
extern std::shared_ptr<ISellerAlert> sellerAlert;
// The fallbacks in a row per buyer, for the hand-off to a person; set by the run.
extern std::shared_ptr<FallbackTally> fallbackTally;
// The run's daily tally of what the robot did (it also observes the workers
// through engineObserver); the statistics window has it write what it
// counted before reading. Set by the run; null when nothing is counted.
extern std::shared_ptr<DailyTally> dailyTally;

// The chat window the prompt and quick-phrase windows currently serve.
// Written only on the main thread; workers only compare it with their own.
extern std::atomic<TChatWin*> ActiveChatWin;
