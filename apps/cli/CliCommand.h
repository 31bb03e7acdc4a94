#pragma once

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// What every subcommand gets: the global options and the remaining arguments.
struct CliContext
{
    QString home;     // --home DIR (empty: $VERBANDO_HOME or the app-data folder)
    QString dbUrl;    // --db URL (empty: the SQLite file in the home folder)
    QStringList args; // arguments after the subcommand name
};

// Thrown by a subcommand for a clear, user-facing failure; main prints the
// message on standard error and exits with the code.
struct CliError
{
    QString message;
    int exitCode = 1;
};

struct CliCommand
{
    QString name;  // first word, e.g. "parse" or "db"
    QString usage; // one line for the help text
    std::function<int(CliContext&)> run;
};

// Subcommands register themselves from their own source file:
//   static CliRegistration reg{{"parse", "parse FILE  ...", &runParse}};
struct CliRegistration
{
    explicit CliRegistration(CliCommand command);
};

const std::vector<CliCommand>& cliCommands();

// Output helpers: JSON on standard output, messages on standard error.
void cliPrintJson(const QJsonDocument& doc);
void cliPrintText(const QString& text);
void cliPrintError(const QString& text);

// Takes "--name VALUE" (or "--name=VALUE") out of args; returns the value or
// the fallback when absent. Throws CliError when the value is missing.
QString cliTakeOption(QStringList& args, const QString& name, const QString& fallback = {});
// Takes a flag "--name" out of args; true when present.
bool cliTakeFlag(QStringList& args, const QString& name);
// Requires exactly `count` positional arguments left; throws CliError with the usage otherwise.
void cliExpectArgs(const QStringList& args, int count, const QString& usage);
