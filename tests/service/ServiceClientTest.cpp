// The web service client against the local service over real HTTP.
#include "ServiceTestSupport.h"

#include "service/TNetKeyCls.h"

#include <QElapsedTimer>
#include <QUrl>

namespace {
tUserInfo account(const QString& name)
{
    tUserInfo user;
    user.cAccount = name;
    return user;
}

tUserH programHeader()
{
    tUserH h;
    h.iSysType = 1;
    h.cVer = QStringLiteral("1.0.0.0");
    return h;
}
} // namespace

class ServiceClientTest : public ServiceTest
{
};

TEST_F(ServiceClientTest, SettingsArriveAndFillTheNamedFields)
{
    // One block holds several edge cases: a name in another case, a value with colons, a line
    // without any colon, and no line at all for cStopWord.
    service().setSettings(QStringLiteral("cntaobao店主:客服1"),
                          QStringLiteral("CHELPURL:http://help.example:8080/a:b\ncNewUrl:http://news/\n"
                                         "cEnterStr:结束\niReLoadSetTime:120000\nnoise line\n"));
    const tUserH header = programHeader();
    TNetKeyCls keys(service().config(), &header, nullptr);
    // Loading fetches and keeps the lines; the named fields change in FillSetData, which therefore
    // has to come second.
    ASSERT_EQ(keys.LoadValueData(account(QStringLiteral("cntaobao店主:客服1"))), 0)
        << keys.lastError().toStdString();
    ASSERT_TRUE(keys.FillSetData());
    // Everything after the first colon, its own colons intact; names ignore case.
    EXPECT_EQ(keys.cHelpUrl, QStringLiteral("http://help.example:8080/a:b"));
    EXPECT_EQ(keys.cNewUrl, QStringLiteral("http://news/"));
    EXPECT_EQ(keys.cEnterStr, QStringLiteral("结束"));
    // A name that no line gives stays empty, and "noise line" disturbs nothing.
    EXPECT_EQ(keys.cStopWord, QString());
    EXPECT_EQ(keys.iReLoadSetTime, 120000);
    EXPECT_EQ(service().badDigestCalls(), 0);

    // An interval that is not a whole number, or a missing one, gives the default.
    keys.setSysDataList({QStringLiteral("iReLoadSetTime:12s")});
    keys.FillSetData();
    // "12s" is not cut down to 12, and the 120000 of the first fill does not linger: the field is
    // set anew to the default.
    EXPECT_EQ(keys.iReLoadSetTime, 600000);
    keys.setSysDataList({});
    EXPECT_FALSE(keys.FillSetData());
}

TEST_F(ServiceClientTest, APrimaryThatIsDownFallsBackAndStaysThere)
{
    ServiceConfig config = service().config();
    // The working address must be saved as the fallback before the next line overwrites it with
    // the dead one.
    config.fallbackUrl = config.url;
    config.url = deadEndpoint();
    TWebUserClsBas client(config, nullptr, nullptr);
    service().offerFile(QStringLiteral("Dict.dat"), QStringLiteral("2"), "words");
    QList<tFileInfo> files;
    EXPECT_EQ(client.GetFileInfo(1, files), 1);
    EXPECT_EQ(files.size(), 1);
    EXPECT_EQ(client.url(), config.fallbackUrl);
    // Later calls go to the fallback directly: the dead primary costs nothing more.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client.GetFileInfo(1, files), 1);
    // One call from the first request and three from the loop. The attempt at the dead endpoint
    // reached no service and is not counted.
    EXPECT_EQ(service().fileInfoCalls(), 4);
}

TEST_F(ServiceClientTest, FailuresOfBothEndpointsAreUnreachable)
{
    struct Case
    {
        const char* what;
        LocalService::Mode mode;
    };
    const Case cases[] = {{"fault", LocalService::Mode::Fault}, {"not XML", LocalService::Mode::NotXml}};
    for (const Case& c : cases) {
        service().setMode(c.mode);
        ServiceConfig config = service().config();
        // The fallback has to fail too, or its answer would hide the primary's failure. It refuses
        // the connection, while the primary answers with something unusable.
        config.fallbackUrl = deadEndpoint();
        TWebUserClsBas client(config, nullptr, nullptr);
        // Filled beforehand, so that an output cleared or overwritten by a failed call would show.
        QStringList lines{QStringLiteral("kept")};
        EXPECT_EQ(client.GetSetData(account(QStringLiteral("a")), lines), kServiceUnreachable) << c.what;
        EXPECT_EQ(lines, QStringList{QStringLiteral("kept")}) << c.what;
        EXPECT_FALSE(client.lastError().isEmpty()) << c.what;
    }
}

