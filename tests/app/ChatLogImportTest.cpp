// The chat-log reader and the import that learns its pairs, on a real store.
#include "StoreTestSupport.h"

#include "app/ChatLogImport.h"
#include "base/AnsiCodec.h"
#include "chatclient/ChatLogParser.h"
#include "matching/DictBuilder.h"
#include "matching/TMyDict.h"
#include "records/TMyComm.h"
#include "store/DbConnection.h"
#include "store/TMyDbCls.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace {
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

QString fixturePath(const QString& name)
{
    return QStringLiteral(VERBANDO_TEST_DATA "/") + name;
}

class ChatLogImportTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A skip in the base SetUp() returns here rather than ending this function, so it has to
        // be asked for; going on would open a store for a skipped test.
        if (IsSkipped())
            return;
        MyComm->iMaxQKey = 50;
        ASSERT_TRUE(loadDictionary(fixturePath(QStringLiteral("words.txt")), m_dict));
        open();
    }

    // An existing file of the same name is replaced, so the cases of a loop can share one name.
    // The QFile is flushed and closed on return, before the caller uses the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = home() + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // question -> answer of every stored entry
    QMap<QString, QString> pairs()
    {
        // Keyed by question: two entries with the same question would show as one, the later row
        // winning. Tests that care about the number of entries count the rows instead.
        QMap<QString, QString> result;
        QSqlQuery q(connection().database());
        q.exec(QStringLiteral("SELECT cAdvisoryMsg, cAnswersMsg FROM tSmartDb"));
        while (q.next())
            result.insert(q.value(0).toString(), q.value(1).toString());
        return result;
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }

    ChatLogImport::Result import(const QString& path, int batch = 500, ChatLogImport::Progress progress = {})
    {
        ChatLogImport importer(store(), &m_dict);
        importer.setBatchSize(batch);
        return importer.run(path, progress);
    }

    // `pairs` questions "快递N号", each answered "答案M" with M counting up to `answers` and round again.
    static QByteArray numberedLog(int pairs, int answers)
    {
        QByteArray bytes = "me\n";
        for (int i = 0; i < pairs; ++i) {
            bytes += U("d t b(10:00:00): 快递%1号\n").arg(i).toUtf8();
            // With 7 answers, pair 6 is answered 答案6 and pair 7 答案0 again, so later pairs repeat
            // answers of earlier ones.
            bytes += U("d t me(10:00:01): 答案%1\n").arg(i % answers).toUtf8();
        }
        return bytes;
    }

    TMyDict m_dict;
};
} // namespace

