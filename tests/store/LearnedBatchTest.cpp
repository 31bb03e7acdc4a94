// Learning a batch of question-and-answer pairs at once (the chat-log import)
// stores exactly what learning them one by one stores, on every backend, and
// the look-up of an answer's entry reads the answer-start index.
#include "MatchingStoreTest.h"

#include "matching/tNodeData.h"
#include "store/DbError.h"
#include "store/DbSchema.h"
#include "store/LearnedRows.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

class LearnedBatchTest : public MatchingStoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        openWithMatchingData(QStringLiteral("快递 物流\n! 亲 请问 吗 呀"));
    }

    void clearKnowledgeBase()
    {
        for (const char* table : {"tSmartDb", "tWordList", "tSmartQuestion"})
            store().MyExecSql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }

    // Every knowledge-base row as text, entries named by their place in id
    // order (the two runs hand out different ids for the same entries).
    QStringList dump()
    {
        m_rank.clear();
        QStringList out;
        {
            QSqlQuery q(connection().database());
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM tSmartDb ORDER BY iSmartId")));
            while (q.next()) {
                m_rank.insert(q.value(QStringLiteral("iSmartId")).toInt(), int(m_rank.size()));
                out << QStringLiteral("entry ") + rowText(q, QStringLiteral("iSmartId"));
            }
        }
        // A stored question's change number is left out: a batch is one
        // change, pair by pair one per pair.
        const struct
        {
            const char* table;
            const char* columns;
            const char* order;
        } tables[] = {{"tWordList", "*", "cWord"},
                      {"tSmartQuestion", "iSmartId, iPhrase, cQuestion, iLength, cTerms", "iPhrase"}};
        for (const auto& t : tables) {
            QSqlQuery q(connection().database());
            EXPECT_TRUE(
                q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                           .arg(QLatin1String(t.columns), QLatin1String(t.table), QLatin1String(t.order))));
            QStringList rows;
            while (q.next()) {
                QString row = QLatin1String(t.table) + u' ' + rowText(q, QStringLiteral("iSmartId"));
                if (q.record().indexOf(QStringLiteral("iSmartId")) >= 0)
                    row += QStringLiteral(" entry=%1").arg(rank(q.value(QStringLiteral("iSmartId")).toInt()));
                rows << row;
            }
            rows.sort(); // rows of equal sort keys come in any order
            out << rows;
        }
        return out;
    }
    int rank(int id) const { return m_rank.value(id, -1 - id); }

    static QString rowText(const QSqlQuery& q, const QString& skip)
    {
        QStringList fields;
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i) {
            if (record.fieldName(i).compare(skip, Qt::CaseInsensitive) == 0)
                continue;
            const QVariant v = q.value(i);
            fields << record.fieldName(i).toLower() + u'=' +
                          (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        return fields.join(u' ');
    }

    tNodeData learned(const QString& question, const QString& answer)
    {
        tNodeData node = tNodeData::LearnedPair(question, answer, &m_dict, nullptr, nullptr);
        node.iFrequency = 0; // as the import hands them over
        return node;
    }

    QHash<int, int> m_rank;
};

