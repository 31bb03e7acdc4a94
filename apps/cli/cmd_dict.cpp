// verbando-cli dict: builds a dictionary file from a word list and shows how
// a text is cut into dictionary words.
#include "CliCommand.h"

#include "base/AppPaths.h"
#include "matching/DictBuilder.h"
#include "matching/ShippedDictionary.h"
#include "matching/TDictH.h"
#include "matching/TMyDict.h"

#include <QFileInfo>
#include <QSaveFile>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <vector>

namespace {
const QString kBuildUsage = QStringLiteral(
    "dict build [--min-length N] [--max-length N] WORDLIST OUT   build a Dict.dat from a word list");
const QString kCommonUsage =
    QStringLiteral("dict common [--min-count N] WORDLIST OUT   write the counts of the list's common words");
const QString kSegmentUsage =
    QStringLiteral("dict segment [--dict FILE] TEXT   cut a text into dictionary words");

// An option left out reads as "0", so the builder gets 0 both for a missing limit and for an
// explicit one. Text that is no int, such as "abc", and negative values such as -1 end in a
// CliError with code 2, the code the other wrong-usage errors of this command carry.
int takeLength(QStringList& args, const QString& name)
{
    const QString text = cliTakeOption(args, name, QStringLiteral("0"));
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0)
        throw CliError{QStringLiteral("%1 needs a number of characters, not '%2'").arg(name, text), 2};
    return value;
}

int runBuild(QStringList args)
{
    // The options have to leave the list before the arguments are counted: "--min-length 2
    // words.txt out.dat" holds four strings, but only the two paths may remain for cliExpectArgs.
    const int minLength = takeLength(args, QStringLiteral("--min-length"));
    const int maxLength = takeLength(args, QStringLiteral("--max-length"));
    cliExpectArgs(args, 2, kBuildUsage);
    QString text;
    QString error;
    if (!DictBuilder::readWordListFile(args.at(0), text, &error))
        throw CliError{error};
    DictBuilder builder;
    builder.setLengthLimits(minLength, maxLength);
    builder.addWordListText(text);
    // Checked before writing, so a list without a usable word leaves an existing OUT file as it
    // was.
    if (builder.wordCount() == 0)
        throw CliError{QStringLiteral("%1 holds no usable word").arg(args.at(0))};
    if (!builder.writeFile(args.at(1), &error))
        throw CliError{error};
    cliPrintJson(
        QJsonDocument(QJsonObject{{QStringLiteral("words"), builder.wordCount()},
                                  {QStringLiteral("file"), QFileInfo(args.at(1)).absoluteFilePath()}}));
    return 0;
}

