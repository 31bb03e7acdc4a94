/*
 * Runs the command-line program as a separate process on a test's own home folder and checks its
 * exit code, its JSON output and what it leaves in the library. Files to import are written into
 * the home folder first, and phrases pass from one run to the next through the library kept there.
 * The longest test kills an import midway and then opens the database directly to see that nothing
 * of it was stored.
 */
#include "PhraseLibrary.h"

#include "phrases/PhraseCodec.h"
#include "phrases/PhraseCsv.h"
#include "store/DbConnection.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>

namespace {
struct CliRun
{
    int exitCode = -1;
    QJsonObject json;
    QString error;
};

class PhraseCliTest : public HomeFolderTest
{
protected:
    CliRun cli(const QStringList& args)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A database address in the caller's environment could lead the run away from the home
        // folder's library, so it is taken out.
        environment.remove(QStringLiteral("VERBANDO_DB_URL"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VERBANDO_CLI), QStringList{QStringLiteral("--home"), home()} + args);
        process.waitForFinished(60000);
        CliRun run;
        run.exitCode = process.exitCode();
        run.json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        run.error = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
};
} // namespace

TEST_F(PhraseCliTest, ImportsExpandsAndExports)
{
    // Nothing to import a text file into before there is a page.
    writeFile(QStringLiteral("in.csv"),
              PhraseCsv::headerLine() + PhraseCodec::toFileBytes(U("\"fh\",\"今天发货\"\r\n")));
    // home() ends with a separator, as file names are joined to it directly.
    CliRun run =
        cli({QStringLiteral("phrases"), QStringLiteral("import"), home() + QStringLiteral("in.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.error.contains(QStringLiteral("no page"))) << run.error.toStdString();

    // The XML brings a page with no phrases, which the text import needs as a place to put its
    // rows; the page itself counts as the one imported item.
    const QByteArray xml = "<Shortword><Field Sort=\"1\" _Type=\"1\"><Name>" +
                           PhraseCodec::encodeField(U("常用")).toLatin1() + "</Name></Field></Shortword>";
    writeFile(QStringLiteral("pages.xml"), xml);
    run = cli({QStringLiteral("phrases"), QStringLiteral("import"), home() + QStringLiteral("pages.xml")});
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    EXPECT_EQ(run.json.value(QStringLiteral("imported")).toInt(), 1);

    run = cli({QStringLiteral("phrases"), QStringLiteral("import"), home() + QStringLiteral("in.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    EXPECT_EQ(run.json.value(QStringLiteral("page")).toString(), U("常用"));

    run = cli({QStringLiteral("phrases"), QStringLiteral("expand"), U("亲，&fh 好吗")});
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    // The key and the blank that ends it are both replaced, so no gap is left before 好吗.
    EXPECT_EQ(run.json.value(QStringLiteral("expanded")).toString(), U("亲，今天发货好吗"));
    EXPECT_TRUE(run.json.value(QStringLiteral("changed")).toBool());

    run = cli({QStringLiteral("phrases"), QStringLiteral("export"), home() + QStringLiteral("out.txt"),
               QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    // The imported row had two columns; the export writes an empty third one.
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("out.txt")),
              PhraseCsv::headerLine() + PhraseCodec::toFileBytes(U("\"fh\",\"今天发货\",\"\"\r\n")));

    writeFile(QStringLiteral("bad.csv"), "x,y\r\n");
    run = cli({QStringLiteral("phrases"), QStringLiteral("import"), home() + QStringLiteral("bad.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.error.contains(QStringLiteral("nothing imported"))) << run.error.toStdString();
    run = cli({QStringLiteral("phrases"), QStringLiteral("export"), home() + QStringLiteral("x"),
               QStringLiteral("--format"), QStringLiteral("doc")});
    // Exit code 2 answers a wrong argument, where the failed imports above give 1.
    EXPECT_EQ(run.exitCode, 2);
}

TEST_F(PhraseCliTest, KilledXmlImportLeavesTheLibraryAsItWas)
{
    // One page of many phrases, each with a keyword, so the import runs a
    // while and writes several tables.
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?><Shortword><Field Sort=\"1\" _Type=\"1\"><Name>" +
        PhraseCodec::encodeField(U("大页")).toLatin1() + "</Name>";
    const int phrases = 40000;
    for (int i = 0; i < phrases; ++i) {
        xml += "<Field Sort=\"" + QByteArray::number(i) + "\" _Type=\"0\"><Name>" +
               PhraseCodec::encodeField(U("短语%1").arg(i)).toLatin1() + "</Name><WordList>" +
               PhraseCodec::encodeField(U("词%1").arg(i)).toLatin1() + "</WordList></Field>";
    }
    xml += "</Field></Shortword>";
    writeFile(QStringLiteral("big.xml"), xml);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VERBANDO_DB_URL"));
    process.setProcessEnvironment(environment);
    // waitForReadyRead watches the current read channel only, and the progress is written to
    // standard error.
    process.setReadChannel(QProcess::StandardError);
    process.start(QStringLiteral(VERBANDO_CLI),
                  {QStringLiteral("--home"), home(), QStringLiteral("phrases"), QStringLiteral("import"),
                   home() + QStringLiteral("big.xml")});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Killed once a good part is written.
    QByteArray progress;
    int done = 0;
    // Stops at 10000 phrases. The loop also ends when the process finishes or stays silent for two
    // minutes; the exit status check below tells if it finished.
    while (done < phrases / 4 && process.waitForReadyRead(120000)) {
        // Output is collected, since one read may end in the middle of a progress mark.
        progress += process.readAllStandardError();
        // The last mark counts: 11 is the length of "importing: ", and the number before the slash
        // is taken, so "importing: 10000/40000" gives 10000.
        const int at = int(progress.lastIndexOf("importing: "));
        if (at >= 0)
            done = progress.mid(at + 11).split('/').front().toInt();
    }
    process.kill(); // as abruptly as a power cut: SIGKILL, TerminateProcess on Windows
    ASSERT_TRUE(process.waitForFinished(10000));
    // An import that ended by itself would tell nothing about a broken one.
    ASSERT_EQ(process.exitStatus(), QProcess::CrashExit) << "the import ended before it was killed";

    // Opened only after the killed process is gone, so that SQLite can roll back what the
    // unfinished transaction left.
    DbConnection connection(DbConnectionSettings::fromUrl(QString(), home()));
    ASSERT_TRUE(connection.open()) << connection.lastError().toStdString();
    const auto count = [&](const char* sql) {
        QSqlQuery q(connection.database());
        EXPECT_TRUE(q.exec(QLatin1String(sql))) << sql;
        // -1 stands for a query without a row, so a failure cannot pass for an empty table.
        return q.next() ? q.value(0).toInt() : -1;
    };
    // integrity_check gives the single row ok when it finds no damage.
    QSqlQuery check(connection.database());
    ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
    // The import is one transaction: nothing of it is there.
    EXPECT_EQ(count("SELECT count(*) FROM tNodeData"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM tSmartDb"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM tWordList"), 0);

    // And the same file imports whole afterwards.
    const CliRun run =
        cli({QStringLiteral("phrases"), QStringLiteral("import"), home() + QStringLiteral("big.xml")});
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    // The page counts too, so 40001.
    EXPECT_EQ(run.json.value(QStringLiteral("imported")).toInt(), phrases + 1);
}

TEST_F(PhraseCliTest, ImportIntoANamedPageMakesItOnAFreshLibrary)
{
    writeFile(QStringLiteral("in.csv"),
              PhraseCsv::headerLine() + PhraseCodec::toFileBytes(U("\"fh\",\"今天发货\"\r\n")));
    writeFile(QStringLiteral("bad.csv"), "x,y\r\n");
    const auto import = [&](const QString& file, const QString& page) {
        return cli({QStringLiteral("phrases"), QStringLiteral("import"), home() + file,
                    QStringLiteral("--page"), page});
    };
    // "list" prints a JSON array of the pages.
    const auto pageNames = [&] {
        // cli() keeps only a JSON object, so the array is read from a process started here.
        QProcess process;
        process.start(QStringLiteral(VERBANDO_CLI),
                      {QStringLiteral("--home"), home(), QStringLiteral("phrases"), QStringLiteral("list")});
        process.waitForFinished(60000);
        QStringList names;
        for (const QJsonValue& page : QJsonDocument::fromJson(process.readAllStandardOutput()).array())
            names << page.toObject().value(QStringLiteral("category")).toString();
        return names;
    };

    // A file that imports nothing leaves no empty page behind.
    CliRun run = import(QStringLiteral("bad.csv"), U("售后"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(pageNames().isEmpty());

    run = import(QStringLiteral("in.csv"), U("售后"));
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    EXPECT_EQ(run.json.value(QStringLiteral("page")).toString(), U("售后"));
    // pageMade tells whether this run made the page: true now, false on the second import.
    EXPECT_TRUE(run.json.value(QStringLiteral("pageMade")).toBool());
    EXPECT_EQ(run.json.value(QStringLiteral("imported")).toInt(), 1);

    // The second import finds the page instead of making another.
    run = import(QStringLiteral("in.csv"), U("售后"));
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    EXPECT_FALSE(run.json.value(QStringLiteral("pageMade")).toBool());
    // A second page of the same name would show as a second entry here.
    EXPECT_EQ(pageNames(), QStringList{U("售后")});

    run = cli({QStringLiteral("phrases"), QStringLiteral("expand"), U("&fh ")});
    // The phrase was imported twice, yet the key still expands to a single text.
    EXPECT_EQ(run.json.value(QStringLiteral("expanded")).toString(), U("今天发货"));
}
