#pragma once

#include "base/Currency.h"
#include "base/SharedValue.h"
#include "tProxyInfo.h"
#include "tUserH.h"

#include <QString>

#include <atomic>
#include <memory>

class SynonymTable;
class TMyDict;
class WordCommonness;
class TMyIntfList;
class tAccProfileList;

// The one process-wide state object: folders, start-up flags, every setting as
// a typed field (keyed and defaulted in SystemSettings), the proxy, and where
// the long-lived shared objects are.
//
// Threads: text and list fields are written on the main thread while workers
// read them, so they are SharedValue (whole-value replace); numbers and flags
// are atomics. bIsExit goes from false to true once and is polled by everyone.
class TMyComm
{
public:
    TMyComm();
    ~TMyComm();
    TMyComm(const TMyComm&) = delete;
    TMyComm& operator=(const TMyComm&) = delete;

    std::atomic<bool> bIsExit{false};
    std::atomic<bool> bIsFixUpdate{true};
    SharedValue<QString> MySoftPath;
    SharedValue<QString> MyMenuPath;
    std::atomic<int> iReLoadSetTime{600000};
    SharedValue<QString> cHelpUrl;
    SharedValue<tProxyInfo> ProxyInfo;
    SharedValue<tUserH> UserH;
    SharedValue<QString> cVer;
    SharedValue<QString> IniFileName;
    // The long-lived shared objects belong to the run's wiring object, which
    // points these at them for its lifetime (RunServices); null outside a run.
    tAccProfileList* ProfileList = nullptr;
    std::atomic<bool> bIsLoadOver{false};
    SharedValue<QString> cLastSelectString;
    SharedValue<QString> cNewUrl;
    std::atomic<bool> bLock{false};
    std::atomic<int> iSleepClose{0}; // milliseconds
    // How often every chat window is read besides its change notifications
    // (milliseconds); the watcher's full pass follows from it.
    std::atomic<int> iWinPollTime{1000};
    std::atomic<bool> bIsSeftStudy{false};
    std::atomic<int> QSunCount{0};
    std::atomic<int> QCount{0};
    std::atomic<int> iMinWeight{0};
    std::atomic<int> iAutoSendMinWeight{0};
    std::atomic<int> iAutoSendMinPP{0};
    // The similar-question search after the keyword stages, and its threshold (percent).
    std::atomic<bool> bSimilarSearch{false};
    std::atomic<int> iSimilarMinScore{0};
    std::atomic<int> iSimilarLeadMinScore{0};
    std::atomic<int> iSimilarLeadRatio{0};
    std::atomic<int> iSimilarAssistMinScore{0};
    // Handing a conversation over to a person: the words that ask for one
    // (separated by '|'), how many fallbacks in a row do, and what is sent.
    SharedValue<QString> cHandOffWords;
    std::atomic<int> iHandOffFallbacks{0};
    SharedValue<QString> cHandOffSend;
    // How long a handed-over conversation may wait for a person (milliseconds;
    // 0: until the seller ends it) before the buyer is told a person will
    // reply and the chat window moves on to the next waiting buyer, and that text.
    std::atomic<int> iHandOffHoldTime{0};
    SharedValue<QString> cHandOffLeaveSend;
    SharedValue<QString> cNoFindSend;
    SharedValue<QString> cAutoAdd_Hand;
    SharedValue<QString> cAutoAdd_End;
    std::atomic<int> iMaxHideTime{0};
    std::atomic<int> iMaxQKey{0};
    std::atomic<bool> bAutoShortWordHide{false};
    std::atomic<bool> bAutoRecListHide{false};
    std::atomic<bool> bAutoShortWordShow{false};
    std::atomic<bool> bAutoRecListShow{false};
    std::atomic<int> iPageMaxCount{0};
    std::atomic<int> iReGetClsInfoDay{0};
    std::atomic<bool> bSound{false};
    std::atomic<Currency> fMinCredit{Currency()};
    std::atomic<bool> bShowWAITBUYERPAY{false};
    SortedStringList NMsgAnswersSaveList;
    SortedStringList NMsgAdvisorySaveList;
    SharedValue<QString> cAutoWLFormat;
    SharedValue<QString> cAutoCheckAddFormat;
    std::atomic<bool> bAutoWL{false};
    std::atomic<bool> bAutoCheckAdd{false};
    std::atomic<int> iSendType{0};
    std::atomic<bool> bOpenQQInf{false};
    SharedValue<QString> cEmotionsPath;
    TMyDict* MyDict = nullptr;
    // The shop's synonym table of the similar-question search (home folder's Synonyms.txt).
    SynonymTable* MySynonyms = nullptr;
    // How common words are in the language at large (the shipped WordFreq.txt).
    WordCommonness* MyCommonWords = nullptr;
    TMyIntfList* MyIntfList = nullptr;

    // Sets MySoftPath (trailing '/'), MyMenuPath = home + "Menu/" and
    // IniFileName = home + "Parlomat.ini" from the home folder.
    void SetHomeFolder(const QString& home);

    // Reads the proxy settings from IniFileName when that file exists.
    void GetProxyInfo();

    // True when an entry of the exclusion list occurs in `Meg` (case-sensitive).
    // MsgType 0 selects the answer list, any other value the question list.
    // Works on a copy of the list, so the settings dialog may replace it meanwhile.
    bool MsgExist(const QString& Meg, int MsgType) const;
};

// The global state; created by the main module before the initialisation
// thread starts and kept until the process ends.
extern std::unique_ptr<TMyComm> MyComm;

// Sleeps `ms` milliseconds in slices of at most `sliceMs`, ending early as soon
// as the program is exiting (MyComm->bIsExit, or no MyComm). Every thread's
// waits go through here so that exiting is never delayed by more than a slice.
// True when the whole time passed.
bool WaitUnlessExiting(int ms, int sliceMs = 200);

// First command-line argument rule: a non-zero integer turns the start-up
// update check off; "0", a non-number or no argument leaves it on.
bool fixUpdateFromArgument(const QString* firstArgument);
