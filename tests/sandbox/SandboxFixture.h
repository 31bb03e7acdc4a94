#pragma once

#include "TestSupport.h"
#include "chatclient/sandbox/SandboxWorkbench.h"

#include <QByteArray>

#include <memory>

// A deterministic sandbox installed as the window system, on a manual clock
// that the program's own clock reads as well.
class SandboxTest : public ::testing::Test
{
protected:
    void TearDown() override;

    // Loads the scenario (JSON) and installs the sandbox; fails the test on a
    // scenario error.
    SandboxWorkbench& start(const QByteArray& json);
    SandboxWorkbench& sandbox() { return *m_sandbox; }
    ManualClock& clock() { return m_clock.clock(); }

    // One seller "shop" (with agent sub-account "shop:a1") and nothing else.
    static QByteArray oneSeller(const QByteArray& sellerOptions = {});

private:
    ScopedManualClock m_clock{QDateTime(QDate(2013, 5, 12), QTime(10, 0))};
    std::shared_ptr<SandboxWorkbench> m_sandbox;
};
