/*
 * Checks that DictBuilder turns word lists into a Dict.dat that TMyDict can load and segment with.
 * The usual path is to read a word list, add its words to a builder, write the file into the home
 * folder, load it and look at the lines, the index and the segmented text. Other tests cover which
 * words are accepted, the encodings a list may have and the copying of the shipped dictionary into
 * the home folder.
 */
#include "TestSupport.h"

#include "matching/DictBuilder.h"
#include "matching/ShippedDictionary.h"
#include "matching/TMyDict.h"

#include <QFile>
#include <QFileInfo>

namespace {
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

class DictBuilderTest : public HomeFolderTest
{
protected:
    // Builds from the fixture word list into the home folder and loads it.
    DictBuilder buildFixture(TMyDict& dict, int minLength = 1, int maxLength = 0)
    {
        QString text;
        EXPECT_TRUE(DictBuilder::readWordListFile(
            testDataPath(VERBANDO_TEST_DATA, QStringLiteral("words.txt")), text));
        DictBuilder builder;
        // A maxLength of 0 means no upper limit, as the case {3, 0} in the length test shows.
        builder.setLengthLimits(minLength, maxLength);
        builder.addWordListText(text);
        EXPECT_TRUE(builder.writeFile(home() + QStringLiteral("Dict.dat")));
        EXPECT_TRUE(dict.LoadDictFromDat(QStringLiteral("Dict.dat")));
        return builder;
    }
};
} // namespace

TEST_F(DictBuilderTest, GroupsLongestFirstSoFirstMatchIsLongestMatch)
{
    TMyDict dict;
    const DictBuilder builder = buildFixture(dict);
    // "A股" and "hello" start outside the index, the second 中华 is a repeat.
    EXPECT_EQ(builder.wordCount(), 14);
    EXPECT_EQ(dict.DictLen(), 14);
    EXPECT_EQ(dict.DictH().DictCount, 14);
    // DictLength is the length of the longest word in characters, here four as in 中华人民.
    EXPECT_EQ(dict.DictH().DictLength, 4);
    EXPECT_FLOAT_EQ(dict.DictH().Version, 1.0f);

    const QStringList lines = dict.DictList();
    // Longer words must stand first within a group. With 中华 ahead of 中华人民, a search that stops at
    // its first match would never reach the longer one.
    EXPECT_LT(lines.indexOf(U("中华人民")), lines.indexOf(U("中华")));
    EXPECT_LT(lines.indexOf(U("什么时候")), lines.indexOf(U("什么")));
    EXPECT_LT(lines.indexOf(U("包邮吗")), lines.indexOf(U("包邮")));
    // Groups are contiguous and the index points at their first lines.
    const std::vector<qint32> index = dict.DictIndex();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int k = TMyDict::GetStrOrd(lines.at(i));
        // The index entry must not lie after any line of the group, and the line it names must
        // begin with the same character. Together these hold only if it points into the right
        // group at or before each of its lines.
        EXPECT_LE(index[k], i);
        EXPECT_EQ(lines.at(index[k]).at(0), lines.at(i).at(0));
    }

    struct Case
    {
        const char* text;
        QStringList words;
    } cases[] = {
        {"中华人民共和国", {U("中华人民"), U("共和国")}},
        {"什么时候发货", {U("什么时候"), U("发货")}},
        {"包邮吗？今天下单", {U("包邮吗"), U("今天"), U("下单")}},
        {"好的好的", {U("好的"), U("好的")}},
    };
    // The cases also show that a character in no word, such as the ？, is skipped, and that a word
    // occurring twice is listed twice.
    for (const Case& c : cases) {
        QStringList words;
        dict.GetMaxWordList(U(c.text), words);
        EXPECT_EQ(words, c.words) << c.text;
    }
}

TEST_F(DictBuilderTest, LengthLimitsAndWordFilter)
{
    struct Case
    {
        int minLength;
        int maxLength;
        int words;
    } cases[] = {{1, 0, 14}, {3, 0, 4}, {2, 2, 10}, {4, 4, 2}};
    // The counts fit together: 10 words of two characters and 4 of three or more make the 14, and
    // 2 of those 4 have exactly four characters.
    for (const Case& c : cases) {
        TMyDict dict;
        EXPECT_EQ(buildFixture(dict, c.minLength, c.maxLength).wordCount(), c.words);
        for (const QString& word : dict.DictList()) {
            EXPECT_GE(word.size(), c.minLength);
            if (c.maxLength > 0) {
                EXPECT_LE(word.size(), c.maxLength);
            }
        }
    }

    DictBuilder builder;
    EXPECT_FALSE(builder.addWord(QString()));
    EXPECT_FALSE(builder.addWord(QStringLiteral("abc")));
    // U+9FBF is the last first character accepted and U+9FC0 the first one refused. Only the first
    // character is varied here.
    EXPECT_FALSE(builder.addWord(QString(QChar(0x9FC0)) + U("好")));
    EXPECT_TRUE(builder.addWord(U("好的")));
    // A repeated word is refused, so the return value tells whether the word was new.
    EXPECT_FALSE(builder.addWord(U("好的")));
    EXPECT_TRUE(builder.addWord(QString(QChar(0x9FBF)) + U("好")));
}

