// verbando-cli phrases: the quick-phrase library from the command line:
// export pages to a phrase file, import one, show the tree, expand short keys
// as the chat input box does.
#include "CliCommand.h"

#include "app/RunServices.h"
#include "base/AppPaths.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "phrases/PhraseTransfer.h"
#include "phrases/ShortKeyExpander.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {
const QString kUsage = QStringLiteral(
    "phrases export FILE [--format csv|xml] [--page NAME]... | phrases import FILE [--format csv|xml] "
    "[--page NAME] | phrases list | phrases expand TEXT");

// Holds the open database for the length of one command. The constructor throws when the store
// cannot be opened, so a Library that exists has a usable store.
struct Library
{
    RunServices services;
    // Borrowed from services, which must stay alive as long as this pointer is used. Objects built
    // on it, such as PhraseTransfer, are therefore declared after the Library and destroyed before
    // it.
    TMyDbCls* store = nullptr;

    explicit Library(const CliContext& context) : services(GetSoftPath())
    {
        QString error;
        if (!services.openStore(context.dbUrl, &error))
            throw CliError{QStringLiteral("cannot open the database: %1").arg(error)};
        store = &services.store();
    }
};

// The format named, else the file's extension: ".xml" is the XML phrase
// file, anything else the text file.
QString formatFor(QString format, const QString& file)
{
    // Without --format the last suffix decides, in any case of letters: "shop.XML" gives xml,
    // while "shop.txt" and "shop" give csv.
    if (format.isEmpty())
        format = QFileInfo(file).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0
                     ? QStringLiteral("xml")
                     : QStringLiteral("csv");
    // Lower-cased first, so "--format XML" passes; callers can then compare with "xml" exactly.
    // Any other word is a usage error with exit code 2.
    format = format.toLower();
    if (format != QLatin1String("csv") && format != QLatin1String("xml"))
        throw CliError{QStringLiteral("--format is csv or xml, not '%1'").arg(format), 2};
    return format;
}

// The page of that name; throws when there is none.
tNodeData pageNamed(PhraseTransfer& transfer, const QString& name)
{
    for (const tNodeData& page : transfer.pages()) {
        // The comparison is exact, capitals and spaces included. If two pages share a name, the
        // first in the order of pages() is taken.
        if (page.GetNameText(true) == name)
            return page;
    }
    throw CliError{QStringLiteral("there is no page named '%1'").arg(name)};
}

// The page of that name, made (as "增加类组" makes one) when there is none yet:
// an import into a named page is how a fresh library gets its first page.
tNodeData pageNamedOrNew(PhraseTransfer& transfer, TMyDbCls& store, const QString& name, bool& made)
{
    // Set to false before the search and to true only after a successful save, because runImport
    // deletes the page again on failure and must not delete one that was there before.
    made = false;
    for (const tNodeData& page : transfer.pages()) {
        if (page.GetNameText(true) == name)
            return page;
    }
    // A new page is a category (type 1) at the top level (parent 0). It starts with ID 0, and the
    // save has to give it a positive one.
    tNodeData page;
    page.ID = 0;
    page.PID = 0;
    page._Type = 1;
    page.SetNameText(name);
    // Both the return value and the ID are checked, since the caller uses the ID as the import
    // target.
    if (!store.SaveNodeDb(page, 0) || page.ID <= 0)
        throw CliError{QStringLiteral("cannot make the page '%1'").arg(name)};
    made = true;
    return page;
}

