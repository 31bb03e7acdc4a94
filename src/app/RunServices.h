#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DailyTally;
class DbConnection;
class IDialogueHistory;
class IEngineObserver;
class IPromptWindow;
class ISellerAlert;
class IShortWordWindow;
class TMyComm;
class TMyDbCls;
class SynonymTable;
class WordCommonness;
class TMyDict;
class TMyIntfList;
class tAccProfileList;
namespace winsys {
class IWindowSystem;
}

// Everything one run of the robot shares, set up in one place: the global
// state for a home folder with the served-account list, the dictionary and
// the plug-in list it points at; then, as the run asks for them, the store,
// the chat-client backend, the windows that follow the conversation and the
// observer. Whatever was installed is removed again, newest first, when the
// object goes, so a program, a test fixture and a benchmark set up and tear
// down the same way.
//
// Main thread only. Threads that use these services (the initialisation
// thread, the watcher and its workers) must be joined before it goes.
class RunServices
{
public:
    // Makes the global state (MyComm) for `home` and installs the shared
    // objects and the profile look-up the chat windows bind through. The
    // global state of an earlier run is put back afterwards.
    explicit RunServices(const QString& home);
    ~RunServices();
    RunServices(const RunServices&) = delete;
    RunServices& operator=(const RunServices&) = delete;

    // Opens the database the program is configured for (the --db option, else
    // $VERBANDO_DB_URL, else the INI file's [Database] Url, else Data.db in the
    // home folder: DbConnectionSettings::resolve) and installs its store as the
    // program's one data-store object. False, installing nothing, when the URL
    // is unusable or the database cannot be opened; `error` then says why.
    bool openStore(const QString& dbUrl = {}, QString* error = nullptr);
    // Puts the shipped dictionary into the home folder on a first start and
    // loads it; one that does not load is replaced by the shipped one, and
    // said so in the log (loadHomeDictionary). False when no dictionary loads
    // (the dictionary stays empty). The home folder's synonym table is loaded
    // with it (copied from the shipped one at first start).
    bool loadDictionary();
    // The chat-client backend the window operations go to. Installing the
    // backend, the windows or the observer again replaces what this run
    // installed before (a benchmark runs several workbenches in one run).
    void installWindowSystem(std::shared_ptr<winsys::IWindowSystem> backend);
    // The prompt window, the quick-phrase window and the dialogue history.
    void installWindows(std::shared_ptr<IPromptWindow> prompt, std::shared_ptr<IShortWordWindow> shortWord,
                        std::shared_ptr<IDialogueHistory> history);
    // The headless windows: they do what the real ones do apart from drawing;
    // the prompt window prints what it would show through `print` when given.
    void installHeadlessWindows(std::function<void(const QString&)> print = {});
    // What tells the seller that a conversation needs a person (the headless
    // windows bring a printing one).
    void installSellerAlert(std::shared_ptr<ISellerAlert> alert);
    void installObserver(std::shared_ptr<IEngineObserver> observer);
    // The daily tally of the statistics window: it hears the workers beside
    // the observer and writes its counts to the store every few seconds
    // (`flushIntervalMs`; 0: only when flushed) and when the run ends. Only
    // after openStore succeeded. removeTally writes what it holds and stops it.
    void installTally(int flushIntervalMs = -1);
    void removeTally();
    DailyTally* tally() const { return m_tally.get(); }

    TMyComm& comm() { return *m_comm; }
    tAccProfileList& profiles() { return *m_profiles; }
    TMyDict& dictionary() { return *m_dictionary; }
    SynonymTable& synonyms() { return *m_synonyms; }
    TMyIntfList& plugins() { return *m_plugins; }
    // Only after openStore succeeded.
    DbConnection& connection() { return *m_connection; }
    TMyDbCls& store() { return *m_store; }

private:
    // Registers how to take back what was just installed.
    void onTeardown(std::function<void()> undo);
    // Sets a global for the run; the first time registers putting back what
    // it held before the run.
    template <class T> void installGlobal(T& global, T value);

    TMyComm* m_comm = nullptr;
    std::unique_ptr<tAccProfileList> m_profiles;
    std::unique_ptr<TMyDict> m_dictionary;
    std::unique_ptr<SynonymTable> m_synonyms;
    std::unique_ptr<WordCommonness> m_commonWords;
    std::unique_ptr<TMyIntfList> m_plugins;
    std::unique_ptr<DbConnection> m_connection;
    std::shared_ptr<TMyDbCls> m_store;
    // engineObserver: the observer installed, the tally, or both in turn.
    void updateObserver();

    std::shared_ptr<IEngineObserver> m_observer;
    std::shared_ptr<DailyTally> m_tally;
    std::vector<std::function<void()>> m_teardown;
    std::vector<const void*> m_installed; // the globals installGlobal has set
    bool m_windowSystemInstalled = false;
};
