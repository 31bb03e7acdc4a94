// The quick-phrase library at the size of a busy shop: 10,000 phrases in 200
// categories (10 pages of 20 categories, the page itself counting as one).
// Measured, each against the figure it must stay under:
//   loading every page into the tree the window shows       200 ms
//   a text search walking the whole library without a hit     5 ms
//   a pinyin search (initials, whole syllables) without a hit  5 ms
//   short-key expansion of 200 typed characters, 3 keys      0.2 ms
//   the CSV import of all 10,000 phrases                       2 s
// and, side by side in the same run, what a plain case-insensitive
// QString::contains over the same texts costs, as the floor of a search.
//
// usage: bench_phrases [PHRASES]   (default 10000)
#include "matching/tNodeData.h"
#include "phrases/PhraseSearch.h"
#include "phrases/PhraseTransfer.h"
#include "phrases/PhraseTreeModel.h"
#include "phrases/ShortKeyExpander.h"
#include "phrases/TMyFullTreeDbCls.h"
#include "records/TMyComm.h"
#include "store/DbConnection.h"
#include "store/DbTransaction.h"
#include "store/TMyDbCls.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// The machine may be shared: the figures are this process's processor
// time, the wall-clock time beside them.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

struct Figure
{
    double cpu = 0;
    double wall = 0;
};

