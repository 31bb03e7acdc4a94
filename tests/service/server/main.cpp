// verbando-local-service: the local stand-in for the maker's web service, for
// the demo. Points HOME's Parlomat.ini at itself, serves the news and help
// pages and the remote settings of every account, and offers the files given.
//
//   verbando-local-service --home HOME [--port N] [--offer NAME VERSION FILE]...
//
// Prints its base address once it listens; runs until it is terminated.
#include "LocalService.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <csignal>

#ifdef Q_OS_WIN
#include <windows.h>

namespace {
HANDLE g_ending = nullptr;

// Windows calls this on a thread of its own, so it only sets the event on which main() waits.
// Returning TRUE marks the event as handled and keeps the default handler from ending the process
// at once.
BOOL WINAPI consoleEnd(DWORD)
{
    SetEvent(g_ending);
    return TRUE;
}
} // namespace
#endif
#include <cstdio>

namespace {
// The key file holds hex text; trimming removes a line end. If it cannot be opened the key is
// empty, and the service then offers files without signatures.
QByteArray readKey()
{
    QFile file(QStringLiteral(VERBANDO_TEST_SIGNING_KEY));
    return file.open(QIODevice::ReadOnly) ? QByteArray::fromHex(file.readAll().trimmed()) : QByteArray();
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString home;
    int port = 0;
    struct Offer
    {
        QString name, version, file;
    };
    QList<Offer> offers;
    // Each pass takes one option and its values off the front. An option that lacks its values
    // fails its condition and ends in the usage message with exit code 2.
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--version")) {
            std::printf("verbando-local-service %s\n", VERBANDO_VERSION);
            return 0;
        }
        if (option == QLatin1String("--help")) {
            std::printf(
                "usage: verbando-local-service --home HOME [--port N] [--offer NAME VERSION FILE]...\n");
            return 0;
        }
        if (option == QLatin1String("--home") && !args.isEmpty()) {
            home = args.takeFirst();
        } else if (option == QLatin1String("--port") && !args.isEmpty()) {
            // Text that is not a number gives 0, the same as leaving --port out.
            port = args.takeFirst().toInt();
        } else if (option == QLatin1String("--offer") && args.size() >= 3) {
            // Braces evaluate their elements from left to right, so the three calls yield name,
            // version and file in that order.
            offers.append({args.takeFirst(), args.takeFirst(), args.takeFirst()});
        } else {
            std::fprintf(
                stderr,
                "usage: verbando-local-service --home HOME [--port N] [--offer NAME VERSION FILE]...\n");
            return 2;
        }
    }
    if (home.isEmpty()) {
        std::fprintf(stderr, "verbando-local-service: --home is required\n");
        return 2;
    }
    // The ini path is built by plain concatenation: "/tmp/h" becomes "/tmp/h/" and then
    // "/tmp/h/Parlomat.ini".
    if (!home.endsWith(u'/'))
        home += u'/';

#ifndef Q_OS_WIN
    // Until terminated; the signals are taken before any thread starts.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    // Threads inherit this mask. If a server thread had the signals unblocked, one could be
    // delivered there and end the process before sigwait() sees it. A signal that comes during the
    // setup stays pending until then.
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
#else
    // Until Ctrl+C, Ctrl+Break or the console closes.
    g_ending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The event must exist before the handler that sets it. It is a manual-reset event, so Ctrl+C
    // during the setup is still seen by the wait at the end.
    SetConsoleCtrlHandler(consoleEnd, TRUE);
#endif

    LocalService service;
    // Must come before the offers, since a file is signed at the moment it is offered.
    service.setSigningKey(readKey());
    if (!service.start(port)) {
        std::fprintf(stderr, "verbando-local-service: cannot listen on port %d\n", port);
        return 1;
    }
    // Known only after start(), because the port may have been chosen there; the settings and
    // pages below contain it.
    const QString base = service.baseUrl();
    // arg() replaces both places of %1. The name in the last line equals the default reload key of
    // LocalService, which config() passes on, so the two must change together.
    service.setDefaultSettings(QStringLiteral("cHelpUrl:%1/help.html\r\ncNewUrl:%1/news.html\r\n"
                                              "cEditClsType:RichEditComponent\r\ncEnterStr:结束对话\r\n"
                                              "cEnterClsType:StandardButton\r\niReLoadSetTime:600000\r\n")
                                   .arg(base));
    service.servePage(
        QStringLiteral("/news.html"),
        QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><h2>最新动态</h2>"
                       "<p>本页来自本机的服务（%1）：远程设置、帮助地址和更新列表都由它提供。</p>"
                       "</body></html>")
            .arg(base));
    service.servePage(QStringLiteral("/help.html"),
                      QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><h2>帮助</h2>"
                                     "<p>Verbando 使用说明。</p></body></html>"));
    for (const Offer& offer : offers) {
        QFile file(offer.file);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "verbando-local-service: cannot read %s\n", qPrintable(offer.file));
            return 1;
        }
        service.offerFile(offer.name, offer.version, file.readAll());
    }
    // Written last, so a client that finds the new ini also finds the pages, settings and files in
    // place. An offer that cannot be read ends the program before the ini is touched.
    if (!service.config().saveToIni(home + QStringLiteral("Parlomat.ini"))) {
        std::fprintf(stderr, "verbando-local-service: cannot write %sParlomat.ini\n", qPrintable(home));
        return 1;
    }
    std::printf("%s\n", qPrintable(base));
    // Into a pipe, stdout is buffered; without the flush a program waiting for the address would
    // see nothing until this one ends.
    std::fflush(stdout);
#ifndef Q_OS_WIN
    int signal = 0;
    sigwait(&ending, &signal);
#else
    WaitForSingleObject(g_ending, INFINITE);
#endif
    service.stop();
    return 0;
}