// The word counts the similar-question search takes as its prior: every
// word of one to five common ideographs counted at least N times (100 by
// default), and the total of every count of the list.
int runCommon(QStringList args)
{
    const QString minText = cliTakeOption(args, QStringLiteral("--min-count"), QStringLiteral("100"));
    bool ok = false;
    const qint64 minCount = minText.toLongLong(&ok);
    // toLongLong takes whole numbers only, so "12.5" fails through ok and "0" through the range
    // test.
    if (!ok || minCount < 1)
        throw CliError{QStringLiteral("--min-count needs a whole number above 0, not '%1'").arg(minText), 2};
    cliExpectArgs(args, 2, kCommonUsage);
    QString text;
    QString error;
    if (!DictBuilder::readWordListFile(args.at(0), text, &error))
        throw CliError{error};
    qint64 total = 0;
    std::vector<std::pair<QString, qint64>> kept;
    // The lines and fields are views into text, which must stay alive and unchanged through the
    // loop. Trimming also drops the CR of a CR LF file. Only spaces separate fields, and a run of
    // them counts as one: "word  500 x" gives the word, the count 500 and a third field that is
    // ignored.
    for (QStringView line : QStringView(text).split(u'\n')) {
        const QList<QStringView> fields = line.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        const qint64 count = fields.at(1).toLongLong(&ok);
        if (!ok || count <= 0)
            continue;
        // The total grows before the filters below, so it also covers words that are not kept.
        // With the default minimum, counts of 500 and 40 give a total of 540 although only the
        // first can be written.
        total += count;
        const QStringView word = fields.at(0);
        // size() counts UTF-16 units and the ideograph test looks at one unit at a time. The word
        // cannot be empty here, since empty fields were skipped, so all_of has at least one unit
        // to judge.
        if (count < minCount || word.size() > 5 ||
            !std::all_of(word.begin(), word.end(), [](QChar c) { return isCommonIdeograph(c.unicode()); }))
            continue;
        kept.emplace_back(word.toString(), count);
    }
    if (kept.empty())
        throw CliError{QStringLiteral("%1 holds no counted word").arg(args.at(0))};
    // Highest count first; equal counts fall back to the word, so the order does not depend on the
    // order of the input lines. A word listed twice is not merged and gives two rows.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // The total has to stand in the header because the rows cannot give it back: they lack the
    // words that were filtered out.
    QString out = QStringLiteral("# Word counts of %1 (words counted at least %2 times)\n# total %3\n")
                      .arg(QFileInfo(args.at(0)).fileName())
                      .arg(minCount)
                      .arg(total);
    for (const auto& [word, count] : kept)
        out += word + u'\t' + QString::number(count) + u'\n';
    // QSaveFile writes to a temporary file and replaces OUT only at commit, so a failed write
    // keeps the old file whole.
    QSaveFile file(args.at(1));
    if (!file.open(QIODevice::WriteOnly) || file.write(out.toUtf8()) < 0 || !file.commit())
        throw CliError{QStringLiteral("cannot write %1: %2").arg(args.at(1), file.errorString())};
    cliPrintJson(
        QJsonDocument(QJsonObject{{QStringLiteral("words"), qint64(kept.size())},
                                  {QStringLiteral("total"), total},
                                  {QStringLiteral("file"), QFileInfo(args.at(1)).absoluteFilePath()}}));
    return 0;
}

int runSegment(QStringList args)
{
    QString dictFile = cliTakeOption(args, QStringLiteral("--dict"));
    if (args.isEmpty())
        throw CliError{QStringLiteral("usage: verbando-cli %1").arg(kSegmentUsage), 2};
    // Unquoted words arrive as separate arguments and are joined again with single spaces, which
    // is why the arguments are not counted here.
    const QString text = args.join(u' ');
    if (dictFile.isEmpty()) {
        // The home is seeded as the program seeds it at first start: a home
        // that does not exist yet is created, else the copy has nowhere to go.
        dictFile = GetSoftPath() + QStringLiteral("Dict.dat");
        if (!QFileInfo::exists(dictFile)) {
            if (!ensureHomeFolders(GetSoftPath()))
                throw CliError{QStringLiteral("cannot create the home folder %1").arg(GetSoftPath())};
            if (!installShippedDictionary(GetSoftPath()))
                throw CliError{
                    QStringLiteral("no dictionary at %1 and no shipped Dict.dat to copy there (build the "
                                   "verbando_dictionary target, or pass --dict FILE)")
                        .arg(dictFile)};
        }
    }
    if (!QFileInfo::exists(dictFile))
        throw CliError{QStringLiteral("no dictionary at %1").arg(dictFile)};
    TMyDict dict;
    // A load that reports failure but still left entries is accepted; only a failed load with an
    // empty dictionary is an error.
    if (!dict.LoadDictFromFile(dictFile) && dict.DictLen() == 0)
        throw CliError{QStringLiteral("%1 is not a usable dictionary").arg(dictFile)};
    QStringList words;
    dict.GetMaxWordList(text, words);
    cliPrintJson(QJsonDocument(QJsonArray::fromStringList(words)));
    return 0;
}

int runDict(CliContext& context)
{
    QStringList args = context.args;
    const QString sub = args.isEmpty() ? QString() : args.takeFirst();
    if (sub == QLatin1String("build"))
        return runBuild(args);
    if (sub == QLatin1String("common"))
        return runCommon(args);
    if (sub == QLatin1String("segment"))
        return runSegment(args);
    throw CliError{QStringLiteral("usage: verbando-cli %1\n       verbando-cli %2\n       verbando-cli %3")
                       .arg(kBuildUsage, kCommonUsage, kSegmentUsage),
                   2};
}

// Built during static initialisation, before main. runDict is local to this file, so the pointer
// passed here is how the command gets called from outside.
CliRegistration registration{
    {QStringLiteral("dict"), QStringLiteral("dict build|common|segment ...   word dictionary"), &runDict}};
} // namespace