TEST(ChatLogParserTest, LinesPairAsTheRulesSay)
{
    struct Case
    {
        const char* name;
        QStringList lines;
        QList<QPair<QString, QString>> expected;
    };
    // Supplies the first two tokens, date and time. The sender with its clock time is then the
    // third token and the text starts at the fourth.
    const QString t = QStringLiteral("2024-03-10 10:00:00 ");
    // The case of exactly 11 characters has an empty sender: "(10:00:00):" is 11 long, while
    // "b(10:00:00):" is 12 and passes. In the quote cases a closed quote keeps "b c(10:00:00):"
    // together as the third token; an unclosed one swallows the text too, which leaves three
    // tokens and no question.
    const std::vector<Case> cases = {
        {"question then answer",
         {t + U("b(10:00:00): 在吗"), t + U("me(10:00:01): 在的")},
         {{U("在吗"), U("在的")}}},
        {"second buyer line is ignored",
         {t + U("b(10:00:00): 第一"), t + U("b(10:00:01): 第二"), t + U("me(10:00:02): 答")},
         {{U("第一"), U("答")}}},
        {"owner compared ignoring case",
         {t + U("b(10:00:00): 问"), t + U("ME(10:00:01): 答")},
         {{U("问"), U("答")}}},
        {"an answer without question is dropped",
         {t + U("me(10:00:00): 先说"), t + U("b(10:00:01): 问")},
         {}},
        {"words joined by single blanks",
         {t + U("b(10:00:00): a   b\tc"), t + U("me(10:00:01): x  y")},
         {{U("a b c"), U("x y")}}},
        {"third token of exactly 11 characters is skipped",
         {t + U("(10:00:00): 问题"), t + U("me(10:00:01): 答")},
         {}},
        {"fewer than four tokens are skipped", {t + U("b(10:00:00):"), t + U("me(10:00:01): 答")}, {}},
        {"quoted sender with blanks",
         {t + U("\"b c(10:00:00):\" 问"), t + U("me(10:00:01): 答")},
         {{U("问"), U("答")}}},
        {"unclosed quote runs to the end", {t + U("\"b c(10:00:00): 问"), t + U("me(10:00:01): 答")}, {}},
    };
    for (const Case& c : cases) {
        // A new parser for each case: an unanswered question left in the old one could be paired
        // with the next case's answer.
        ChatLogParser parser;
        parser.setOwner(QStringLiteral(" me "));
        QList<QPair<QString, QString>> found;
        ChatLogPair pair;
        // feedLine() returns true on the line that completes a pair and fills it in; after a buyer
        // line it returns false and the parser holds the question.
        for (const QString& line : c.lines)
            if (parser.feedLine(line, pair))
                found.append({pair.question, pair.answer});
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST_P(ChatLogImportTest, FixtureGivesTheExpectedPairs)
{
    const ChatLogImport::Result result = import(fixturePath(QStringLiteral("chatlog.txt")));
    EXPECT_TRUE(result.opened);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.pairs, 4);
    EXPECT_EQ(result.skipped, 1); // "你好" holds no dictionary word
    EXPECT_EQ(result.imported, 3);
    const QMap<QString, QString> expected{{U("什么时候 发货"), U("今天 下午 发货")},
                                          {U("包邮吗"), U("满99包邮")},
                                          {U("有发票吗"), U("可以开")}};
    EXPECT_EQ(pairs(), expected);
    // An entry stored for the first time starts with frequency 0; the sum in the cancel test below
    // relies on this.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tSmartDb WHERE iFrequency = 0 AND iCateType = 0")),
              3);
    EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM tWordList")), 0);
    EXPECT_EQ(ChatLogImport::summary(result), U("导入数据完成，共导入3条数据！"));
}

TEST_P(ChatLogImportTest, EncodingsAreRecognisedAndBadFilesRefusedWithAMessage)
{
    QFile fixture(fixturePath(QStringLiteral("chatlog.txt")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(fixture.readAll());
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int imported; // -1: refused
    };
    QByteArray binary(4096, '\0');
    // 7919 is odd, so the product modulo 256 runs through all 256 byte values once in every 256
    // steps: 0, 239, 222 and so on. The 4096 bytes hold each value 16 times, NUL included.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) % 256);
    const std::vector<Case> cases = {
        {"utf-8", text.toUtf8(), 3},
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), 3},
        {"gbk", toAnsi(text), 3},
        {"utf-16 with mark", QByteArray(utf16.encode(text)), 3},
        // The last answer lost its end: that pair is not stored with half a character.
        {"truncated in a character", text.toUtf8().left(text.toUtf8().size() - 2), 2},
        {"empty", QByteArray(), 0},
        {"owner line only", QByteArray("me"), 0},
        {"binary", binary, -1},
        {"undecodable", QByteArray(2000, char(0xFF)), -1},
    };
    for (const Case& c : cases) {
        // The encoding cases carry the same text, so entries left from the case before would mix
        // with the new ones.
        store().MyExecSql(QStringLiteral("DELETE FROM tSmartDb"));
        const ChatLogImport::Result result = import(write(QStringLiteral("log.txt"), c.bytes));
        if (c.imported < 0) {
            EXPECT_FALSE(result.opened) << c.name;
            EXPECT_FALSE(result.error.isEmpty()) << c.name;
            continue;
        }
        EXPECT_TRUE(result.opened) << c.name << " " << result.error.toStdString();
        EXPECT_EQ(result.imported, c.imported) << c.name;
    }
    const ChatLogImport::Result missing = import(home() + QStringLiteral("none.txt"));
    EXPECT_EQ(missing.error, U("文件不存在！"));
}

