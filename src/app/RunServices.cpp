/*
 * Installs a run's shared objects into the program's globals and takes them out again. Steps that
 * set something register an undo function, and the destructor runs these newest first, so what was
 * set up later can still use what came before it while it is taken down. installGlobal remembers
 * the value from before the run once, however often the global is replaced. The members are
 * destroyed only after the undo functions have run, so the globals stop pointing at them in time.
 */
#include "RunServices.h"

#include "accounts/ProfileListLookup.h"
#include "accounts/tAccProfileList.h"
#include "chatclient/IProfileLookup.h"
#include "chatclient/TFunCommCls.h"
#include "engine/DailyTally.h"
#include "engine/EngineGlobals.h"
#include "engine/FallbackTally.h"
#include "engine/HeadlessSellerAlert.h"
#include "engine/HeadlessWindows.h"
#include "engine/IEngineObserver.h"
#include "engine/ObserverFanOut.h"
#include "matching/ShippedDictionary.h"
#include "matching/SynonymTable.h"
#include "matching/TMyDict.h"
#include "matching/WordCommonness.h"
#include "menus/TMyIntfList.h"
#include "records/TMyComm.h"
#include "store/DbConnection.h"
#include "store/DbError.h"
#include "store/MyDbCls.h"
#include "store/TMyDbCls.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

RunServices::RunServices(const QString& home)
    : m_profiles(std::make_unique<tAccProfileList>()), m_dictionary(std::make_unique<TMyDict>()),
      m_synonyms(std::make_unique<SynonymTable>()), m_commonWords(std::make_unique<WordCommonness>()),
      m_plugins(std::make_unique<TMyIntfList>())
{
    auto comm = std::make_unique<TMyComm>();
    // Ownership moves to the global MyComm below; this plain pointer stays valid until the undo
    // function registered first, which runs last, puts the earlier state back.
    m_comm = comm.get();
    comm->SetHomeFolder(home);
    comm->ProfileList = m_profiles.get();
    comm->MyDict = m_dictionary.get();
    comm->MySynonyms = m_synonyms.get();
    comm->MyCommonWords = m_commonWords.get();
    comm->MyIntfList = m_plugins.get();
    // std::function needs a copyable callable and a unique_ptr cannot be copied, so the earlier
    // state travels inside a shared_ptr.
    std::shared_ptr<std::unique_ptr<TMyComm>> previous =
        std::make_shared<std::unique_ptr<TMyComm>>(std::exchange(MyComm, std::move(comm)));
    onTeardown([previous] { MyComm = std::move(*previous); });

    installGlobal(fallbackTally, std::make_shared<FallbackTally>());
    setProfileLookup(std::make_shared<ProfileListLookup>(*m_profiles));
    onTeardown([] { setProfileLookup(nullptr); });
}

RunServices::~RunServices()
{
    while (!m_teardown.empty()) {
        // Taken off the list before it runs, so an undo function that registers another one does
        // not upset the loop.
        const std::function<void()> undo = std::move(m_teardown.back());
        m_teardown.pop_back();
        undo();
    }
}

void RunServices::onTeardown(std::function<void()> undo)
{
    m_teardown.push_back(std::move(undo));
}

template <class T> void RunServices::installGlobal(T& global, T value)
{
    const void* slot = &global;
    // The address identifies the global. Set to A and then to B, it gets one undo function,
    // holding the value from before A.
    if (std::find(m_installed.begin(), m_installed.end(), slot) == m_installed.end()) {
        m_installed.push_back(slot);
        onTeardown([&global, previous = global]() mutable { global = std::move(previous); });
    }
    global = std::move(value);
}

bool RunServices::openStore(const QString& dbUrl, QString* error)
{
    DbConnectionSettings settings;
    try {
        settings = DbConnectionSettings::resolve(dbUrl, m_comm->MySoftPath.get());
    } catch (const DbError& failure) {
        if (error)
            *error = failure.message();
        return false;
    }
    if (settings.kind == DbDialect::Kind::Sqlite) {
        // SQLite would say only that it cannot open the file.
        const QString folder = QFileInfo(settings.filePath).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            if (error)
                *error = QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder));
            return false;
        }
    }
    // Kept in a local until it has opened, so a failure leaves the members as they were.
    auto connection = std::make_unique<DbConnection>(settings);
    if (!connection->open()) {
        if (error)
            *error = connection->lastError();
        return false;
    }
    m_connection = std::move(connection);
    m_store = std::make_shared<TMyDbCls>(*m_connection);
    // The store is built on the connection, so it is let go first.
    onTeardown([this] {
        m_store.reset();
        m_connection.reset();
    });
    // T is named because the global holds the interface type, not TMyDbCls. Its undo function is
    // registered after the one above and so runs earlier: the global gives up the store before the
    // member does.
    installGlobal<std::shared_ptr<IMyDbClsInt>>(MyDbCls, m_store);
    return true;
}

