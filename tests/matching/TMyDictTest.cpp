/*
 * Writes small dictionary files, loads them and checks which words come out of a text.
 * Segmentation walks the text from left to right, takes the first listed word that fits at a
 * position and resumes behind it; a slow version built on the plain group walk serves as the
 * reference. Loading is tried with different encodings, wrong counts, altered index slots and
 * damaged or missing files, to see what stays usable afterwards. The last tests reload during
 * concurrent reads and segment everyday questions with the real dictionary if the build has one.
 */
#include "DictFiles.h"
#include "TestSupport.h"

#include "base/AppPaths.h"
#include "matching/KeywordList.h"
#include "matching/TMyDict.h"

#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <thread>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {
QStringList segment(const TMyDict& dict, const QString& text)
{
    QStringList words;
    dict.GetMaxWordList(text, words);
    return words;
}

// Segmentation written out with the plain group walk, to hold the fast lookup against.
QStringList segmentByScan(const TMyDict& dict, const QString& text)
{
    QStringList words;
    qsizetype p = 0;
    while (p < text.size()) {
        // Words start at U+4E00 to U+9FA5 here, a narrower range than the one GetStrOrd accepts,
        // which ends at U+9FBF.
        if (text.at(p).unicode() >= 0x4E00 && text.at(p).unicode() <= 0x9FA5) {
            const QString word = dict.FindWordByScan(QStringView(text).sliced(p));
            if (!word.isEmpty()) {
                words.append(word);
                // Resuming behind the word keeps matches from overlapping. The word is not empty
                // at this point, so the loop moves forward.
                p += word.size();
                continue;
            }
        }
        ++p;
    }
    return words;
}

QStringList L(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

class DictTest : public HomeFolderTest
{
protected:
    // Passes on the loader's result, which is false for a wrong word count too, although the words
    // can then be used.
    bool load(const DatLayout& layout, TMyDict& dict, const QString& name = QStringLiteral("Dict.dat"))
    {
        writeFile(name, makeDat(layout));
        return dict.LoadDictFromDat(name);
    }
};
} // namespace

