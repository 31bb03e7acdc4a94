// verbando-cli: the command-line face of the core library. JSON goes to standard
// output, messages to standard error; exit code 0 on success.
#include "CliCommand.h"

#include "base/AppPaths.h"
#include "base/MessageBoxes.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace {
// Asked for, the usage goes to standard output; as the answer to a wrong call,
// to standard error.
void printUsage(bool asked)
{
    QString text = QStringLiteral("usage: verbando-cli [--home DIR] [--db URL] COMMAND ...\n       "
                                  "verbando-cli --help | --version\n\ncommands:\n");
    for (const CliCommand& command : cliCommands())
        text += QStringLiteral("  ") + command.usage + u'\n';
    if (!asked) {
        cliPrintError(text.trimmed());
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Verbando"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VERBANDO_VERSION));

    // Message boxes have no place in a command-line tool: they go to standard error.
    installMessageHandler(std::make_shared<ConsoleMessageHandler>());

    QStringList args = app.arguments().mid(1);
    CliContext context;
    try {
        // Global options come before the command name.
        while (!args.isEmpty() && args.first().startsWith(QStringLiteral("--"))) {
            const QString option = args.first();
            if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
                printUsage(true);
                return 0;
            }
            if (option == QLatin1String("--version")) {
                std::printf("verbando-cli %s\n", VERBANDO_VERSION);
                return 0;
            }
            if (option == QLatin1String("--home") || option.startsWith(QLatin1String("--home="))) {
                context.home = cliTakeOption(args, QStringLiteral("--home"));
            } else if (option == QLatin1String("--db") || option.startsWith(QLatin1String("--db="))) {
                context.dbUrl = cliTakeOption(args, QStringLiteral("--db"));
            } else {
                throw CliError{QStringLiteral("unknown option %1").arg(option), 2};
            }
        }
        if (args.isEmpty()) {
            printUsage(false);
            return 2;
        }
        const QString name = args.takeFirst();
        for (const CliCommand& command : cliCommands()) {
            if (command.name == name) {
                context.args = args;
                setSoftPath(resolveHomeFolder(context.home));
                return command.run(context);
            }
        }
        throw CliError{QStringLiteral("unknown command '%1' (try --help)").arg(name), 2};
    } catch (const CliError& error) {
        cliPrintError(QStringLiteral("verbando-cli: ") + error.message);
        return error.exitCode;
    } catch (const std::exception& error) {
        cliPrintError(QStringLiteral("verbando-cli: ") + QString::fromUtf8(error.what()));
        return 1;
    }
}
