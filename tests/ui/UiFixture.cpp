/*
 * Builds and takes down a run of the program around one test, and gives the test the means to act
 * as its surroundings. SetUp opens the store, reads the settings, loads the dictionary and then
 * installs the windows and the recorder. A test that needs a chat client calls startSandbox, lets
 * a buyer write so that a chat window exists, and then takes a worker from workerFor and steps it
 * with cycles. Everything runs on the test's own thread and the sandbox on the manual clock, so
 * steps happen in a fixed order.
 */
#include "UiFixture.h"

#include "accounts/AccountStore.h"
#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "chatclient/TChatWin.h"
#include "engine/HeadlessWindows.h"
#include "matching/tNodeData.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "ui/conversation/TfrmRecList.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QSqlQuery>

void UiTest::SetUp()
{
    HomeFolderTest::SetUp();
    m_run = std::make_unique<RunServices>(home());
    ASSERT_TRUE(m_run->openStore());
    m_run->store().GetSysSet(*MyComm, false);
    // Set after the stored settings are read, which would otherwise overwrite them: the tests need
    // learning and the automatic prompt window switched on.
    MyComm->bIsSeftStudy = true;
    MyComm->bAutoRecListShow = true;
    ASSERT_TRUE(m_run->loadDictionary());
    m_prompt = std::make_shared<TfrmRecList>();
    m_run->installWindows(m_prompt, std::make_shared<HeadlessShortWordWindow>(),
                          std::make_shared<HeadlessDialogueHistory>());
    recorder = std::make_shared<Recorder>();
    m_run->installObserver(recorder);
}

void UiTest::TearDown()
{
    // The run goes first because it was handed the prompt window and the sandbox. All three are
    // gone before the base class ends the home folder.
    m_run.reset();
    m_prompt.reset();
    m_sandbox.reset();
    HomeFolderTest::TearDown();
}

SandboxWorkbench& UiTest::startSandbox(const QByteArray& more)
{
    // The literal leaves the outer object open so that more members can follow. With "buyers":
    // [...] passed in, the result is {"sellers": [...], "buyers": [...]}; the caller gives no
    // leading comma or braces.
    QByteArray json = R"({"sellers": [{"account": "shop", "subAccounts": ["a1"]}])";
    if (!more.isEmpty())
        json += ", " + more;
    json += "}";
    SandboxScenario scenario;
    QString error;
    EXPECT_TRUE(SandboxScenario::fromJson(json, scenario, error)) << error.toStdString();
    m_sandbox = SandboxWorkbench::create(scenario, std::dynamic_pointer_cast<ManualClock>(currentClock()));
    m_run->installWindowSystem(m_sandbox);
    return *m_sandbox;
}

void UiTest::addProfile(const QString& account, int runType)
{
    store().MyExecSql(
        QStringLiteral("INSERT INTO tUserInfo (iUserType, iRunType, cAccount, iSysType, cRemark, "
                       "iOptId, apiId, cMenuName) VALUES (0, :run, :acc, 1, '', 0, 0, '')"),
        {{QStringLiteral("run"), runType}, {QStringLiteral("acc"), account}});
    // The run keeps its profiles in memory, so the list is emptied and read again to pick up the
    // new row without doubling the old ones.
    m_run->profiles().Clear();
    LoadProfiles(store(), m_run->profiles());
}

int UiTest::storedRunType(const QString& account)
{
    // Reads into a list of its own, so the answer is what the store holds and not what the run has
    // in memory. -100 means that no such account is stored.
    tAccProfileList fresh;
    LoadProfiles(store(), fresh);
    for (const auto& profile : fresh.Items()) {
        if (profile->cAccount() == account)
            return profile->iRunType;
    }
    return -100;
}

void UiTest::addPair(const QString& question, const QString& answer)
{
    tNodeData node =
        tNodeData::LearnedPair(question, answer, MyComm->MyDict, MyComm->MyCommonWords, MyComm->MySynonyms);
    ASSERT_TRUE(store().SaveNodeDb(node, 1));
}

std::unique_ptr<TMyAutowwThr> UiTest::workerFor(const QString& seller)
{
    // The window handle is looked up now, so the seller's chat window must already exist. runInit
    // is called directly instead of starting a thread.
    auto worker = std::make_unique<TMyAutowwThr>(sandbox().chatWindowOf(seller), 0, false);
    EXPECT_TRUE(worker->runInit());
    return worker;
}

void UiTest::cycles(TMyAutowwThr& worker, int n)
{
    // Stops early once the chat window is gone. After each cycle the sandbox handles what has
    // fallen due, so the next cycle sees the effects of the last.
    for (int i = 0; i < n && worker.ChatWin()->ExistChatWin(); ++i) {
        worker.runCycle();
        sandbox().runPending();
    }
}

TMyDbCls& UiTest::store()
{
    return m_run->store();
}

void UiTest::typeText(QWidget* widget, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}
