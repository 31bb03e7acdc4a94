/*
 * Sets up and takes down the engine's global state for each test and offers helpers that fill it.
 * SetUp opens a database in the home folder, publishes the store through MyDbCls, fixes the
 * settings in MyComm, loads the dictionary and puts headless windows and a recorder where the
 * engine looks for its own. The helpers write profiles and learned pairs through that store. A
 * test that needs a chat client calls startSandbox first and then reads what was sent through
 * sellerTexts.
 */
#include "EngineFixture.h"

#include "accounts/ProfileListLookup.h"
#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "app/TMyComm.h"
#include "chatclient/IProfileLookup.h"
#include "chatclient/TFunCommCls.h"
#include "engine/EngineGlobals.h"
#include "matching/ShippedDictionary.h"
#include "matching/TMyDict.h"
#include "matching/tNodeData.h"
#include "store/DbConnection.h"
#include "store/MyDbCls.h"
#include "store/TMyDbCls.h"

void EngineTest::SetUp()
{
    HomeFolderTest::SetUp();
    m_connection = std::make_unique<DbConnection>(DbConnectionSettings::fromUrl({}, home()));
    ASSERT_TRUE(m_connection->open());
    m_store = std::make_shared<TMyDbCls>(*m_connection);
    MyDbCls = m_store;
    m_store->GetSysSet(*MyComm, false);
    // These values are set after GetSysSet, so whatever that call puts into MyComm cannot replace
    // them.
    MyComm->iSleepClose = 0;
    MyComm->iAutoSendMinPP = 50;
    MyComm->iAutoSendMinWeight = 1;
    MyComm->cAutoAdd_Hand = QStringLiteral("[自动回复]");
    MyComm->cAutoAdd_End = QStringLiteral("(机器人)");
    MyComm->cNoFindSend = QStringLiteral("请稍等，人工客服马上回复您");
    MyComm->bIsSeftStudy = true;
    ASSERT_TRUE(installShippedDictionary(home()));
    ASSERT_TRUE(MyComm->MyDict->LoadDictFromDat(QStringLiteral("Dict.dat")));
    setProfileLookup(std::make_shared<ProfileListLookup>(*MyComm->ProfileList));
    m_prompt = std::make_shared<HeadlessPromptWindow>();
    frmRecList = m_prompt;
    frmShortWord = std::make_shared<HeadlessShortWordWindow>();
    frmShowDList = std::make_shared<HeadlessDialogueHistory>();
    recorder = std::make_shared<Recorder>();
    engineObserver = recorder;
}

void EngineTest::TearDown()
{
    engineObserver.reset();
    frmRecList.reset();
    frmShortWord.reset();
    frmShowDList.reset();
    ActiveChatWin = nullptr;
    setProfileLookup(nullptr);
    TFunCommCls::setWindowSystem(nullptr);
    m_sandbox.reset();
    // MyDbCls and m_store share one store, built on *m_connection, so both references go before
    // the connection does.
    MyDbCls.reset();
    m_store.reset();
    m_connection.reset();
    HomeFolderTest::TearDown();
}

// Both arguments are spliced in as raw JSON members, without outer braces or a leading comma.
// Passing "x": 1 as sellerOptions gives {"account": "shop", "subAccounts": ["a1"], "x": 1}; more
// lands beside "sellers" in the same way.
SandboxWorkbench& EngineTest::startSandbox(const QByteArray& sellerOptions, const QByteArray& more)
{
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
    // The current clock must be a ManualClock, otherwise the cast hands the workbench a null
    // pointer.
    m_sandbox = SandboxWorkbench::create(scenario, std::dynamic_pointer_cast<ManualClock>(currentClock()));
    TFunCommCls::setWindowSystem(m_sandbox);
    return *m_sandbox;
}

void EngineTest::addProfile(const QString& account, int runType)
{
    m_store->MyExecSql(
        QStringLiteral("INSERT INTO tUserInfo (iUserType, iRunType, cAccount, iSysType, cRemark, "
                       "iOptId, apiId, cMenuName) VALUES (0, :run, :acc, 1, '', 0, 0, '')"),
        {{QStringLiteral("run"), runType}, {QStringLiteral("acc"), account}});
    // Refills the same list object that SetUp gave to the profile lookup, so the new row shows
    // there too.
    MyComm->ProfileList->Clear();
    m_store->LoadProfiles(*MyComm->ProfileList);
}

void EngineTest::addPair(const QString& question, const QString& answer)
{
    tNodeData node = tNodeData::LearnedPair(question, answer, MyComm->MyDict.get());
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(m_store->SaveNodeDb(node, 1));
}

QStringList EngineTest::sellerTexts(const QString& buyer) const
{
    QStringList texts;
    // Needs startSandbox to have run, because m_sandbox is dereferenced unchecked.
    for (const SandboxMessage& m : m_sandbox->messagesWith(buyer)) {
        if (m.fromSeller)
            texts << m.text;
    }
    return texts;
}