// The ordinal is the distance of the first UTF-16 unit from U+4E00: 中 is U+4E2D, so 0x2D or 45.
// The highest is 0x9FBF - 0x4E00 = 20927. An emoji gives -1 because its first unit is a surrogate.
TEST(DictOrdinal, FirstCharacterRange)
{
    struct Case
    {
        QString text;
        int ordinal;
    } cases[] = {
        {QString(), -1},
        {QStringLiteral("a"), -1},
        {QString(QChar(0x4DFF)), -1},
        {QString(QChar(0x4E00)), 0},
        {U("中华"), 0x4E2D - 0x4E00},
        {QString(QChar(0x9FA5)), 0x9FA5 - 0x4E00},
        {QString(QChar(0x9FBF)), 20927},
        {QString(QChar(0x9FC0)), -1},
        {QString(QChar(0xD83D)) + QChar(0xDE00), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMyDict::GetStrOrd(c.text), c.ordinal) << c.text.toStdString();
}

TEST_F(DictTest, FirstWordInFileOrderWins)
{
    struct Case
    {
        QStringList lines;
        QString text;
        QStringList words;
    } cases[] = {
        // The shorter word listed first is taken, and scanning resumes at 人.
        {L({"中华", "中华人民", "人民", "共和国"}), U("中华人民共和国"), L({"中华", "人民", "共和国"})},
        // Listed the other way round the longer word wins and scanning resumes at 共.
        {L({"中华人民", "中华", "人民", "共和国"}), U("中华人民共和国"), L({"中华人民", "共和国"})},
        // Latin letters, digits and punctuation are skipped one by one.
        {L({"好的"}), U("ABC好的"), L({"好的"})},
        {L({"好的"}), U("好的,好的!12好的"), L({"好的", "好的", "好的"})},
        // CJK characters that start no word yield nothing.
        {L({"好的"}), U("我想问一下"), QStringList()},
        // Single characters are words only when listed.
        {L({"我", "想问"}), U("我想问"), L({"我", "想问"})},
        // A word never overlaps the one before it.
        {L({"一下", "下单"}), U("一下单"), L({"一下"})},
        // Words may hold non-CJK characters after the first one.
        {L({"卡拉OK", "卡拉"}), U("去卡拉OK吧"), L({"卡拉OK"})},
        {QStringList(), U("中华人民共和国"), QStringList()},
    };
    for (const Case& c : cases) {
        TMyDict dict;
        ASSERT_TRUE(load({c.lines}, dict));
        EXPECT_EQ(segment(dict, c.text), c.words) << c.text.toStdString();
        // The slow walk has to meet the same expectations, which lets it act as the reference in
        // the random tests further down.
        EXPECT_EQ(segmentByScan(dict, c.text), c.words) << c.text.toStdString();
    }
}

TEST_F(DictTest, WordsBeyondCommonIdeographsAreFoundButNeverSegmented)
{
    // The first characters of both words lie above U+9FA5 but have groups in the index. FindWord
    // therefore finds them, while segmentation steps over such characters one by one.
    const QString rare = QString(QChar(0x9FA6)) + QChar(0x9FB0);
    const QString last = QString(QChar(0x9FBF)) + QChar(0x4E00);
    TMyDict dict;
    ASSERT_TRUE(load({QStringList{U("好的"), rare, last}}, dict));
    EXPECT_EQ(dict.FindWord(QString(rare + U("好的"))), rare);
    EXPECT_EQ(dict.FindWord(last), last); // group of the last ordinal ends at the end mark slot
    // The U+4E00 that ends the text could start a word, but none is listed for it, so 好的 is all
    // that comes out.
    EXPECT_EQ(segment(dict, rare + U("好的") + last), L({"好的"}));
}

// Each row stores the same three words, with a byte order mark for UTF-8 and UTF-16 and without
// one for ANSI, and with CRLF, LF or a lone CR between lines. The loaded list must not show the
// difference.
TEST_F(DictTest, EncodingsAndLineEnds)
{
    const QStringList lines = L({"中华", "人民", "好的"});
    struct Case
    {
        WordListEncoding encoding;
        QString lineEnd;
    } cases[] = {
        {WordListEncoding::Utf8Bom, QStringLiteral("\r\n")},
        {WordListEncoding::Utf16LeBom, QStringLiteral("\r\n")},
        {WordListEncoding::Utf16BeBom, QStringLiteral("\r\n")},
        {WordListEncoding::Ansi, QStringLiteral("\r\n")},
        {WordListEncoding::Utf8Bom, QStringLiteral("\n")},
        {WordListEncoding::Ansi, QStringLiteral("\r")},
    };
    for (const Case& c : cases) {
        TMyDict dict;
        DatLayout layout{lines};
        layout.encoding = c.encoding;
        layout.lineEnd = c.lineEnd;
        EXPECT_TRUE(load(layout, dict)) << int(c.encoding);
        EXPECT_EQ(dict.DictList(), lines) << int(c.encoding);
        EXPECT_EQ(segment(dict, U("中华人民好的")), lines) << int(c.encoding);
    }
}

TEST_F(DictTest, HeaderAndIndexAreKeptAsRead)
{
    TMyDict dict;
    DatLayout layout{L({"中华人民", "中华", "好的"})};
    ASSERT_TRUE(load(layout, dict));
    EXPECT_EQ(dict.DictLen(), 3);
    EXPECT_EQ(dict.DictH().DictCount, 3);
    // Four is the number of characters in 中华人民, the longest of the three lines.
    EXPECT_EQ(dict.DictH().DictLength, 4);
    EXPECT_FLOAT_EQ(dict.DictH().Version, 1.0f);
    EXPECT_EQ(dict.DictIndex(), groupIndex(layout.lines));
}

TEST_F(DictTest, CountThatDiffersFromTheLinesStillProvidesTheWords)
{
    for (qint32 count : {0, 1, 99}) {
        TMyDict dict;
        DatLayout layout{L({"中华", "好的"})};
        layout.count = count;
        // A false result does not mean an empty dictionary: a header count of 0, 1 or 99 for two
        // lines is reported as a failure, yet both words stay searchable. Callers that need to
        // know whether there are words have to look at DictLen.
        EXPECT_FALSE(load(layout, dict));
        EXPECT_EQ(dict.DictLen(), 2);
        EXPECT_EQ(segment(dict, U("好的中华")), L({"好的", "中华"}));
    }
}

TEST_F(DictTest, IndexBoundsDecideWhichGroupsAreSearched)
{
    // Lines: 0 中华, 1 中国, 2 人民, 3 好的. 中 = ordinal 0x2D, 人 = 0x15A, 好 = 0x597D.
    const QStringList lines = L({"中华", "中国", "人民", "好的"});
    // The group of 中 starts at the line held in slot zhong and ends at the line held in slot zhong
    // + 1, both included; in the well-formed index these are 0 and 1.
    const int zhong = 0x4E2D - 0x4E00;
    struct Case
    {
        const char* what;
        int slot;
        qint32 value;
        QString text;
        QString word;
    } cases[] = {
        {"well formed", -1, 0, U("中国"), U("中国")},
        {"end slot -1", zhong + 1, -1, U("中国"), QString()},
        {"end before start", zhong + 1, -5, U("中华"), QString()},
        {"end at the last line", zhong + 1, 3, U("中国"), U("中国")},
        {"end past the words", zhong + 1, 4, U("中国"), QString()},
        {"start past the words", zhong, 4, U("中华"), QString()},
        {"start -1", zhong, -1, U("中华"), QString()},
        // A group that ends too early loses its later words.
        {"end too early", zhong + 1, 0, U("中国"), QString()},
        // A start that is too late skips the earlier words.
        {"start too late", zhong, 1, U("中华"), QString()},
    };
    for (const Case& c : cases) {
        std::vector<qint32> index = groupIndex(lines);
        if (c.slot >= 0)
            index[c.slot] = c.value;
        DatLayout layout{lines};
        layout.index = index;
        TMyDict dict;
        load(layout, dict);
        EXPECT_EQ(dict.FindWord(c.text), c.word) << c.what;
        EXPECT_EQ(dict.FindWordByScan(c.text), c.word) << c.what;
    }
}

TEST_F(DictTest, BadFilesLeaveTheDictionaryEmpty)
{
    const QByteArray good = makeDat({L({"好的"})});
    QByteArray shortContent = zlibCompress(QByteArray(100, 'x'));
    // The header takes 12 bytes and the index 83716, which is 20929 slots of four bytes: one for
    // each ordinal from 0 to 20927 and the end mark. Content that lacks the last of these bytes
    // must be refused.
    QByteArray headerOnly = zlibCompress(datContent({L({"好的"})}).left(12 + 83716 - 1));
    struct Case
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"not zlib", QByteArray("this is no dictionary at all")},
        {"truncated stream", good.left(good.size() / 2)},
        {"corrupt stream",
         [&] {
             QByteArray b = good;
             // The first two bytes, which are the zlib header, stay intact, so the damage is met
             // while inflating. XOR with a non-zero value changes each byte it touches.
             for (qsizetype i = 2; i < b.size(); i += 7)
                 b[i] = char(b[i] ^ 0x5A);
             return b;
         }()},
        {"empty content", zlibCompress(QByteArray())},
        {"shorter than header", shortContent},
        {"one byte short of the index", headerOnly},
        {"inflates past the limit", zlibBomb(TMyDict::kMaxInflatedBytes + 1)},
    };
    for (const Case& c : cases) {
        TMyDict dict;
        writeFile(QStringLiteral("Dict.dat"), good);
        // Loading a good file first shows that a bad one clears the words already held, unlike a
        // missing file, which leaves them alone.
        ASSERT_TRUE(dict.LoadDictFromDat(QStringLiteral("Dict.dat")));
        writeFile(QStringLiteral("Dict.dat"), c.bytes);
        EXPECT_FALSE(dict.LoadDictFromDat(QStringLiteral("Dict.dat"))) << c.what;
        EXPECT_EQ(dict.DictLen(), 0) << c.what;
        EXPECT_TRUE(dict.DictList().isEmpty()) << c.what;
        EXPECT_TRUE(segment(dict, U("好的好的")).isEmpty()) << c.what;
    }
    // None of the failed loads may have produced a message.
    EXPECT_TRUE(messages().entries().empty());
}