TEST_F(DictBuilderTest, CharacterWithoutGroupHoldsTheEndOfTheGroupBefore)
{
    DictBuilder builder;
    // 一 (ordinal 0) has a group, 丁 and 丂 (1, 2) have none, 七 (3) has one.
    for (const char* word : {"一下", "一个", "七天", "七"})
        builder.addWord(U(word));
    writeFile(QStringLiteral("Dict.dat"), builder.build());
    TMyDict dict;
    ASSERT_TRUE(dict.LoadDictFromDat(QStringLiteral("Dict.dat")));
    const std::vector<qint32> index = dict.DictIndex();
    // The lines are 一下, 一个, 七天, 七 at 0 to 3. Slot 0 holds the start of 一 and slot 3 the start of
    // 七; the slot after each group holds its last line, 1 and 3. Slot 2 follows a character
    // without a group and so stays at -1.
    EXPECT_EQ(index[0], 0);
    EXPECT_EQ(index[1], 1); // last line of the group of 一
    EXPECT_EQ(index[2], -1);
    EXPECT_EQ(index[3], 2);
    EXPECT_EQ(index[4], 3); // last line of the group of 七
    EXPECT_EQ(index[5], -1);
    QStringList words;
    dict.GetMaxWordList(U("一个七天七"), words);
    EXPECT_EQ(words, (QStringList{U("一个"), U("七天"), U("七")}));
}

TEST_F(DictBuilderTest, ReadsWordListsInEveryEncoding)
{
    // Covers both line endings, and a line with more after the word: only the part before the
    // first space is the word.
    const QString list = U("好的 3 a\r\n发货\n");
    struct Case
    {
        const char* what;
        // The UTF-16 bytes come from list.utf16(), which is in the byte order of the machine, so
        // the FF FE mark fits them on a little-endian host.
        QByteArray bytes;
    } cases[] = {
        {"utf-8", list.toUtf8()},
        {"utf-8 with mark", "\xEF\xBB\xBF" + list.toUtf8()},
        {"utf-16le with mark", QByteArray("\xFF\xFE", 2) +
                                   QByteArray(reinterpret_cast<const char*>(list.utf16()), list.size() * 2)},
        {"gbk", QByteArray("\xBA\xC3\xB5\xC4 3 a\r\n\xB7\xA2\xBB\xF5\n")},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(QStringLiteral("words.txt"), c.bytes);
        QString text;
        ASSERT_TRUE(DictBuilder::readWordListFile(path, text)) << c.what;
        DictBuilder builder;
        EXPECT_EQ(builder.addWordListText(text), 2) << c.what;
        EXPECT_EQ(builder.words(), (QStringList{U("好的"), U("发货")})) << c.what;
    }
    QString text;
    QString error;
    // A missing file is reported through the return value and the error text.
    EXPECT_FALSE(DictBuilder::readWordListFile(home() + QStringLiteral("none.txt"), text, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DictBuilderTest, ShippedDictionaryIsInstalledOnceIntoTheHomeFolder)
{
    if (shippedDictionaryPath().isEmpty())
        GTEST_SKIP() << "no shipped dictionary in this build (python3-jieba missing)";
    const QString target = home() + QStringLiteral("Dict.dat");
    ASSERT_FALSE(QFile::exists(target));
    EXPECT_TRUE(installShippedDictionary(home()));
    EXPECT_EQ(QFileInfo(target).size(), QFileInfo(shippedDictionaryPath()).size());
    // No file named Dict.dat.part may remain beside the installed dictionary.
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));

    // A dictionary the seller already has is never replaced.
    writeFile(QStringLiteral("Dict.dat"), "mine");
    // The result is true although nothing was copied: it says that a dictionary file is there, not
    // that this call installed it. The content "mine" is kept although it is no usable dictionary.
    EXPECT_TRUE(installShippedDictionary(home()));
    EXPECT_EQ(readFileBytes(target), QByteArray("mine"));
}