namespace {
// One line of a log, in the encoding given.
enum class Enc { Utf8, Gbk };
QByteArray logLine(Enc enc, const QString& line)
{
    // The line feed is added after the encoding: it is the same single byte in UTF-8 and GBK.
    return (enc == Enc::Utf8 ? line.toUtf8() : toAnsi(line)) + "\n";
}

// Whether a stored text is whole, valid text: no replacement characters,
// no private-use characters, no surrogate without its partner.
bool isCleanText(const QString& text)
{
    // Finds a surrogate without its partner; the loop below looks at single code units and could
    // not tell one from half of a valid pair.
    if (!text.isValidUtf16())
        return false;
    for (const QChar c : text) {
        if (c.unicode() == 0xFFFD || (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF))
            return false;
    }
    return true;
}
} // namespace

TEST_P(ChatLogImportTest, EachLineIsDecodedOnItsOwnAndWhatCannotBeIsSkippedAndCounted)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QMap<QString, QString> expected; // every pair stored, exactly
        int undecodable = 0;
        int binary = 0;
    };
    std::vector<Case> cases;
    const auto question = [](int i) { return U("快递%1号").arg(i); };
    const auto answer = [](int i) { return U("答案%1，好的").arg(i); };
    const auto pair = [&](Enc q, Enc a, int i) -> QByteArray {
        return logLine(q, U("d t b(10:00:00): ") + question(i)) +
               logLine(a, U("d t me(10:00:01): ") + answer(i));
    };
    {
        // The encoding is judged on the first 64 KB; the GBK lines come later.
        Case c{"GBK lines after the first 64 KB of a UTF-8 log", "me\n"};
        // The 1000 UTF-8 pairs must pass 65536 bytes. A pair takes 63 bytes with a one-digit
        // number, 65 with two digits and 67 with three: 10 x 63 + 90 x 65 + 900 x 67 = 66780, so
        // the first GBK line lies beyond the judged part. Shorter lines or fewer pairs would
        // defeat the case.
        for (int i = 0; i < 1100; ++i) {
            c.bytes += pair(i < 1000 ? Enc::Utf8 : Enc::Gbk, i < 1000 ? Enc::Utf8 : Enc::Gbk, i);
            c.expected.insert(question(i), answer(i));
        }
        cases.push_back(c);
    }
    {
        Case c{"GBK and UTF-8 lines interleaved", "me\n"};
        for (int i = 0; i < 100; ++i) {
            // Even pairs have a GBK question and a UTF-8 answer, odd pairs the reverse, so the
            // encoding changes in both directions within a pair.
            c.bytes += pair(i % 2 ? Enc::Utf8 : Enc::Gbk, i % 2 ? Enc::Gbk : Enc::Utf8, i);
            c.expected.insert(question(i), answer(i));
        }
        cases.push_back(c);
    }
    {
        Case c{"UTF-16 cut inside a surrogate pair"};
        QString text = QStringLiteral("me\n");
        for (int i = 0; i < 3; ++i) {
            text +=
                U("d t b(10:00:00): ") + question(i) + u'\n' + U("d t me(10:00:01): ") + answer(i) + u'\n';
            c.expected.insert(question(i), answer(i));
        }
        text += U("d t b(10:00:00): 快递9号\nd t me(10:00:01): 表情😀");
        text.chop(1); // the low surrogate
        // The units are copied as they lie in memory, which on a little-endian machine is the
        // order the FF FE mark announces. Each unit is two bytes, hence size() * 2.
        c.bytes = QByteArray("\xFF\xFE", 2) +
                  QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        c.undecodable = 1;
        cases.push_back(c);
    }
    {
        Case c{"UTF-8 cut inside a character", "me\n"};
        for (int i = 0; i < 3; ++i) {
            c.bytes += pair(Enc::Utf8, Enc::Utf8, i);
            c.expected.insert(question(i), answer(i));
        }
        c.bytes += logLine(Enc::Utf8, U("d t b(10:00:00): 快递9号")) + U("d t me(10:00:01): 答案好").toUtf8();
        // 好 is three bytes in UTF-8; two are left, an incomplete sequence at the end of the file.
        // The answer line is lost with it, so question 9 stays unanswered and is not among the
        // expected pairs.
        c.bytes.chop(1);
        c.undecodable = 1;
        cases.push_back(c);
    }
    {
        // Enough good lines that the file as a whole reads as text.
        Case c{"binary bytes and a line in neither encoding between pairs", "me\n"};
        for (int i = 3; i < 40; ++i) {
            c.bytes += pair(Enc::Utf8, Enc::Utf8, i);
            c.expected.insert(question(i), answer(i));
        }
        c.bytes += pair(Enc::Utf8, Enc::Utf8, 0);
        // (A NUL byte in the first 64 KB refuses the whole file as no text.)
        c.bytes += QByteArray("\x01\x02\x03\x89PNG\x1a\x1b", 8) + "\n";
        c.bytes += pair(Enc::Utf8, Enc::Utf8, 1);
        // A buyer line. Were it taken as a question with damaged text, question 2 would be ignored
        // as a second buyer line and its answer stored under the wrong question.
        c.bytes += "d t b(10:00:00): \xFF\xFE\xFD\n";
        c.bytes += pair(Enc::Gbk, Enc::Gbk, 2);
        for (int i = 0; i < 3; ++i)
            c.expected.insert(question(i), answer(i));
        c.undecodable = 1;
        c.binary = 1;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().MyExecSql(QStringLiteral("DELETE FROM tSmartDb"));
        const ChatLogImport::Result result = import(write(QStringLiteral("mixed.txt"), c.bytes));
        ASSERT_TRUE(result.opened) << result.error.toStdString();
        // No question or answer occurs twice within a case, so pairs imported, entries stored and
        // expected pairs agree in number.
        EXPECT_EQ(result.imported, c.expected.size());
        EXPECT_EQ(result.undecodableLines, c.undecodable);
        EXPECT_EQ(result.binaryLines, c.binary);
        EXPECT_EQ(pairs(), c.expected);
        // What the store holds reads back as whole text on either backend.
        QSqlQuery q(connection().database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT cAdvisoryMsg, cAnswersMsg FROM tSmartDb")));
        while (q.next()) {
            EXPECT_TRUE(isCleanText(q.value(0).toString()));
            EXPECT_TRUE(isCleanText(q.value(1).toString()));
        }
        if (!connection().dialect().isPostgres()) {
            // SQLite keeps whatever bytes it is given: they must be UTF-8.
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT CAST(cAnswersMsg AS BLOB) FROM tSmartDb")));
            while (q.next()) {
                QStringDecoder strict(QStringDecoder::Utf8);
                strict.decode(q.value(0).toByteArray());
                EXPECT_FALSE(strict.hasError());
            }
        }
        if (c.undecodable + c.binary > 0) {
            EXPECT_TRUE(
                ChatLogImport::summary(result).contains(U("已跳过%1行").arg(c.undecodable + c.binary)));
        }
    }
}

