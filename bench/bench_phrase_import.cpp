// Phrase imports at the size of a large library: 100,000 phrases, once all in
// one category and once spread over 200 categories. Each library is exported
// to an XML and a CSV file, and each file is imported again into an empty
// database, side by side in one run. Printed:
//   XML import / CSV import of the same rows            (must stay <= 3)
//   the import's memory growth / the XML file's size    (must stay < 4)
// The CSV import reads its rows whole before it writes; the XML import
// streams the file and writes each level in batches.
//
// usage: bench_phrase_import [PHRASES]   (default 100000)
#include "matching/tNodeData.h"
#include "phrases/PhraseTransfer.h"
#include "records/TMyComm.h"
#include "store/DbConnection.h"
#include "store/DbTransaction.h"
#include "store/TMyDbCls.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {
// The machine may be shared: the figures are this process's processor time,
// the wall-clock time beside them.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Resident memory in kB: now (VmRSS), and the most so far (VmHWM).
long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toLong();
    }
    return 0;
}

struct Measured
{
    double cpu = 0;
    double wall = 0;
    double growthMb = 0;
    int imported = 0;
};

struct Library
{
    QTemporaryDir dir;
    std::unique_ptr<DbConnection> connection;
    std::unique_ptr<TMyDbCls> store;

    Library()
    {
        connection = std::make_unique<DbConnection>(DbConnectionSettings::fromUrl({}, dir.path() + u'/'));
        if (!connection->open()) {
            std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(connection->lastError()));
            std::exit(1);
        }
        store = std::make_unique<TMyDbCls>(*connection);
    }
};

QString phraseText(int i)
{
    static const QString pieces[] = {QStringLiteral("下午四点前付款当天发货"), QStringLiteral("默认韵达快递"),
                                     QStringLiteral("七天无理由退换"), QStringLiteral("满九十九包邮"),
                                     QStringLiteral("欢迎下次光临")};
    return QStringLiteral("亲，") + pieces[i % 5] + pieces[(i / 5) % 5] + QString::number(i);
}

// One page holding `categories` categories (the page itself the first), the
// phrases dealt out over them.
int buildLibrary(TMyDbCls& store, DbConnection& connection, int phrases, int categories)
{
    DbTransaction transaction(connection);
    tNodeData page;
    page._Type = 1;
    page.SetNameText(QStringLiteral("大页"));
    store.SaveNodeDb(page, 0);
    std::vector<int> ids{page.ID};
    for (int c = 1; c < categories; ++c) {
        tNodeData category;
        category._Type = 1;
        category.PID = page.ID;
        category.SetNameText(QStringLiteral("类别%1").arg(c));
        store.SaveNodeDb(category, 0);
        ids.push_back(category.ID);
    }
    std::vector<std::vector<tNodeData>> rows(ids.size());
    for (int i = 0; i < phrases; ++i) {
        tNodeData phrase;
        phrase.SetNameText(phraseText(i));
        phrase.ShortKey = QStringLiteral("k%1").arg(i);
        rows[std::size_t(i) % ids.size()].push_back(phrase);
    }
    for (std::size_t c = 0; c < ids.size(); ++c)
        store.AppendPhrases(ids[c], rows[c]);
    transaction.commit();
    return page.ID;
}

// One import in a process of its own, so that its peak memory is its own:
// the child prints processor and wall time, the memory it held before the
// import, its peak, and the entries imported.
int runChild(const QString& format, const QString& file)
{
    Library target;
    // The CSV goes into a page of its own, as the import dialog asks.
    tNodeData page;
    page._Type = 1;
    page.SetNameText(QStringLiteral("导入"));
    target.store->SaveNodeDb(page, 0);
    PhraseTransfer transfer(*target.store);
    const long before = statusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuMs();
    const PhraseImportResult result = format == QLatin1String("xml")
                                          ? transfer.InputDataFromXml(file, page.ID)
                                          : transfer.InputDataFromTxt(file, page.ID);
    const double cpu = cpuMs() - cpuStart;
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!result.ok) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("%f %f %ld %ld %d\n", cpu, wall, before, statusKb("VmHWM:"), result.imported);
    return 0;
}

Measured measure(const QString& format, const QString& file)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), format, file});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "the %s import failed: %s\n", qPrintable(format),
                     child.readAllStandardError().constData());
        std::exit(1);
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    Measured m;
    m.cpu = fields.value(0).toDouble();
    m.wall = fields.value(1).toDouble();
    m.growthMb = double(fields.value(3).toLong() - fields.value(2).toLong()) / 1024.0;
    m.imported = fields.value(4).toInt();
    return m;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MyComm = std::make_unique<TMyComm>();
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int phrases = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    QTemporaryDir files;
    bool fine = true;
    for (const int categories : {1, 200}) {
        const QString xml = files.filePath(QStringLiteral("lib%1.xml").arg(categories));
        const QString csv = files.filePath(QStringLiteral("lib%1.csv").arg(categories));
        {
            Library source;
            const int pageId = buildLibrary(*source.store, *source.connection, phrases, categories);
            PhraseTransfer transfer(*source.store);
            QString error;
            if (!transfer.ExportDataToXml(xml, {pageId}, &error) ||
                !transfer.ExportDataToTxt(csv, {pageId}, &error)) {
                std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
                return 1;
            }
        }
        const double xmlMb = double(QFileInfo(xml).size()) / (1024.0 * 1024.0);
        const Measured fromCsv = measure(QStringLiteral("csv"), csv);
        const Measured fromXml = measure(QStringLiteral("xml"), xml);
        if (fromCsv.imported != phrases || fromXml.imported != phrases + categories) {
            std::fprintf(stderr, "imported %d and %d entries\n", fromCsv.imported, fromXml.imported);
            return 1;
        }
        const double ratio = fromXml.cpu / fromCsv.cpu;
        const double memory = fromXml.growthMb / xmlMb;
        std::printf("%d phrases in %d categories (XML %.1f MB, CSV %.1f MB), SQLite\n", phrases, categories,
                    xmlMb, double(QFileInfo(csv).size()) / (1024.0 * 1024.0));
        std::printf("  CSV import   cpu %9.1f ms  (wall %9.1f)  memory growth %7.1f MB\n", fromCsv.cpu,
                    fromCsv.wall, fromCsv.growthMb);
        std::printf("  XML import   cpu %9.1f ms  (wall %9.1f)  memory growth %7.1f MB\n", fromXml.cpu,
                    fromXml.wall, fromXml.growthMb);
        std::printf("  ratio XML import / CSV import           = %6.2f   (at most 3)%s\n", ratio,
                    ratio <= 3 ? "" : "  OVER");
        std::printf("  ratio XML memory growth / XML file size = %6.2f   (under 4)%s\n\n", memory,
                    memory < 4 ? "" : "  OVER");
        fine = fine && ratio <= 3 && memory < 4;
    }
    MyComm.reset();
    return fine ? 0 : 1;
}
