/*
 * Runs the real verbando-cli program against the local platform and checks its exit code, the JSON
 * on standard output and the messages on standard error. SetUp() writes the platform's address
 * into the INI file of the home folder, and each run gets that folder through --home. Runs share
 * nothing but this folder and the platform, so what one command saves is what the next one finds.
 */
#include "PlatformTestSupport.h"

#include "base/IniFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

// verbando-cli api against the local platform, as a user runs it.
class CliApiTest : public PlatformServerTest
{
protected:
    // An exit code of -1 and an empty JSON object stand for a run that has delivered nothing yet.
    struct Run
    {
        int exitCode = -1;
        QJsonObject json;
        QString err;
    };

    Run cli(const QStringList& args)
    {
        QProcess process;
        process.setProgram(QStringLiteral(VERBANDO_BINARY_DIR "/apps/cli/verbando-cli"));
        process.setArguments(QStringList{QStringLiteral("--home"), home()} + args);
        process.start();
        // An ASSERT cannot be used in a function that returns a value, so a timeout after 30
        // seconds is recorded and the caller's checks go on.
        EXPECT_TRUE(process.waitForFinished(30000));
        Run run;
        run.exitCode = process.exitCode();
        // Output that is not JSON gives an empty object, so checks on its values then see defaults
        // instead of crashing.
        run.json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    void SetUp() override
    {
        // Has to come first: the address written below belongs to the platform that the base class
        // provides.
        PlatformServerTest::SetUp();
        // The program finds the platform through its INI file.
        IniFile ini(home() + QStringLiteral("Parlomat.ini"));
        ini.writeString(QStringLiteral("OpenPlatform"), QStringLiteral("GatewayUrl"), platform().baseUrl());
        ini.writeString(QStringLiteral("OpenPlatform"), QStringLiteral("ContainerUrl"),
                        platform().baseUrl() + QStringLiteral("/container"));
        ASSERT_TRUE(ini.save());
    }
};

// The steps build on each other: the saved keys alone do not allow a logistics query, a wrong code
// changes nothing, and the right one stores the session key that the last query needs.
TEST_F(CliApiTest, ShopKeysAuthorisationAndLogistics)
{
    Run saved = cli({"api", "shop-save", "--shop", "yunshang", "--appkey", "12450001", "--secret",
                     "demo-shop-secret-yunshang"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_FALSE(saved.json.value(QStringLiteral("authorised")).toBool());

    Run before = cli({"api", "logistics", "--shop", "yunshang", "--buyer", "xiaomei2013"});
    EXPECT_EQ(before.exitCode, 1);
    // The same code that TMyTaobao::DOQWL() gives for a shop without a session key.
    EXPECT_EQ(before.json.value(QStringLiteral("code")).toInt(), -2);

    Run refused = cli({"api", "authorize", "--shop", "yunshang", "--code", "WRONG"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("获取淘宝接口Session Key失败！")));

    Run authorised = cli({"api", "authorize", "--shop", "yunshang", "--code", "DEMO-AUTH-YUNSHANG"});
    ASSERT_EQ(authorised.exitCode, 0) << authorised.err.toStdString();
    EXPECT_TRUE(authorised.json.value(QStringLiteral("authorised")).toBool());
    EXPECT_FALSE(authorised.err.contains(shopKeys().sessionkey)); // the key is never echoed

    Run logistics =
        cli({"api", "logistics", "--shop", "yunshang", "--buyer", "xiaomei2013", "--format", "[运单号]"});
    ASSERT_EQ(logistics.exitCode, 0) << logistics.err.toStdString();
    // Counts the buyer's shipped orders, including the one whose shipment query is refused.
    EXPECT_EQ(logistics.json.value(QStringLiteral("code")).toInt(), 2);
    EXPECT_TRUE(logistics.json.value(QStringLiteral("text"))
                    .toString()
                    .startsWith(QStringLiteral("1200398765432\r\n")));
}

TEST_F(CliApiTest, CallPrintsTheRecordOrTheError)
{
    Run user = cli({"api", "call", "taobao.user.get", "nick=xiaomei2013", "fields=user_id", "--appkey",
                    "21000001", "--secret", "demo-default-secret-one"});
    ASSERT_EQ(user.exitCode, 0) << user.err.toStdString();
    EXPECT_EQ(user.json.value(QStringLiteral("user")).toObject().value(QStringLiteral("user_id")).toInt(),
              58412093);

    // A refusal by the platform is still a readable reply: it is printed as JSON and shows in the
    // exit code 1.
    Run refused = cli(
        {"api", "call", "taobao.user.get", "nick=xiaomei2013", "--appkey", "21000001", "--secret", "bad"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.json.value(QStringLiteral("error_response"))
                  .toObject()
                  .value(QStringLiteral("code"))
                  .toString(),
              QStringLiteral("25"));

    // Stays in force for the runs that follow. An unreadable reply has no record to print, so the
    // message goes to standard error.
    platform().setFault(LocalOpenPlatform::Fault::NotXml);
    Run broken = cli({"api", "call", "taobao.user.get", "nick=x", "--appkey", "21000001", "--secret", "s"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.err.contains(QStringLiteral("not XML"))) << broken.err.toStdString();

    // A parameter without an equals sign is a usage error. It gives 2 although the fault is still
    // set, so it must be found before the reply matters.
    Run usage = cli({"api", "call", "taobao.user.get", "nick"});
    EXPECT_EQ(usage.exitCode, 2);
}