int runExport(const CliContext& context, QStringList args)
{
    QStringList names;
    // Each call takes one occurrence out of args, so "--page A --page B" gives the names A and B.
    // An empty result ends the loop.
    for (QString name = cliTakeOption(args, QStringLiteral("--page")); !name.isEmpty();
         name = cliTakeOption(args, QStringLiteral("--page")))
        names << name;
    const QString named = cliTakeOption(args, QStringLiteral("--format"));
    // The options have to be taken out before this check; only FILE may be left.
    cliExpectArgs(args, 1, kUsage);
    const QString file = args.front();
    // Settled before the database is opened, so a wrong format fails without touching it.
    const QString format = formatFor(named, file);
    Library library(context);
    PhraseTransfer transfer(*library.store);
    QList<int> ids;
    QJsonArray pages;
    // No --page means every page that pages() returns. In both branches ids goes to the exporter
    // and pages, filled in step with it, only to the printed result.
    if (names.isEmpty()) {
        for (const tNodeData& page : transfer.pages()) {
            ids << page.ID;
            pages.append(page.GetNameText(true));
        }
    } else {
        for (const QString& name : names) {
            // A name that is not found throws here, before the export file is written.
            ids << pageNamed(transfer, name).ID;
            pages.append(name);
        }
    }
    // Can only happen without --page, as pageNamed throws for a name it does not find.
    if (ids.isEmpty())
        throw CliError{QStringLiteral("the phrase library has no pages to export")};
    QString error;
    const bool written = format == QLatin1String("xml") ? transfer.ExportDataToXml(file, ids, &error)
                                                        : transfer.ExportDataToTxt(file, ids, &error);
    if (!written)
        throw CliError{error};
    cliPrintJson(QJsonDocument(QJsonObject{{QStringLiteral("file"), file},
                                           {QStringLiteral("format"), format},
                                           {QStringLiteral("pages"), pages}}));
    return 0;
}

int runImport(const CliContext& context, QStringList args)
{
    // Trimmed, so a name made only of spaces counts as no --page at all.
    const QString pageName = cliTakeOption(args, QStringLiteral("--page")).trimmed();
    const QString named = cliTakeOption(args, QStringLiteral("--format"));
    cliExpectArgs(args, 1, kUsage);
    const QString file = args.front();
    const QString format = formatFor(named, file);
    Library library(context);
    PhraseTransfer transfer(*library.store);
    // Stays 0 for an XML import without --page; the importer then gets no particular page, and
    // "page" is printed as null.
    int target = 0;
    QString targetName;
    bool madePage = false;
    // Checked before a page may be made, so a mistyped file name does not leave a new empty page
    // in the library.
    if (!QFileInfo::exists(file))
        throw CliError{QStringLiteral("there is no file '%1'").arg(file)};
    // Declared outside the branch because the failure path below needs it to delete the page.
    tNodeData newPage;
    if (!pageName.isEmpty()) {
        newPage = pageNamedOrNew(transfer, *library.store, pageName, madePage);
        target = newPage.ID;
        targetName = pageName;
    } else if (format == QLatin1String("csv")) {
        // Phrases of a text file need a page; the first one, as the import
        // dialog proposes.
        const QList<tNodeData> pages = transfer.pages();
        // No page is made up silently: a text import into an empty library has to name one.
        if (pages.isEmpty())
            throw CliError{
                QStringLiteral("the phrase library has no page to import into; name one with --page "
                               "NAME and it is made")};
        target = pages.front().ID;
        targetName = pages.front().GetNameText(true);
    }
    // Progress on standard error, a line per hundredth.
    int shown = -1;
    // The callback holds a reference to the local counter, which is sound as long as it is called
    // only while the import below runs.
    transfer.setProgress([&shown](int done, int total) {
        // The product is taken in 64 bits, as done * 100 would overflow an int from about 21.5
        // million on. A total of 0 counts as 100 percent.
        const int percent = total > 0 ? int(qint64(done) * 100 / total) : 100;
        // Prints only when the whole percentage changes. With a total of 250, item 1 gives 0 and
        // is printed, item 2 gives 0 again and is not, item 3 gives 1 and is printed. The start
        // value of -1 lets the 0 through.
        if (percent != shown) {
            shown = percent;
            cliPrintError(QStringLiteral("importing: %1/%2").arg(done).arg(total));
        }
    });
    const PhraseImportResult result = format == QLatin1String("xml")
                                          ? transfer.InputDataFromXml(file, target)
                                          : transfer.InputDataFromTxt(file, target);
    if (!result.ok) {
        // A page made for this import and left empty would only confuse.
        if (madePage)
            library.store->DelNodeDataDb(newPage);
        throw CliError{QStringLiteral("nothing imported: %1").arg(result.error)};
    }
    QJsonObject out{{QStringLiteral("file"), file},
                    {QStringLiteral("format"), format},
                    {QStringLiteral("imported"), result.imported},
                    {QStringLiteral("skipped"), result.skipped}};
    // A default QJsonValue is null, so the key is present even when no page was chosen.
    out.insert(QStringLiteral("page"), targetName.isEmpty() ? QJsonValue() : QJsonValue(targetName));
    out.insert(QStringLiteral("pageMade"), madePage);
    cliPrintJson(QJsonDocument(out));
    return 0;
}

