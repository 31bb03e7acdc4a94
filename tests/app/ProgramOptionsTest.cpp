// Every program answers --help and --version on standard output with exit
// code 0, rather than calling them unknown options.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// Each row starts one program as a child process with a single option, so the check covers the
// built binaries and not just a parser linked into the test.
TEST(ProgramOptions, EveryProgramAnswersHelpAndVersion)
{
    struct Case
    {
        const char* program; // under the build folder
        const char* option;
        // A fragment expected somewhere in standard output, not the whole of it; that is why
        // verbando has two --help rows, each looking for another piece of the same text.
        const char* printed;
    };
    const Case cases[] = {
        {"apps/verbando/verbando", "--help", "--max-seconds N"},
        {"apps/verbando/verbando", "--help", "starts the desktop program"},
        {"apps/verbando/verbando", "--version", "verbando " VERBANDO_VERSION},
        {"apps/cli/verbando-cli", "--help", "usage: verbando-cli"},
        {"apps/cli/verbando-cli", "--version", "verbando-cli " VERBANDO_VERSION},
        {"tests/platform/verbando-local-platform", "--help", "--data shops.json"},
        {"tests/platform/verbando-local-platform", "--version", "verbando-local-platform " VERBANDO_VERSION},
        {"apps/verbando/update", "--help", "usage: update PRODUCT-TYPE INI-FILE"},
        {"apps/verbando/update", "--version", "update " VERBANDO_VERSION},
        {"tests/service/verbando-local-service", "--help", "--offer NAME VERSION FILE"},
        {"tests/service/verbando-local-service", "--version", "verbando-local-service " VERBANDO_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.option);
        QProcess process;
        process.start(QStringLiteral(VERBANDO_BINARY_DIR "/") + QString::fromUtf8(c.program),
                      {QString::fromUtf8(c.option)});
        // Also false when the program could not be started, so a binary that was not built ends
        // the test here and the remaining rows are not run.
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.printed))) << out.toStdString();
        // Looks for this phrase alone, so unrelated output on standard error does not fail a row.
        EXPECT_FALSE(err.contains(QStringLiteral("unknown option"))) << err.toStdString();
    }
}

// Without a display the program cannot be the desktop program: it says how to
// run on the console rather than failing to open windows.
TEST(ProgramOptions, WithoutADisplayTheProgramPointsToTheConsoleRun)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Stands in for the missing display, so the result is the same on a machine that has a
    // desktop.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // No arguments at all: with neither --desktop nor --sandbox given, the program has to decide
    // by itself that it cannot show windows.
    process.start(QStringLiteral(VERBANDO_BINARY_DIR "/apps/verbando/verbando"), {});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("--sandbox SCENARIO"))) << err.toStdString();
}