bool RunServices::loadDictionary()
{
    SynonymTable::loadHome(*m_synonyms, m_comm->MySoftPath.get());
    WordCommonness::loadShipped(*m_commonWords);
    return loadHomeDictionary(*m_dictionary, m_comm->MySoftPath.get());
}

void RunServices::installWindowSystem(std::shared_ptr<winsys::IWindowSystem> backend)
{
    // The backend is reached through a getter and a setter, so installGlobal cannot take it; the
    // flag makes sure that only the backend from before the run is remembered.
    if (!m_windowSystemInstalled) {
        m_windowSystemInstalled = true;
        onTeardown([previous = TFunCommCls::windowSystem()] { TFunCommCls::setWindowSystem(previous); });
    }
    TFunCommCls::setWindowSystem(std::move(backend));
}

void RunServices::installWindows(std::shared_ptr<IPromptWindow> prompt,
                                 std::shared_ptr<IShortWordWindow> shortWord,
                                 std::shared_ptr<IDialogueHistory> history)
{
    // frmRecList stands for all three windows here, and this must be asked before installGlobal
    // lists it.
    if (std::find(m_installed.begin(), m_installed.end(), &frmRecList) == m_installed.end()) {
        // Nothing may go on pointing at a chat window once the windows are gone.
        onTeardown([] { ActiveChatWin = nullptr; });
    }
    installGlobal(frmRecList, std::move(prompt));
    installGlobal(frmShortWord, std::move(shortWord));
    installGlobal(frmShowDList, std::move(history));
}

void RunServices::installHeadlessWindows(std::function<void(const QString&)> print)
{
    installWindows(std::make_shared<HeadlessPromptWindow>(print),
                   std::make_shared<HeadlessShortWordWindow>(print),
                   std::make_shared<HeadlessDialogueHistory>());
    installSellerAlert(std::make_shared<HeadlessSellerAlert>(print));
}

void RunServices::installSellerAlert(std::shared_ptr<ISellerAlert> alert)
{
    installGlobal(sellerAlert, std::move(alert));
}

void RunServices::installObserver(std::shared_ptr<IEngineObserver> observer)
{
    m_observer = std::move(observer);
    updateObserver();
}

void RunServices::installTally(int flushIntervalMs)
{
    if (m_tally || !m_store)
        return;
    m_tally =
        std::make_shared<DailyTally>(flushIntervalMs < 0 ? DailyTally::kFlushIntervalMs : flushIntervalMs);
    installGlobal(dailyTally, m_tally);
    updateObserver();
    // Before the store goes (it was opened first, so it goes after this).
    onTeardown([this] { removeTally(); });
}

void RunServices::removeTally()
{
    // After an early removal the undo function still calls this at the end of the run and finds
    // nothing to do.
    if (!m_tally)
        return;
    // The counts are written while the store is still there. m_tally is cleared before
    // updateObserver(), which would otherwise put the tally back in.
    m_tally->flush();
    m_tally.reset();
    dailyTally.reset();
    updateObserver();
}

void RunServices::updateObserver()
{
    std::shared_ptr<IEngineObserver> observer = m_observer;
    // With both present the tally comes first in the fan-out. The cast gives the two branches of
    // the conditional a type they can share.
    if (m_tally) {
        observer = m_observer ? std::make_shared<ObserverFanOut>(
                                    std::vector<std::shared_ptr<IEngineObserver>>{m_tally, m_observer})
                              : std::static_pointer_cast<IEngineObserver>(m_tally);
    }
    // With neither left, null is set only if this run has set the global before; otherwise the
    // earlier observer stays in place.
    if (observer || std::find(m_installed.begin(), m_installed.end(), &engineObserver) != m_installed.end())
        installGlobal(engineObserver, std::move(observer));
}
