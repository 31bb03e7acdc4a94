#include "base/SingleInstance.h"
#include "base/CommonFunctions.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SingleInstance, OneCopyPerExecutablePath)
{
    QTemporaryDir dir;
    const QString exeA = QStringLiteral("C:/Program Files/店铺助手/Parlomat.exe");
    const QString exeB = QStringLiteral("D:/copy/Parlomat.exe");

    EXPECT_TRUE(
        SingleInstance::lockFilePath(exeA, dir.path()).endsWith(GetStrMd5(exeA) + QStringLiteral(".lock")));
    auto first = SingleInstance::acquire(exeA, dir.path());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SingleInstance::acquire(exeA, dir.path()), nullptr) << "second start from the same path";
    auto other = SingleInstance::acquire(exeB, dir.path());
    EXPECT_NE(other, nullptr) << "a copy in another folder runs side by side";

    first.reset(); // the first copy ends
    EXPECT_NE(SingleInstance::acquire(exeA, dir.path()), nullptr);
}

TEST(SingleInstance, LockLeftByADeadProcessIsTakenOver)
{
    QTemporaryDir dir;
    const QString exe = QStringLiteral("/opt/verbando/verbando");
    // A copy that was killed leaves its lock file behind; the pid in it no
    // longer runs, so the next start must not be refused.
    QFile stale(SingleInstance::lockFilePath(exe, dir.path()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("4194303\nverbando\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    EXPECT_NE(SingleInstance::acquire(exe, dir.path()), nullptr);
}

} // namespace