#ifndef Q_OS_WIN
// Named pipes and /dev/zero are POSIX's; Windows has neither in its file system.
// The file is inflated as a stream: a pipe in its place would block the
// start-up and a device would feed it without end.
TEST_F(DictTest, OnlyARegularFileIsLoaded)
{
    TMyDict dict;
    const QString pipe = GetSoftPath() + QStringLiteral("Pipe.dat");
    // mkfifo needs the full path, while LoadDictFromDat takes the bare name. No writer opens the
    // pipe, so an ordinary blocking open for reading would wait forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(dict.LoadDictFromDat(QStringLiteral("Pipe.dat")));
    EXPECT_FALSE(dict.LoadDictFromFile(QStringLiteral("/dev/zero")));
    EXPECT_EQ(dict.DictLen(), 0);
}
#endif

TEST_F(DictTest, MissingFileKeepsWhatWasLoaded)
{
    TMyDict dict;
    EXPECT_FALSE(dict.LoadDictFromDat(QStringLiteral("Dict.dat")));
    EXPECT_EQ(dict.DictLen(), 0);
    ASSERT_TRUE(load({L({"好的"})}, dict));
    // A file that is not there fails before anything is replaced, so the words loaded earlier
    // still answer.
    EXPECT_FALSE(dict.LoadDictFromDat(QStringLiteral("Nothing.dat")));
    EXPECT_EQ(segment(dict, U("好的")), L({"好的"}));
}

