// verbando-cli stats: the figures of the statistics window as JSON.
#include "CliCommand.h"

#include "app/RunServices.h"
#include "base/AppPaths.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "store/TallyReport.h"

#include <QDate>
#include <QJsonDocument>

namespace {
const QString kUsage = QStringLiteral("stats [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--account ACC]");

// Takes a date option out of args. A missing or blank one gives a null QDate, which runStats
// passes on as it is; a date that does not exist, such as 2026-02-30, is a usage error with exit
// code 2.
QDate takeDate(QStringList& args, const QString& name)
{
    const QString text = cliTakeOption(args, name).trimmed();
    if (text.isEmpty())
        return {};
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        throw CliError{QStringLiteral("%1 needs a date like 2026-12-01, not '%2'").arg(name, text), 2};
    return date;
}

int runStats(CliContext& context)
{
    // A reference, so each option taken disappears from the list. That lets the check below reject
    // whatever is left, such as a misspelt "--form".
    QStringList& args = context.args;
    const QDate from = takeDate(args, QStringLiteral("--from"));
    const QDate to = takeDate(args, QStringLiteral("--to"));
    const QString account = cliTakeOption(args, QStringLiteral("--account")).trimmed();
    cliExpectArgs(args, 0, kUsage);

    RunServices services(GetSoftPath());
    QString error;
    if (!services.openStore(context.dbUrl, &error))
        throw CliError{QStringLiteral("cannot open the database: %1").arg(error)};
    const TallyReport report = TallyReport::read(services.store(), from, to, account);
    // Notes go to standard error, so standard output holds nothing but the JSON and can be piped.
    for (const QString& note : report.notes())
        cliPrintError(note);
    cliPrintJson(QJsonDocument(report.toJson()));
    return 0;
}

CliRegistration registration{
    {QStringLiteral("stats"),
     QStringLiteral("stats [--from DATE] [--to DATE] [--account ACC]   what the robot did, per day, as JSON"),
     &runStats}};
} // namespace