TEST_P(LearnedBatchTest, ABatchStoresWhatLearningPairByPairStores)
{
    ScopedManualClock clock(QDateTime(QDate(2024, 3, 10), QTime(10, 0, 0, 250)));
    MyComm->iMaxQKey = 5; // merging runs out of room: stored keywords go
    const QString longStart = QString(198, u'长') + QStringLiteral("%_");
    const QString pad(200, u'y');
    struct Pair
    {
        const char* question;
        QString answer;
    };
    // Stored before the import.
    const std::vector<Pair> before = {
        {"什么时候发货", U("今天下单明天发货")},
        {"包邮吗", longStart + U("旧的结尾")},
        {"A股", QStringLiteral("Hello there")},
    };
    const std::vector<Pair> pairs = {
        {"什么时候发货呀", U("今天下单明天发货")},            // an entry stored before
        {"快递 包邮吗", U("满99包邮")},                       // new
        {"包邮吗 今天", U("满99包邮")},                       // the same answer in one batch
        {"包邮吗 今天", U("满99包邮")},                       // the same question again: no new phrasing
        {"今天 下单 什么时候", U("满99包邮")},                // merging past the keyword limit
        {"好的 包邮", longStart + U("新的结尾")},             // a long answer: its start finds the old one
        {"人民 发货", QString(198, u'长') + U("XY新的结尾")}, // "%_" are no wildcards
        {"hello 快递", QStringLiteral("HELLO THERE")},        // letters in another case
        {"！？。", U("满99包邮")},                            // a question that normalises to nothing
        {"😀😀", U("表情")},                                    // and one more, a new entry
        {"中华人民 共和国", QString(200, u'x')},              // exactly 200: the whole text decides
        {"共和国 人民", QString(199, u'x')},
        {"发货 人民", pad + U("50% off")},
        {"发货 快递", pad + U("50X off")}, // same 200 start: the same entry
        {"什么 时候", U("100%")},
        {"什么 好的", U("100X")},
        {"下单 好的", U("a_b")},
        {"下单 什么", U("aXb")},
    };
    auto seed = [&] {
        clearKnowledgeBase();
        for (const Pair& p : before) {
            tNodeData node = learned(QString::fromUtf8(p.question), p.answer);
            ASSERT_TRUE(store().SaveNodeDb(node, 1));
        }
    };
    struct Result
    {
        int rank;
        int frequency;
        QStringList words;
        bool operator==(const Result&) const = default;
    };
    auto results = [&](const std::vector<tNodeData>& nodes) {
        std::vector<Result> out;
        for (const tNodeData& node : nodes)
            out.push_back({rank(node.ID), node.iFrequency, node.WordList.items()});
        return out;
    };

    seed();
    std::vector<tNodeData> oneByOne;
    for (const Pair& p : pairs) {
        oneByOne.push_back(learned(QString::fromUtf8(p.question), p.answer));
        ASSERT_TRUE(store().SaveNodeDb(oneByOne.back(), 1));
    }
    const QStringList expected = dump();
    const std::vector<Result> expectedResults = results(oneByOne);
    // The fixture does what it is for.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tSmartDb")).toInt(), 13);
    EXPECT_EQ(expectedResults[0].rank, 0);
    EXPECT_EQ(expectedResults[5].rank, 1);
    EXPECT_EQ(expectedResults[7].rank, 2);
    EXPECT_EQ(expectedResults[4].words.size(), 5);

    // Batches of several sizes: repeats inside one batch and across batches;
    // with the questions' index rows made beforehand (as an import's reading
    // thread makes them) and without.
    for (const bool prepared : {false, true})
        for (const std::size_t size : {std::size_t(1), std::size_t(4), pairs.size()}) {
            seed();
            std::vector<tNodeData> all;
            for (std::size_t at = 0; at < pairs.size(); at += size) {
                std::vector<tNodeData> batch;
                std::vector<StoredQuestion> questions;
                for (std::size_t i = at; i < std::min(pairs.size(), at + size); ++i) {
                    batch.push_back(learned(QString::fromUtf8(pairs[i].question), pairs[i].answer));
                    if (prepared)
                        questions.push_back(TMyDbCls::learnedQuestionOf(batch.back()));
                }
                EXPECT_EQ(store().SaveLearnedBatch(batch, questions), int(batch.size()));
                all.insert(all.end(), batch.begin(), batch.end());
            }
            const QStringList got = dump();
            EXPECT_EQ(got, expected) << "batches of " << size << (prepared ? ", prepared" : "");
            if (got != expected) {
                for (qsizetype i = 0; i < std::max(got.size(), expected.size()); ++i) {
                    if (got.value(i) != expected.value(i))
                        ADD_FAILURE() << "first difference at row " << i
                                      << ":\n  batch:    " << got.value(i).toStdString()
                                      << "\n  expected: " << expected.value(i).toStdString();
                    if (got.value(i) != expected.value(i))
                        break;
                }
            }
            EXPECT_TRUE(results(all) == expectedResults)
                << "batches of " << size << (prepared ? ", prepared" : "");
        }
}

TEST_P(LearnedBatchTest, AFailedBatchKeepsNothingOfIt)
{
    std::vector<tNodeData> batch{learned(U("什么时候发货"), U("明天")), learned(U("包邮吗"), U("满99包邮"))};
    store().MyExecSql(QStringLiteral("DROP TABLE tIndexSeq"));
    EXPECT_THROW(store().SaveLearnedBatch(batch), DbError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tSmartDb")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tWordList")).toInt(), 0);
}

TEST_P(LearnedBatchTest, TheAnswerLookUpReadsTheAnswerStartIndex)
{
    // Enough rows that reading them all would be the worse plan.
    store().MyExecSql(QStringLiteral("DELETE FROM tSmartDb"));
    for (int i = 0; i < 300; ++i) {
        tNodeData node = learned(QString(), QStringLiteral("answer %1").arg(i));
        ASSERT_TRUE(store().SaveNodeDb(node, 1));
    }
    if (isPostgres()) {
        store().MyExecSql(QStringLiteral("ANALYZE tSmartDb"));
        store().MyExecSql(QStringLiteral("SET enable_seqscan = off"));
    }
    const struct
    {
        const char* what;
        QString answer;
        AnswerLookup::Kind kind;
    } cases[] = {
        {"whole", QStringLiteral("answer 7"), AnswerLookup::Kind::Whole},
        {"start", QString(250, u'a'), AnswerLookup::Kind::Start},
        {"start with a surrogate pair", U("😀") + QString(250, u'a'), AnswerLookup::Kind::StartUnindexed},
    };
    for (const auto& c : cases) {
        const AnswerLookup lookup = AnswerLookup::of(connection().dialect(), c.answer);
        EXPECT_EQ(lookup.kind, c.kind) << c.what;
        // The plan of the statement with its values written in (PostgreSQL
        // explains no statement with parameters).
        QString sql = lookup.sql;
        for (const auto& [name, text] : lookup.texts)
            sql.replace(name, u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'');
        QSqlQuery q(connection().database());
        ASSERT_TRUE(
            q.exec((isPostgres() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql))
            << c.what;
        QString plan;
        while (q.next())
            plan += q.value(q.record().count() - 1).toString() + u'\n';
        EXPECT_EQ(plan.contains(QLatin1String(DbSchema::kAnswerStartIndex), Qt::CaseInsensitive),
                  c.kind != AnswerLookup::Kind::StartUnindexed)
            << c.what << "\n"
            << plan.toStdString();
    }
    if (isPostgres())
        store().MyExecSql(QStringLiteral("SET enable_seqscan = on"));
}

VERBANDO_STORE_BACKENDS(LearnedBatchTest);
} // namespace
