// verbando-local-platform: the local open platform as a program of its own, for
// the demo. Prints the address it listens on; with --ini it also points the
// program's INI file at itself.
#include "LocalOpenPlatform.h"

#include "base/IniFile.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <thread>

namespace {
const char kUsage[] =
    "usage: verbando-local-platform --data shops.json [--port N] [--ini Parlomat.ini] [--dates-near-today]\n";
// Set from the signal handler and polled by the loop at the end of main; atomic because a signal
// can arrive at any moment.
std::atomic<bool> g_stop{false};
// Does nothing but set the flag: stopping the server is not work for a signal handler, so main
// does it after its loop ends.
void onSignal(int)
{
    g_stop = true;
}
} // namespace

// Exit codes: 0 after help, version or a stop by signal; 1 when the fixture, the port or the INI
// file fails; 2 for an unknown argument.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString dataFile;
    QString iniFile;
    int port = 0;
    bool nearToday = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString arg = args.at(i);
        // Empty when the option is the last argument, so a trailing --data ends in the fixture
        // error below.
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (arg == QLatin1String("--data")) {
            dataFile = next;
            // Steps over the value, which would otherwise be taken for an option on the next turn.
            ++i;
        } else if (arg == QLatin1String("--port")) {
            // Text that is not a number gives 0, the same as leaving --port out.
            port = next.toInt();
            ++i;
        } else if (arg == QLatin1String("--ini")) {
            iniFile = next;
            ++i;
        } else if (arg == QLatin1String("--dates-near-today")) {
            nearToday = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            QTextStream(stdout)
                << kUsage
                << "Serves the orders, shipments and buyers of shops.json as the open platform on "
                   "127.0.0.1 (port N, else a free one) and prints its address; with --ini it also "
                   "points that INI file's [OpenPlatform] section at itself. With --dates-near-today "
                   "every date of the fixture moves by the same days so the newest is yesterday.\n";
            return 0;
        } else if (arg == QLatin1String("--version")) {
            QTextStream(stdout) << "verbando-local-platform " << VERBANDO_VERSION << '\n';
            return 0;
        } else {
            QTextStream(stderr) << kUsage;
            return 2;
        }
    }
    LocalOpenPlatform platform;
    if (dataFile.isEmpty() || !platform.loadFixture(dataFile)) {
        QTextStream(stderr) << "cannot read the fixture " << dataFile << '\n';
        return 1;
    }
    // The dates move before the start, so the first request already sees the moved fixture.
    if (nearToday)
        platform.setFixture(LocalOpenPlatform::movedNearToday(platform.fixture(), QDate::currentDate()));
    if (!platform.start(port)) {
        QTextStream(stderr) << "cannot listen on port " << port << '\n';
        return 1;
    }
    if (!iniFile.isEmpty()) {
        // Read after start(), because with port 0 the real port is known only once the server
        // listens.
        const PlatformSettings settings = platform.settings();
        IniFile ini(iniFile);
        // Loaded first so that save() writes the other sections back along with the new keys.
        ini.load();
        const QString section = QStringLiteral("OpenPlatform");
        ini.writeString(section, QStringLiteral("GatewayUrl"), settings.gatewayUrl);
        ini.writeString(section, QStringLiteral("ContainerUrl"), settings.containerUrl);
        ini.writeString(section, QStringLiteral("AuthorizeUrl"), settings.authorizeUrl);
        ini.writeString(section, QStringLiteral("UserPageUrl"), settings.userPageUrl);
        ini.writeString(section, QStringLiteral("RatePageUrl"), settings.ratePageUrl);
        // The keys count from 1: slot 0 becomes DefaultAppKey1, slot 1 DefaultAppKey2.
        for (int i = 0; i < 2; ++i) {
            ini.writeString(section, QStringLiteral("DefaultAppKey%1").arg(i + 1), settings.defaultAppKey[i]);
            ini.writeString(section, QStringLiteral("DefaultAppSecret%1").arg(i + 1),
                            settings.defaultAppSecret[i]);
        }
        if (!ini.save()) {
            QTextStream(stderr) << "cannot write " << iniFile << '\n';
            return 1;
        }
    }
    // Printed after the INI file is written, and flushed by endl, so whoever waits for this line
    // on a pipe can go on at once.
    QTextStream(stdout) << platform.baseUrl() << Qt::endl;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The flag is looked at every 100 ms. The Qt event loop of the main thread does not run here,
    // so nothing may count on queued calls to that thread.
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    platform.stop();
    return 0;
}
