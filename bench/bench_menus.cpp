// Costs of the reply-menu steps a conversation worker runs each menu turn:
// reading a menu file (done only when the bound menu changes), the cached
// InitMenu check (done every turn) and one dialogue turn, on the demo menu and
// on a large generated menu, so the ratios show what caching and menu size cost.
#include "base/AppPaths.h"
#include "menus/MenuListText.h"
#include "menus/TMenuInfo.h"
#include "menus/TMenuNode.h"
#include "menus/TMyDoMenu.h"
#include "records/TMyComm.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {
// A menu of `branches` sub-menus with `leaves` leaves each.
void writeLargeMenu(const QString& name, int branches, int leaves)
{
    TMenuInfo menu(name);
    MenuTree tree(1);
    tree[0].node = menu.AddNode();
    tree[0].node->Caption = QStringLiteral("主菜单");
    tree[0].node->iType = 1;
    QStringList titles;
    // Numbering in captions and answers starts at 1, so b = 0 gives the first sub-menu its 1.
    for (int b = 0; b < branches; ++b) {
        MenuTreeItem branch;
        branch.node = menu.AddNode();
        branch.node->Caption = QStringLiteral("分类%1").arg(b + 1);
        branch.node->iType = 1;
        titles.append(branch.node->Caption);
        QStringList leafTitles;
        for (int l = 0; l < leaves; ++l) {
            MenuTreeItem leaf;
            leaf.node = menu.AddNode();
            leaf.node->Caption = QStringLiteral("问题%1").arg(l + 1);
            leaf.node->iType = 1;
            leaf.node->cText = {QStringLiteral("这是第%1类第%2个问题的回答。").arg(b + 1).arg(l + 1)};
            leafTitles.append(leaf.node->Caption);
            branch.children.push_back(leaf);
        }
        // Built only after the inner loop, because the sub-menu's own text is made from the
        // captions of all its leaves.
        branch.node->cText = makeMenuListText(leafTitles, false);
        // push_back stores a copy, so the branch must already have its children; leaves added to
        // it later would not reach the tree.
        tree[0].children.push_back(branch);
    }
    tree[0].node->cText = makeMenuListText(titles, true);
    // The file is saved only if ReWriteXml succeeds. A failure of either is printed and the run
    // goes on.
    if (!menu.ReWriteXml(tree) || !menu.SaveXmlFile(TMenuInfo::menuPath(name)))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
}

void loadMenu(benchmark::State& state, const QString& name)
{
    for (auto _ : state) {
        // A new object for each pass, so no pass finds a menu that an earlier one loaded. Its
        // construction and destruction are timed too.
        TMenuInfo menu;
        benchmark::DoNotOptimize(menu.InitMenu(name));
    }
}

void cachedInit(benchmark::State& state, const QString& name)
{
    TMenuInfo menu;
    // The first load happens outside the timed loop; the timed calls then repeat the same name on
    // the same object.
    menu.InitMenu(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(menu.InitMenu(name));
}

// A buyer at the last sub-menu choosing its last leaf: the deepest lookups.
void menuTurn(benchmark::State& state, const QString& name)
{
    TMenuInfo menu;
    menu.InitMenu(name);
    TMyDoMenu doMenu(&menu);
    const TMenuNodeList& list = menu.MenuNodeList();
    const TMenuNode* root = menu.FirstMenuNode();
    int branches = 0;
    // Child keys are tried from 1 upwards until one is missing. With keys 1 to 40 present, the
    // lookup of 41 fails and leaves branches at 40, which is also the last key.
    while (list.GetMenuNode(root->cTag, QString::number(branches + 1)))
        ++branches;
    const TMenuNode* branch = list.GetMenuNode(root->cTag, QString::number(branches));
    int leaves = 0;
    while (list.GetMenuNode(branch->cTag, QString::number(leaves + 1)))
        ++leaves;
    const QString last = branch->GetNodeAnswersStr();
    // With 50 leaves the choice is "50"; a sub-menu without leaves still gives "1", not "0".
    const QString choice = QString::number(std::max(leaves, 1));
    for (auto _ : state) {
        // Every pass replays the same choice against the same previous answer on one TMyDoMenu,
        // with the strings prepared outside the loop.
        doMenu.DoMenu(choice, last, QStringLiteral("buyer"));
        doMenu.FillAnswersRet();
        benchmark::DoNotOptimize(doMenu.AnswersMsgStr().size());
    }
    state.counters["entries"] = list.Count();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    setSoftPath(home.path());
    ensureHomeFolders(home.path());
    MyComm = std::make_unique<TMyComm>();
    // Must come before MyMenuPath is read for the copy below.
    MyComm->SetHomeFolder(home.path());
    QFile::copy(QStringLiteral(VERBANDO_SOURCE_DIR "/data/demo/Menu/demo.xml"),
                MyComm->MyMenuPath.get() + "demo.xml");
    // 1 root, 40 sub-menus and 40 × 50 leaves make 2041 nodes.
    writeLargeMenu(QStringLiteral("large"), 40, 50);

    for (const char* name : {"demo", "large"}) {
        const QString menu = QString::fromLatin1(name);
        // The registered function keeps its own copy of menu, so the loop variable may go out of
        // scope before the run. The names built here are the ones the ratios below look up, so
        // change both together.
        benchmark::RegisterBenchmark((std::string("load/") + name).c_str(), loadMenu, menu);
        benchmark::RegisterBenchmark((std::string("cachedInit/") + name).c_str(), cachedInit, menu);
        benchmark::RegisterBenchmark((std::string("turn/") + name).c_str(), menuTurn, menu);
    }
    benchmark::Initialize(&argc, argv);

    // Processor time: the machine may be shared.
    RatioReporter reporter(RatioReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* a, const char* b) { reporter.printRatio(a, b, "%10.1f"); };
    ratio("load/demo", "cachedInit/demo");
    ratio("load/large", "cachedInit/large");
    ratio("load/demo", "turn/demo");
    ratio("turn/large", "turn/demo");
    ratio("load/large", "load/demo");
    benchmark::Shutdown();
    // Released here, while app and the temporary folder still exist; both are destroyed when main
    // returns.
    MyComm.reset();
    return 0;
}
