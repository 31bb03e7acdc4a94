/*
 * Keeps the table of subcommands and gives them shared helpers for arguments and output.
 * Registration objects fill the table during static initialisation, and the accessor hands it out
 * read-only. The option helpers remove what they recognise from the caller's list, so options have
 * to be taken before the rest is counted or read as positional arguments.
 */
#include "CliCommand.h"

#include <cstdio>

namespace {
// Built on first use, so a registration in another source file can run before this file's own
// statics are initialised and still find a constructed vector.
std::vector<CliCommand>& registry()
{
    static std::vector<CliCommand> commands;
    return commands;
}
} // namespace

CliRegistration::CliRegistration(CliCommand command)
{
    registry().push_back(std::move(command));
}

const std::vector<CliCommand>& cliCommands()
{
    return registry();
}

void cliPrintJson(const QJsonDocument& doc)
{
    const QByteArray bytes = doc.toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void cliPrintText(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void cliPrintError(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

QString cliTakeOption(QStringList& args, const QString& name, const QString& fallback)
{
    const QString prefix = name + u'=';
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size())
                throw CliError{QStringLiteral("option %1 needs a value").arg(name), 2};
            // The next argument is taken as it stands, even one that starts with "--"; a later
            // repeat of the option stays in args.
            QString value = args[i + 1];
            args.remove(i, 2);
            return value;
        }
        if (args[i].startsWith(prefix)) {
            QString value = args[i].mid(prefix.size());
            args.removeAt(i);
            return value;
        }
    }
    return fallback;
}

bool cliTakeFlag(QStringList& args, const QString& name)
{
    return args.removeAll(name) > 0;
}

void cliExpectArgs(const QStringList& args, int count, const QString& usage)
{
    if (args.size() != count)
        throw CliError{QStringLiteral("usage: verbando-cli %1").arg(usage), 2};
}