TEST_F(DictTest, OddQuestionsAreHandled)
{
    TMyDict dict;
    ASSERT_TRUE(load({L({"好的", "发货"})}, dict));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, a surrogate pair
    // Each half of a surrogate pair stands alone here, one before and one after the word, and is
    // skipped like other characters that start no word.
    const QString lone = QString(QChar(0xD800)) + U("好的") + QChar(0xDC00);
    struct Case
    {
        QString text;
        int words;
    } cases[] = {
        {QString(10000, QChar(u'，')), 0},
        {QStringLiteral("!?.,;:()[]{}<>\"'~`@#$%^&*-_=+|\\/"), 0},
        {emoji + U("好的") + emoji + emoji + U("发货"), 2},
        {lone, 1},
        {QString(QChar(0xDC00)) + QChar(0xD800), 0},
        {U("好的发货").repeated(2500), 5000},
        {QString(QChar(0x4E00)).repeated(10000), 0},
    };
    // The repeated text has two words in four characters, so 2500 copies give 5000. U+4E00
    // repeated gives none, because no listed word starts with it and each position is tried in
    // vain.
    for (const Case& c : cases)
        EXPECT_EQ(segment(dict, c.text).size(), c.words);
}

TEST_F(DictTest, SegmentingIntoKeywordListDropsRepeats)
{
    TMyDict dict;
    ASSERT_TRUE(load({L({"好的", "发货", "什么"})}, dict));
    KeywordList list;
    dict.GetMaxWordList(U("什么发货好的发货好的"), list);
    // The text yields 什么, 发货, 好的, 发货, 好的. The expected list is built from a different order, so
    // the equality also shows that items() does not depend on the order of adding.
    EXPECT_EQ(list.items(), KeywordList(L({"发货", "好的", "什么"})).items());
    EXPECT_EQ(list.count(), 3);
}

// The fast lookup must give the answer of the plain group walk for any file,
// including files whose groups are out of order or whose index is wrong.
TEST_F(DictTest, FastLookupAgreesWithTheGroupWalk)
{
    // The fixed seed repeats the same files and texts in each run, so a failing round can be
    // reproduced. U+9FBF is in the alphabet to reach the last group, which ends at the end mark
    // slot.
    QRandomGenerator rng(20260101);
    const QString alphabet = U("中华人民共和国好的发货什么时候") + QChar(0x9FBF) + QStringLiteral("a1");
    auto randomText = [&](int maxLen) {
        QString s;
        const int n = 1 + int(rng.bounded(maxLen));
        for (int i = 0; i < n; ++i)
            s += alphabet.at(rng.bounded(int(alphabet.size())));
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        QStringList lines;
        const int count = 1 + int(rng.bounded(40));
        // About one line in ten is empty. The others are in random order, so lines with the same
        // first character can lie apart.
        for (int i = 0; i < count; ++i)
            lines.append(rng.bounded(10) == 0 ? QString() : randomText(5));
        std::vector<qint32> index = groupIndex(lines);
        if (round % 2 == 1) {
            // Scramble a few slots of the characters in use.
            for (int i = 0; i < 6; ++i) {
                // The last two characters of the alphabet, a and 1, are left out: their ordinal is
                // -1, which would reach in front of the vector.
                const int k = TMyDict::GetStrOrd(QString(alphabet.at(rng.bounded(int(alphabet.size()) - 2))));
                // Changes either the start slot of the character or the slot after it. The values
                // run from -1 to count, so they can fall one step outside the existing lines on
                // both sides.
                index[k + int(rng.bounded(2))] = qint32(rng.bounded(count + 2)) - 1;
            }
        }
        DatLayout layout{lines};
        layout.index = index;
        TMyDict dict;
        load(layout, dict);
        for (int t = 0; t < 30; ++t) {
            const QString text = randomText(12);
            ASSERT_EQ(dict.FindWord(text), dict.FindWordByScan(text)) << round << " " << text.toStdString();
            ASSERT_EQ(segment(dict, text), segmentByScan(dict, text)) << round;
        }
    }
}

