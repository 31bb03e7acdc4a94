// verbando-cli service settings ACCOUNT | check-update: the maker's web service
// as the home folder's Parlomat.ini configures it.
#include "CliCommand.h"

#include "base/AppPaths.h"
#include "base/CommonFunctions.h"
#include "records/tProxyInfo.h"
#include "service/TNetKeyCls.h"
#include "service/UpdateSignature.h"

#include <QFile>
#include <QSaveFile>

#include <QJsonArray>
#include <QJsonObject>

namespace {
const QString kUsage =
    QStringLiteral("service settings ACCOUNT | check-update | sign KEYFILE FILE  fetch an account's "
                   "remote settings, ask the service whether newer program files exist, or sign "
                   "an update file (FILE.sig)");

// What a service call needs, kept together because the web clients receive header and proxy by
// address. A Client must therefore outlive them; both callers declare it first.
struct Client
{
    QString ini;
    ServiceConfig config;
    tUserH header;
    tProxyInfo proxy;
};

Client clientSettings()
{
    Client c;
    c.ini = GetSoftPath() + QStringLiteral("Parlomat.ini");
    c.config = ServiceConfig::fromIni(c.ini);
    // Stops here when the INI file names no service, before a client is built or a request made.
    if (!c.config.configured())
        throw CliError{
            QStringLiteral("no service is configured ([Service] Url and Namespace in %1)").arg(c.ini)};
    c.header.iSysType = 1;
    c.header.cVer = GetFileVer();
    // The proxy settings come from the same INI file as the service address.
    c.proxy.GetProxyInfo(c.ini);
    return c;
}

// Completes and prints the answer of a service command. A negative result means failure: the
// client's last error is added and the exit code is 1. Zero and above give 0. The JSON is printed
// in both cases, so a script can read the error from standard output.
int finish(QJsonObject object, int result, const TWebUserClsBas& client)
{
    object[QStringLiteral("result")] = result;
    object[QStringLiteral("endpoint")] = client.url();
    if (result < 0)
        object[QStringLiteral("error")] = client.lastError();
    cliPrintJson(QJsonDocument(object));
    return result < 0 ? 1 : 0;
}

// Loads an account's settings and shows them twice: as the raw name and value pairs, and as the
// fields the program takes from them.
int runSettings(const QString& account)
{
    const Client c = clientSettings();
    TNetKeyCls keys(c.config, &c.header, &c.proxy);
    tUserInfo user;
    user.cAccount = account.trimmed();
    // Has to come before SysDataList and FillSetData, which work on what it loaded. A negative
    // result does not stop the function; finish reports it at the end.
    const int result = keys.LoadValueData(user);
    QJsonObject object;
    object[QStringLiteral("account")] = user.cAccount;
    QJsonObject pairs;
    for (const QString& line : keys.SysDataList()) {
        // Split at the first colon only, so "a:b:c" gives the name "a" and the value "b:c". A line
        // without a colon is skipped, and of two lines with the same name the first wins.
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0 && !pairs.contains(line.left(colon)))
            pairs[line.left(colon)] = line.mid(colon + 1);
    }
    object[QStringLiteral("pairs")] = pairs;
    // The three fields appear only when FillSetData succeeds; otherwise their keys are missing
    // rather than empty.
    if (keys.FillSetData()) {
        object[QStringLiteral("cHelpUrl")] = keys.cHelpUrl;
        object[QStringLiteral("cNewUrl")] = keys.cNewUrl;
        object[QStringLiteral("iReLoadSetTime")] = keys.iReLoadSetTime;
    }
    return finish(object, result, keys);
}

int runCheckUpdate()
{
    const Client c = clientSettings();
    TWebUserClsBas client(c.config, &c.header, &c.proxy);
    // The decision is the main program's: its name stands for a missing "Version".
    TWebUserClsBas::setRunningProgram(QStringLiteral("verbando"), GetFileVer());
    // Both start as false, so the output has defined values even if FixUpdate returns early
    // without setting them.
    bool force = false;
    bool update = false;
    QList<tFileInfo> newer;
    const int result = client.FixUpdate(c.ini, force, update, &newer);
    QJsonObject object;
    object[QStringLiteral("update")] = update;
    object[QStringLiteral("forced")] = force;
    QJsonArray entries;
    // With nothing newer the loop adds nothing and "entries" is an empty array, not a missing key.
    for (const tFileInfo& f : newer) {
        entries.append(QJsonObject{{QStringLiteral("cFileName"), f.cFileName},
                                   {QStringLiteral("cVerNumber"), f.cVerNumber},
                                   {QStringLiteral("cLoadUrl"), f.cLoadUrl},
                                   {QStringLiteral("cFileMac"), f.cFileMac},
                                   {QStringLiteral("bIsForceUp"), f.bIsForceUp}});
    }
    object[QStringLiteral("entries")] = entries;
    return finish(object, result, client);
}

// The maker's side: signs FILE with the private key in KEYFILE (64 hex digits)
// and writes the detached signature FILE.sig.
int runSign(const QString& keyFile, const QString& fileName)
{
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly))
        throw CliError{QStringLiteral("cannot read %1").arg(keyFile)};
    // An empty result stands for text that is not a usable key, and nothing is signed then. The
    // message names the key file but not its content.
    const QByteArray privateKey = ServiceConfig::parseKey32(QString::fromLatin1(key.readAll()));
    if (privateKey.isEmpty())
        throw CliError{QStringLiteral("%1 does not hold a key of 64 hexadecimal digits").arg(keyFile)};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CliError{QStringLiteral("cannot read %1").arg(fileName)};
    // The signature covers the complete bytes of the file, so any later change to the file needs a
    // new signature.
    const QByteArray signature = UpdateSignature::sign(privateKey, file.readAll());
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed run
    // does not leave a half-written signature or destroy an earlier one.
    QSaveFile out(fileName + QStringLiteral(".sig"));
    // The order matters: open, then write, then commit, and the first failure skips the rest.
    if (!out.open(QIODevice::WriteOnly) || out.write(UpdateSignature::formatSignatureFile(signature)) < 0 ||
        !out.commit())
        throw CliError{QStringLiteral("cannot write %1.sig").arg(fileName)};
    QJsonObject object;
    object[QStringLiteral("file")] = fileName;
    object[QStringLiteral("signature")] = QString(fileName + QStringLiteral(".sig"));
    // Derived from the private key, which itself is not printed. This shows which public key
    // belongs to the signature.
    object[QStringLiteral("publicKey")] =
        QString::fromLatin1(UpdateSignature::publicKeyOf(privateKey).toHex().toUpper());
    cliPrintJson(QJsonDocument(object));
    return 0;
}

// Picks the action by the first argument and checks the number of the others before any file or
// network work. A missing or unknown action ends with the usage text and exit code 2.
int run(CliContext& context)
{
    QStringList args = context.args;
    if (args.isEmpty())
        throw CliError{QStringLiteral("usage: verbando-cli ") + kUsage, 2};
    const QString what = args.takeFirst();
    if (what == QLatin1String("settings")) {
        cliExpectArgs(args, 1, kUsage);
        return runSettings(args.first());
    }
    if (what == QLatin1String("sign")) {
        cliExpectArgs(args, 2, kUsage);
        return runSign(args[0], args[1]);
    }
    if (what == QLatin1String("check-update")) {
        cliExpectArgs(args, 0, kUsage);
        return runCheckUpdate();
    }
    throw CliError{QStringLiteral("usage: verbando-cli ") + kUsage, 2};
}

const CliRegistration registration{{QStringLiteral("service"), kUsage, run}};
} // namespace