Figure median(int runs, const std::function<void()>& run)
{
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const double cpuStart = cpuMs();
        run();
        cpu.push_back(cpuMs() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    return {cpu[cpu.size() / 2], wall[wall.size() / 2]};
}

void report(const char* what, Figure f, double targetMs)
{
    std::printf("%-48s cpu %10.3f ms  (wall %10.3f)  target %7.1f ms  ratio %6.3f%s\n", what, f.cpu, f.wall,
                targetMs, f.cpu / targetMs, f.cpu <= targetMs ? "" : "  OVER");
}

// Shop-like phrase texts: a greeting, a few pieces of the shop's vocabulary
// and a number, 20 to 40 characters.
QString phraseText(std::mt19937& random, int i)
{
    static const QStringList pieces{QStringLiteral("亲，"),
                                    QStringLiteral("下午四点前付款"),
                                    QStringLiteral("当天发货"),
                                    QStringLiteral("默认韵达快递"),
                                    QStringLiteral("需要顺丰请补差价"),
                                    QStringLiteral("七天无理由退换"),
                                    QStringLiteral("吊牌请保持完好"),
                                    QStringLiteral("尺码表在详情页"),
                                    QStringLiteral("身高体重"),
                                    QStringLiteral("纯棉面料"),
                                    QStringLiteral("冷水手洗"),
                                    QStringLiteral("满九十九包邮"),
                                    QStringLiteral("偏远地区除外"),
                                    QStringLiteral("收藏店铺"),
                                    QStringLiteral("领取优惠券"),
                                    QStringLiteral("欢迎下次光临"),
                                    QStringLiteral("我帮您查一下"),
                                    QStringLiteral("稍等哦")};
    QString text = pieces[0];
    std::uniform_int_distribution<int> pick(1, int(pieces.size()) - 1);
    while (text.size() < 20 + i % 21)
        text += pieces[pick(random)];
    return text + QString::number(i);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int phrases = argc > 1 ? std::max(200, std::atoi(argv[1])) : 10000;
    MyComm = std::make_unique<TMyComm>();
    QTemporaryDir dir;
    DbConnection connection(DbConnectionSettings::fromUrl({}, dir.path() + u'/'));
    if (!connection.open()) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(connection.lastError()));
        return 1;
    }
    TMyDbCls store(connection);

    // The library: 10 pages, each with 19 categories; phrases spread evenly
    // over the 200 categories, every phrase with a short key.
    std::mt19937 random(2013);
    {
        PhraseTreeModel model;
        TMyFullTreeDbCls tree(store, model);
        DbTransaction transaction(connection);
        std::vector<PhraseTreeItem*> categories;
        for (int p = 0; p < 10; ++p) {
            auto page = std::make_shared<tNodeData>();
            page->_Type = 1;
            page->SetNameText(QStringLiteral("页%1").arg(p));
            PhraseTreeItem* pageItem = tree.AddTab(page);
            categories.push_back(pageItem);
            for (int c = 0; c < 19; ++c) {
                auto category = std::make_shared<tNodeData>();
                category->_Type = 1;
                category->SetNameText(QStringLiteral("类别%1-%2").arg(p).arg(c));
                categories.push_back(tree.AddType(pageItem, category, TMyFullTreeDbCls::AddMethod::AddChild));
            }
        }
        for (int i = 0; i < phrases; ++i) {
            auto phrase = std::make_shared<tNodeData>();
            phrase->SetNameText(phraseText(random, i));
            phrase->ShortKey = QStringLiteral("k%1").arg(i);
            tree.AddType(categories[std::size_t(i) % categories.size()], phrase,
                         TMyFullTreeDbCls::AddMethod::AddChild);
        }
        transaction.commit();
    }
    std::printf("library: %d phrases in 200 categories (10 pages), SQLite\n\n", phrases);

    PhraseTreeModel model;
    TMyFullTreeDbCls tree(store, model);
    const Figure load = median(5, [&] { tree.FillTabSheet(); });
    int shown = 0;
    for (PhraseTreeItem* item : model.displayOrder())
        shown += item->isCategory() ? 0 : 1;
    if (shown != phrases) {
        std::fprintf(stderr, "loaded %d phrases, not %d\n", shown, phrases);
        return 1;
    }

    using D = PhraseSearch::Direction;
    const QString absent = QStringLiteral("没有这样的短语");
    const QString initials = QStringLiteral("zzqx"); // no run of characters reads so
    const Figure text =
        median(21, [&] { PhraseSearch::DoFPage(model, D::Restart, absent, nullptr, nullptr); });
    const Figure pinyin =
        median(21, [&] { PhraseSearch::DoFPage(model, D::Restart, initials, nullptr, nullptr); });
    // The floor: the same walk comparing with QString::contains alone.
    const std::vector<PhraseTreeItem*> order = model.displayOrder();
    const Figure floor = median(21, [&] {
        int hits = 0;
        for (PhraseTreeItem* item : order)
            hits += item->data().GetNameText(false).contains(absent, Qt::CaseInsensitive) ? 1 : 0;
        if (hits < 0)
            std::printf("?");
    });
    // Whole syllables: every reading of every character is tried.
    const Figure syllables = median(21, [&] {
        PhraseSearch::DoFPage(model, D::Restart, QStringLiteral("zhongzhuan"), nullptr, nullptr);
    });
    // A hit: the search stops at the first phrase that reads so.
    const Figure hit = median(
        21, [&] { PhraseSearch::DoFPage(model, D::Restart, QStringLiteral("xwsd"), nullptr, nullptr); });

    // 200 typed characters with three keys.
    QString typed;
    const QStringList keys{QStringLiteral("&k17 "), QStringLiteral("&k4242 "), QStringLiteral("&k9999 ")};
    for (int k = 0; k < 3; ++k) {
        typed += QString(60, QChar(0x597D));
        typed += keys[k];
    }
    while (typed.size() < 200)
        typed += u'x';
    const ShortKeyExpander expander(&store, [](int) { return QString(); });
    const QString expanded = expander.RepShortKey(typed);
    if (expanded == typed) {
        std::fprintf(stderr, "nothing expanded\n");
        return 1;
    }
    const Figure expand = median(1001, [&] { expander.RepShortKey(typed); });
    const Figure scan = median(1001, [&] { expander.RepShortKey(QString(typed).replace(u'&', u'+')); });

    // Export every page, then import the file into a page of its own.
    PhraseTransfer transfer(store);
    QList<int> pages;
    for (const tNodeData& page : transfer.pages())
        pages << page.ID;
    const QString csv = dir.filePath(QStringLiteral("all.csv"));
    QString error;
    const Figure exportFigure = median(1, [&] {
        if (!transfer.ExportDataToTxt(csv, pages, &error)) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            std::exit(1);
        }
    });
    auto target = std::make_shared<tNodeData>();
    target->_Type = 1;
    target->SetNameText(QStringLiteral("导入"));
    const int targetId = tree.AddTab(target)->data().ID;
    PhraseImportResult imported;
    const Figure importFigure = median(1, [&] { imported = transfer.InputDataFromTxt(csv, targetId); });
    if (!imported.ok || imported.imported != phrases) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(imported.error));
        return 1;
    }

    report("load all pages (FillTabSheet)", load, 200);
    report("text search, whole library, no hit", text, 5);
    report("pinyin-initials search, whole library, no hit", pinyin, 5);
    report("full-pinyin search, whole library, no hit", syllables, 5);
    report("pinyin-initials search, first hit", hit, 5);
    report("RepShortKey, 200 characters, 3 keys", expand, 0.2);
    report("CSV import of every phrase (one transaction)", importFigure, 2000);
    report("CSV export of every phrase (no target)", exportFigure, 2000);
    std::printf("\nratio pinyin-initials search / text search              = %8.2f\n", pinyin.cpu / text.cpu);
    std::printf("ratio text search / bare QString::contains walk         = %8.2f\n", text.cpu / floor.cpu);
    std::printf("ratio RepShortKey 3 keys / same text without keys       = %8.2f\n", expand.cpu / scan.cpu);
    MyComm.reset();
    return 0;
}
