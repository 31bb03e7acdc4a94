/*
 * Sets up the engine for a test without a screen: a store in the test's home folder, fixed
 * settings, a dictionary and headless windows, with a recorder and a seller alert the test can
 * look into. A test then calls startSandbox(), which installs a simulated window system, and after
 * that workerFor(), cycles() and sellerTexts(), which work on that sandbox. Settings and
 * dictionary are shared through MyComm, from which addPair() also takes its word lists.
 * startSandbox() expects the current clock to be a ManualClock.
 */
#include "EngineFixture.h"

#include "accounts/AccountStore.h"
#include "accounts/tAccProfileList.h"
#include "app/RunServices.h"
#include "chatclient/TChatWin.h"
#include "engine/TMyAutowwThr.h"
#include "matching/tNodeData.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"

void EngineTest::SetUp()
{
    HomeFolderTest::SetUp();
    m_run = std::make_unique<RunServices>(home());
    ASSERT_TRUE(m_run->openStore());
    // The fixed values come after this call, so that what it reads from the store cannot replace
    // them.
    m_run->store().GetSysSet(*MyComm, false);
    MyComm->iSleepClose = 0;
    MyComm->iAutoSendMinPP = 50;
    MyComm->iAutoSendMinWeight = 1;
    MyComm->cAutoAdd_Hand = QStringLiteral("[自动回复]");
    MyComm->cAutoAdd_End = QStringLiteral("(机器人)");
    MyComm->cNoFindSend = QStringLiteral("请稍等，人工客服马上回复您");
    MyComm->bIsSeftStudy = true;
    ASSERT_TRUE(m_run->loadDictionary());
    m_prompt = std::make_shared<HeadlessPromptWindow>();
    history = std::make_shared<HeadlessDialogueHistory>();
    m_run->installWindows(m_prompt, std::make_shared<HeadlessShortWordWindow>(), history);
    recorder = std::make_shared<Recorder>();
    m_run->installObserver(recorder);
    alert = std::make_shared<HeadlessSellerAlert>();
    m_run->installSellerAlert(alert);
}

void EngineTest::usePrintingPrompt(HeadlessPrinter printer)
{
    m_prompt = std::make_shared<HeadlessPromptWindow>(std::move(printer));
    // history is passed again, so a test that holds it keeps the same object after the prompt is
    // exchanged.
    m_run->installWindows(m_prompt, std::make_shared<HeadlessShortWordWindow>(), history);
}

void EngineTest::TearDown()
{
    m_run.reset(); // before the sandbox: workers are gone, nothing points into it
    m_sandbox.reset();
    HomeFolderTest::TearDown();
}

SandboxWorkbench& EngineTest::startSandbox(const QByteArray& sellerOptions, const QByteArray& more)
{
    // Both arguments are bare JSON members without braces: sellerOptions goes inside the seller
    // object, more beside the "sellers" array. The commas are added here, and empty arguments add
    // none.
    QByteArray seller = R"({"account": "shop", "subAccounts": ["a1"])";
    if (!sellerOptions.isEmpty())
        seller += ", " + sellerOptions;
    seller += "}";
    SandboxScenario scenario;
    QString error;
    QByteArray json = R"({"sellers": [)" + seller + "]";
    if (!more.isEmpty())
        json += ", " + more;
    json += "}";
    EXPECT_TRUE(SandboxScenario::fromJson(json, scenario, error)) << error.toStdString();
    m_sandbox = SandboxWorkbench::create(scenario, std::dynamic_pointer_cast<ManualClock>(currentClock()));
    m_run->installWindowSystem(m_sandbox);
    return *m_sandbox;
}

void EngineTest::addProfile(const QString& account, int runType)
{
    store().MyExecSql(
        QStringLiteral("INSERT INTO tUserInfo (iUserType, iRunType, cAccount, iSysType, cRemark, "
                       "iOptId, apiId, cMenuName) VALUES (0, :run, :acc, 1, '', 0, 0, '')"),
        {{QStringLiteral("run"), runType}, {QStringLiteral("acc"), account}});
    // The insert went straight to the table, so the list in memory is emptied and read again.
    m_run->profiles().Clear();
    LoadProfiles(store(), m_run->profiles());
}

void EngineTest::addPair(const QString& question, const QString& answer)
{
    tNodeData node =
        tNodeData::LearnedPair(question, answer, MyComm->MyDict, MyComm->MyCommonWords, MyComm->MySynonyms);
    ASSERT_TRUE(store().SaveNodeDb(node, 1));
}

QStringList EngineTest::sellerTexts(const QString& buyer) const
{
    QStringList texts;
    for (const SandboxMessage& m : m_sandbox->messagesWith(buyer)) {
        if (m.fromSeller)
            texts << m.text;
    }
    return texts;
}

TMyDbCls& EngineTest::store()
{
    return m_run->store();
}

std::unique_ptr<TMyAutowwThr> EngineTest::workerFor(const QString& seller)
{
    auto worker = std::make_unique<TMyAutowwThr>(sandbox().chatWindowOf(seller), 0, false);
    EXPECT_TRUE(worker->runInit());
    return worker;
}

void EngineTest::cycles(TMyAutowwThr& worker, int n)
{
    // Ends early once the chat window is gone. Running the sandbox's pending work after each cycle
    // lets it take effect before the worker's next one.
    for (int i = 0; i < n && worker.ChatWin()->ExistChatWin(); ++i) {
        worker.runCycle();
        sandbox().runPending();
    }
}
