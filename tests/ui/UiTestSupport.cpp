/*
 * Sets up a run with an open store for tests that need no chat client, and lets tests wait for
 * asynchronous results without blocking the event loop.
 */
#include "UiTestSupport.h"

#include "app/RunServices.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

void StoreHomeTest::SetUp()
{
    HomeFolderTest::SetUp();
    m_run = std::make_unique<RunServices>(home());
    QString error;
    ASSERT_TRUE(m_run->openStore({}, &error)) << error.toStdString();
    m_run->store().GetSysSet(m_run->comm(), false);
}

void StoreHomeTest::TearDown()
{
    m_run.reset();
    HomeFolderTest::TearDown();
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time, so one already met succeeds even with a limit of 0.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