TEST(ChatLogImportSummary, SaysWhatWasSkippedAndFailureWhenNothingCouldBeRead)
{
    struct Case
    {
        const char* name;
        ChatLogImport::Result result;
        const char* text;
    };
    ChatLogImport::Result refused;
    refused.error = U("这不是文本格式的聊天记录文件。");
    ChatLogImport::Result onlyOverlong;
    // The file was opened, but its one line was skipped: nothing imported and something skipped is
    // a failure. headerOnly below has nothing imported either, but nothing skipped, and is a
    // success.
    onlyOverlong.opened = true;
    onlyOverlong.overlongLines = 1;
    ChatLogImport::Result some;
    some.opened = true;
    some.lines = 10;
    some.imported = 4;
    // The three kinds add up to the 6 lines in the text; a kind with no lines is left out of the
    // brackets, as the overlong-only case shows.
    some.overlongLines = 1;
    some.undecodableLines = 2;
    some.binaryLines = 3;
    ChatLogImport::Result headerOnly;
    headerOnly.opened = true;
    const Case cases[] = {
        {"refused file", refused, "导入数据失败！\n这不是文本格式的聊天记录文件。"},
        {"every line skipped", onlyOverlong, "导入数据失败！\n已跳过1行（过长1行）。"},
        {"some lines skipped", some,
         "导入数据完成，共导入4条数据！\n已跳过6行（过长1行，编码无法识别2行，含二进制内容3行）。"},
        {"nothing to import is no failure", headerOnly, "导入数据完成，共导入0条数据！"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatLogImport::summary(c.result), U(c.text)) << c.name;
}

TEST_P(ChatLogImportTest, OverlongLinesAreSkippedAndTheRestImported)
{
    QByteArray bytes = "me\n";
    // Ten bytes past the limit, so the line is overlong with or without its line end.
    bytes += QByteArray(ChatLogFile::kMaxLineBytes + 10, 'x') + "\n";
    bytes += U("d t b(10:00:00): 发货吗\nd t me(10:00:01): 明天\n").toUtf8();
    const ChatLogImport::Result result = import(write(QStringLiteral("long.txt"), bytes));
    EXPECT_EQ(result.imported, 1);
    EXPECT_EQ(pairs().value(U("发货吗")), U("明天"));
    // The seller hears of it, not only the log file.
    EXPECT_EQ(result.overlongLines, 1);
    EXPECT_EQ(ChatLogImport::summary(result), U("导入数据完成，共导入1条数据！\n已跳过1行（过长1行）。"));
}

TEST_P(ChatLogImportTest, CancelledImportKeepsWhatWasReadAndLeavesAConsistentStore)
{
    // Seven answers over and over: pairs meet entries of their own batch and
    // of earlier ones.
    const QString path = write(QStringLiteral("big.txt"), numberedLog(200, 7));
    int lines = 0;
    // The callback returns true for 101 calls and false from the 102nd. The owner line and 100
    // lines of talk make up those 101, which gives 50 pairs.
    const ChatLogImport::Result result = import(path, 16, [&](qint64, qint64) { return ++lines <= 101; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.pairs, 50);
    // Three batches of 16 hold 48 pairs; the last 2 are in a batch that is not full when the
    // cancel comes and are saved all the same.
    EXPECT_EQ(result.imported, 50);
    // Pairs with the same answer meet in one entry, so 50 pairs leave 7. Those 7 start at
    // frequency 0 and the other 43 pairs add one each: 43 + 7 = 50 in the next check.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tSmartDb")), 7);
    // A new entry counts 0, each pair that met it one more.
    EXPECT_EQ(count(QStringLiteral("SELECT sum(iFrequency) + count(*) FROM tSmartDb")), 50);
    // Every stored entry has its keyword rows, and no keyword row lacks its entry.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM tSmartDb WHERE iKeyCount <> (SELECT count(*) FROM tWordList "
                  "w WHERE w.iSmartId = tSmartDb.iSmartId)")),
              0);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM tWordList WHERE iSmartId NOT IN (SELECT iSmartId FROM "
                             "tSmartDb)")),
        0);
    // The similar-question index holds every question read, each with its terms.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tSmartQuestion")), 50);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM tSmartQuestion WHERE cTerms IS NULL OR cTerms = ''")), 0);
    EXPECT_TRUE(ChatLogImport::summary(result).startsWith(U("导入数据完成，共导入50条数据！")));
}

