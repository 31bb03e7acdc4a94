/*
 * Builds a sandbox from a JSON scenario, installs it as the chat client's window system and takes
 * it out again after the test.
 */
#include "SandboxFixture.h"

#include "base/Clock.h"
#include "chatclient/TFunCommCls.h"

void SandboxTest::TearDown()
{
    // The client's window system is static state, so it is cleared here before the next test can
    // meet this sandbox.
    TFunCommCls::setWindowSystem(nullptr);
    m_sandbox.reset();
}

SandboxWorkbench& SandboxTest::start(const QByteArray& json)
{
    SandboxScenario scenario;
    QString error;
    EXPECT_TRUE(SandboxScenario::fromJson(json, scenario, error)) << error.toStdString();
    // The sandbox moves the same clock the program reads.
    auto clockPtr = std::dynamic_pointer_cast<ManualClock>(currentClock());
    m_sandbox = SandboxWorkbench::create(scenario, clockPtr);
    TFunCommCls::setWindowSystem(m_sandbox);
    return *m_sandbox;
}

QByteArray SandboxTest::oneSeller(const QByteArray& sellerOptions)
{
    QByteArray seller = R"({"account": "shop")";
    // Options are bare JSON members without braces: "loggedIn": true gives {"account": "shop",
    // "loggedIn": true}.
    if (!sellerOptions.isEmpty())
        seller += ", " + sellerOptions;
    seller += "}";
    return R"({"sellers": [)" + seller + "]}";
}