// Builds the subtree below one category by calling itself for each category among the children; it
// ends at categories without any. Called with 0 it gives the whole library, since top-level pages
// have parent 0.
QJsonArray treeJson(TMyDbCls& store, int id)
{
    // Only the ID and the category type are filled in; this node serves to ask the store for the
    // children and is never saved.
    tNodeData parent;
    parent.ID = id;
    parent._Type = 1;
    tNodeDataList children;
    store.GetNodeDataList(parent, children);
    QJsonArray out;
    for (const auto& node : children) {
        QJsonObject entry{{QStringLiteral("id"), node->ID}, {QStringLiteral("Sort"), node->Sort}};
        // Type 0 is a phrase, any other type a category. The two kinds have different keys, so a
        // reader can tell them apart by "category" or "phrase".
        if (node->_Type != 0) {
            entry.insert(QStringLiteral("category"), node->GetNameText(true));
            entry.insert(QStringLiteral("children"), treeJson(store, node->ID));
        } else {
            entry.insert(QStringLiteral("phrase"), node->GetNameText(false));
            // Empty short keys and questions are left out, so a missing key means empty.
            if (!node->ShortKey.isEmpty())
                entry.insert(QStringLiteral("shortKey"), node->ShortKey);
            if (!node->cAdvisoryMsg.isEmpty())
                entry.insert(QStringLiteral("question"), node->cAdvisoryMsg.text());
        }
        out.append(entry);
    }
    return out;
}

// Works on a copy of the arguments. A missing sub-command becomes an empty string, matches none of
// the branches and ends in the usage error with exit code 2.
int runPhrases(CliContext& context)
{
    QStringList args = context.args;
    const QString sub = args.isEmpty() ? QString() : args.takeFirst();
    if (sub == QLatin1String("export"))
        return runExport(context, args);
    if (sub == QLatin1String("import"))
        return runImport(context, args);
    if (sub == QLatin1String("list")) {
        // The argument count is checked before the database is opened, here and in the other
        // sub-commands.
        cliExpectArgs(args, 0, kUsage);
        Library library(context);
        cliPrintJson(QJsonDocument(treeJson(*library.store, 0)));
        return 0;
    }
    if (sub == QLatin1String("expand")) {
        cliExpectArgs(args, 1, kUsage);
        Library library(context);
        // No prompt window here: "&" and a digit take the phrase of that key.
        const ShortKeyExpander expander(library.store, {});
        const QString expanded = expander.RepShortKey(args.front());
        cliPrintJson(QJsonDocument(QJsonObject{{QStringLiteral("text"), args.front()},
                                               {QStringLiteral("expanded"), expanded},
                                               {QStringLiteral("changed"), expanded != args.front()}}));
        return 0;
    }
    throw CliError{QStringLiteral("usage: verbando-cli ") + kUsage, 2};
}

CliRegistration registration{{QStringLiteral("phrases"),
                              QStringLiteral("phrases export|import FILE [--format csv|xml] [--page NAME] | "
                                             "phrases list | phrases expand TEXT   quick phrases"),
                              &runPhrases}};
} // namespace