TEST_P(ChatLogImportTest, AStoreFailureStopsTheImportAndKeepsTheEarlierBatches)
{
    const QString path = write(QStringLiteral("fail.txt"), numberedLog(40, 40));
    int batches = 0;
    // The hand-over function gets the saving of one batch as a step and decides when it runs; it
    // is called once a batch, which lets the test count batches and act between them.
    ChatLogImport importer(store(), &m_dict, [&](const std::function<void()>& step) {
        // The third batch meets a store that lost its keyword table.
        if (++batches == 3)
            store().MyExecSql(QStringLiteral("DROP TABLE tWordList"));
        step();
    });
    importer.setBatchSize(10);
    const ChatLogImport::Result result = importer.run(path);
    EXPECT_EQ(result.imported, 20);
    EXPECT_FALSE(result.error.isEmpty());
    // tSmartDb itself still exists when the third batch of 10 fails, so 20 and not more means that
    // batch left nothing behind.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tSmartDb")), 20);
}

TEST_P(ChatLogImportTest, LinesAreReadWhileABatchIsSavedAndTheLogLimitIsBackAfterwards)
{
    const QString path = write(QStringLiteral("ahead.txt"), numberedLog(40, 40));
    // Raised by the progress callback while the hand-over waits in a loop, that is from another
    // thread, so it must be atomic. The two plain variables after it are touched by the hand-over
    // and, once run() has returned, by the test.
    std::atomic<int> linesRead{0};
    bool readAhead = false;
    int steps = 0;
    ChatLogImport importer(store(), &m_dict, [&](const std::function<void()>& step) {
        // The first batch is saved only once the reading has gone past the
        // second: the lines are read while a batch waits to be saved.
        if (++steps == 1) {
            // Without the time limit, an import that reads no line while saving would hang here
            // instead of failing the test.
            QDeadlineTimer deadline(10000);
            // Two batches of 10 pairs are the owner line and 2 x 20 lines, 41 in all.
            while (linesRead < 41 && !deadline.hasExpired())
                QThread::msleep(2);
            readAhead = linesRead >= 41;
        }
        step();
    });
    importer.setBatchSize(10);
    const ChatLogImport::Result result = importer.run(path, [&](qint64, qint64) {
        ++linesRead;
        return true;
    });
    EXPECT_TRUE(readAhead);
    EXPECT_EQ(result.imported, 40);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tSmartDb")), 40);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tSmartQuestion")), 40);
    // wal_autocheckpoint is a setting of the connection and not of the database file, so a raised
    // value would stay in force for later saves on it. 1000 pages is SQLite's usual default.
    if (!connection().dialect().isPostgres()) {
        // The import's larger log limit is not left behind for the program's
        // own saves.
        EXPECT_EQ(count(QStringLiteral("PRAGMA wal_autocheckpoint")), 1000);
    }
}

TEST_P(ChatLogImportTest, AHandOverThatThrowsEndsTheImportWithTheReaderJoinedAndTheLogLimitBack)
{
    const QString path = write(QStringLiteral("throw.txt"), numberedLog(40, 40));
    int steps = 0;
    ChatLogImport importer(store(), &m_dict, [&](const std::function<void()>& step) {
        // The step runs first, so the batch is in the store by the time the exception leaves: two
        // batches of 10 give the 20 entries below.
        step();
        // The program's hand-over throws what the step threw; here the
        // second batch's does, after the batch was saved.
        if (++steps == 2)
            throw std::runtime_error("hand-over failed");
    });
    importer.setBatchSize(10);
    EXPECT_THROW(importer.run(path), std::runtime_error);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tSmartDb")), 20);
    if (!connection().dialect().isPostgres()) {
        EXPECT_EQ(count(QStringLiteral("PRAGMA wal_autocheckpoint")), 1000);
    }
}

// gtest runs a TEST_P only when its suite is instantiated; without this line the TEST_P cases
// above would not run.
VERBANDO_STORE_BACKENDS(ChatLogImportTest);
