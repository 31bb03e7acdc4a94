// verbando-cli service: the fetched pairs and the update decision as JSON.
#include "ServiceTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// Runs the real verbando-cli binary as a child process. The child learns of the local service
// through the ini file in the folder given by --home, so a test steers it by changing that file or
// the service's mode before the next run.
class CliServiceTest : public ServiceTest
{
protected:
    QJsonObject cli(const QStringList& args, int* exitCode)
    {
        QProcess process;
        process.start(QStringLiteral(VERBANDO_BINARY_DIR "/apps/cli/verbando-cli"),
                      QStringList{QStringLiteral("--home"), home(), QStringLiteral("service")} + args);
        // Blocks without running this thread's event loop, so the local service has to answer from
        // outside this thread.
        EXPECT_TRUE(process.waitForFinished(30000));
        *exitCode = process.exitCode();
        // Output that is no JSON object gives an empty object here, not an error.
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }
};

TEST_F(CliServiceTest, SettingsAndCheckUpdateAsJson)
{
    // The value of extra has a colon of its own; splitting at the first one keeps "a:b" whole.
    service().setSettings(QStringLiteral("cntaobao店主"), QStringLiteral("cHelpUrl:http://h:1/x\nextra:a:b"));
    service().offerFile(QStringLiteral("Dict.dat"), QStringLiteral("1.0.0.10"), "w", true);
    int code = -1;
    QJsonObject settings = cli({QStringLiteral("settings"), QStringLiteral("cntaobao店主")}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(settings.value(QStringLiteral("result")).toInt(), 0);
    EXPECT_EQ(settings.value(QStringLiteral("pairs")).toObject().value(QStringLiteral("extra")).toString(),
              QStringLiteral("a:b"));
    EXPECT_EQ(settings.value(QStringLiteral("cHelpUrl")).toString(), QStringLiteral("http://h:1/x"));

    const QJsonObject check = cli({QStringLiteral("check-update")}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(check.value(QStringLiteral("update")).toBool());
    EXPECT_TRUE(check.value(QStringLiteral("forced")).toBool());
    ASSERT_EQ(check.value(QStringLiteral("entries")).toArray().size(), 1);

    service().setMode(LocalService::Mode::Fault);
    const QJsonObject failed = cli({QStringLiteral("check-update")}, &code);
    // A failed call still prints its JSON, with the code and a text, besides exiting with 1.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(failed.value(QStringLiteral("result")).toInt(), -3000);
    EXPECT_FALSE(failed.value(QStringLiteral("error")).toString().isEmpty());
}

TEST_F(CliServiceTest, WithoutAServiceItSaysSo)
{
    // The service keeps running and counting; just the file that leads to it goes, so a count of 0
    // means it was not asked.
    QFile::remove(iniPath());
    int code = -1;
    cli({QStringLiteral("check-update")}, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(service().fileInfoCalls(), 0);
}