TEST_F(DictTest, ConcurrentSegmentationWhileReloading)
{
    const QStringList lines = L({"中华人民", "中华", "人民", "共和国", "好的", "发货"});
    TMyDict dict;
    ASSERT_TRUE(load({lines}, dict));
    const QString text = U("中华人民共和国，好的，发货了").repeated(20);
    const QStringList expected = segment(dict, text);
    // Each copy gives 中华人民, 共和国, 好的 and 发货, so 20 copies make 80 words. Without this check two
    // empty lists would compare equal in the threads and prove nothing.
    ASSERT_EQ(expected.size(), 80);

    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    // The threads use locals of this test by reference and must be joined before it returns. A
    // fatal assertion before the joins would leave early and destroy joinable threads, which
    // terminates the program; EXPECT in the reload loop lets the test carry on to them.
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            while (!stop.load()) {
                QStringList words;
                // Each call has to work on one complete dictionary. If words were missing during a
                // swap, the lists would differ and the round would be counted.
                dict.GetMaxWordList(text, words);
                if (words != expected)
                    ++mismatches;
            }
        });
    }
    // Reloading the same file swaps in an equal dictionary under the readers' feet.
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(dict.LoadDictFromDat(QStringLiteral("Dict.dat")));
    stop = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(ShippedDictionary, SegmentsEverydayQuestions)
{
    const QString path = QStringLiteral(VERBANDO_BINARY_DIR "/data/Dict.dat");
    if (!QFile::exists(path))
        GTEST_SKIP() << "no shipped dictionary in this build (python3-jieba missing)";
    TMyDict dict;
    // True also says that the count in the header agrees with the number of lines, since a
    // difference makes loading return false.
    EXPECT_TRUE(dict.LoadDictFromFile(path));
    EXPECT_GT(dict.DictLen(), 300000);
    struct Case
    {
        const char* text;
        QStringList words;
    } cases[] = {
        {"我想问一下这个什么时候发货", L({"一下", "这个", "什么", "时候", "发货"})},
        {"中华人民共和国", L({"中华人民", "共和国"})},
        {"今天能发货吗？", L({"今天", "发货"})},
    };
    // In the first question 我, 想 and 问 are passed over because no listed word fits there. For
    // 中华人民共和国 the first fitting line is 中华人民, so the search resumes at 共.
    for (const Case& c : cases)
        EXPECT_EQ(segment(dict, U(c.text)), c.words) << c.text;

    // The fast lookup agrees with the group walk on the real groups, the
    // biggest of which hold thousands of words.
    const QStringList words = dict.DictList();
    QRandomGenerator rng(7);
    for (int i = 0; i < 3000; ++i) {
        // Joining two words puts more characters behind the first one, so a longer word may fit
        // across the seam, or a shorter one listed earlier may win.
        const QString text =
            words.at(rng.bounded(int(words.size()))) + words.at(rng.bounded(int(words.size())));
        ASSERT_EQ(dict.FindWord(text), dict.FindWordByScan(text)) << text.toStdString();
        ASSERT_EQ(segment(dict, text), segmentByScan(dict, text)) << text.toStdString();
    }
}