TEST_F(ServiceClientTest, SilentEndpointsEndWithinTheTimeOuts)
{
    service().setMode(LocalService::Mode::Silent);
    ServiceConfig config = service().config();
    // Both addresses lead to the same silent service, so the client sits through one time-out
    // after the other.
    config.fallbackUrl = config.url;
    TWebUserClsBas client(config, nullptr, nullptr);
    client.setTimeoutMs(400);
    QElapsedTimer timer;
    timer.start();
    QList<tFileInfo> files;
    EXPECT_EQ(client.GetFileInfo(1, files), kServiceUnreachable);
    // Two endpoints, one time-out each, and some slack for a loaded machine.
    EXPECT_LT(timer.elapsed(), 4 * 400 + 1500);
    // At least 750 ms, two waits of 400 less 50 for coarse timers. An earlier end would mean that
    // an endpoint was left out.
    EXPECT_GE(timer.elapsed(), 2 * 400 - 50);
}

TEST_F(ServiceClientTest, WithoutAServiceNothingTouchesTheNetwork)
{
    ServiceConfig config = service().config();
    config.nameSpace.clear(); // the endpoint alone is not a service
    TWebUserClsBas client(config, nullptr, nullptr);
    QStringList lines;
    EXPECT_EQ(client.GetSetData(account(QStringLiteral("a")), lines), kServiceUnreachable);
    // The service is up and would have counted a request, so 0 shows that the client gave up
    // before sending one.
    EXPECT_EQ(service().setDataCalls(), 0);
    EXPECT_FALSE(ServiceConfig::fromIni(home() + QStringLiteral("missing.ini")).configured());
}

TEST_F(ServiceClientTest, BlocksThatFailTheirChecks)
{
    service().setDefaultSettings(QStringLiteral("cHelpUrl:http://fresh/"));
    TNetKeyCls keys(service().config(), nullptr, nullptr);
    // Gives the refusals below an earlier value that they must leave alone.
    keys.setSysDataList({QStringLiteral("cHelpUrl:http://previous/")});

    // A block whose digest does not match is ignored: success, nothing changed.
    service().setMode(LocalService::Mode::WrongDigest);
    EXPECT_EQ(keys.LoadValueData(account(QStringLiteral("a"))), 0);
    EXPECT_EQ(keys.SysDataList(), QStringList{QStringLiteral("cHelpUrl:http://previous/")});

    // One that matches but cannot be deciphered and inflated is an error; the previous settings stay.
    service().setMode(LocalService::Mode::DamagedBlock);
    EXPECT_EQ(keys.LoadValueData(account(QStringLiteral("a"))), -1);
    EXPECT_EQ(keys.SysDataList(), QStringList{QStringLiteral("cHelpUrl:http://previous/")});

    service().setMode(LocalService::Mode::Normal);
    // The same object recovers at its next load: neither the ignored block nor the damaged one
    // leaves it in a state that blocks new settings.
    EXPECT_EQ(keys.LoadValueData(account(QStringLiteral("a"))), 0);
    EXPECT_EQ(keys.SysDataList(), QStringList{QStringLiteral("cHelpUrl:http://fresh/")});
}

TEST_F(ServiceClientTest, TheServiceChecksTheHeaderDigest)
{
    ServiceConfig wrong = service().config();
    // The suffix goes into the digest, so a wrong one spoils the digest while the request stays
    // well formed.
    wrong.digestSuffix = QStringLiteral("not-the-agreed-suffix");
    TWebUserClsBas client(wrong, nullptr, nullptr);
    QStringList lines;
    // The service answered, so its own code, -2, comes through instead of kServiceUnreachable, and
    // the count of 1 below shows that the call was not repeated.
    EXPECT_EQ(client.GetSetData(account(QStringLiteral("a")), lines), -2);
    EXPECT_EQ(service().badDigestCalls(), 1);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ServiceClientTest, AProxyThatRefusesIsAFailedCallWithItsReason)
{
    tProxyInfo proxy;
    proxy.Proxy = QStringLiteral("127.0.0.1");
    // Borrows just the port of the dead endpoint, so the connection to the proxy itself is
    // refused.
    proxy.Port = QUrl(deadEndpoint()).port();
    TWebUserClsBas client(service().config(), nullptr, &proxy);
    QList<tFileInfo> files;
    EXPECT_EQ(client.GetFileInfo(1, files), kServiceUnreachable);
    // Matches a fragment without regard to case, so the wording around it may vary.
    EXPECT_TRUE(client.lastError().contains(QStringLiteral("roxy"), Qt::CaseInsensitive))
        << client.lastError().toStdString();
    // The service could be reached directly; 0 shows that the client does not go around a proxy
    // that fails.
    EXPECT_EQ(service().fileInfoCalls(), 0);
}
