// Knowledge-base entries, quick phrases and their categories.
#include "TMyDbCls.h"

#include "LearnedRows.h"
#include "SaveTransaction.h"
#include "StoreRows.h"

#include "DbError.h"

#include "base/Clock.h"
#include "matching/AnsiLimitedText.h"
#include "matching/TextLines.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"

#include <QSqlError>
#include <QSqlRecord>

#include <stdexcept>

namespace {
// Reads and writes three tables: tNodeData holds categories, tSmartDb answers, tWordList their
// keywords. A node's _Type picks the path: nonzero means a category row, zero an entry with
// keywords and a question. Saving an entry takes an index sequence number, finds or inserts the
// answer row, reconciles its keywords, then updates the keyword count and the similar-question
// index, with one commit at the end. The batch save follows the same steps through LearnedRows.
// Statements run on shared member queries such as qryTempA or on prepared statements cached by SQL
// text, so a result must be read and finished before the same query is used again.
int maxQKey()
{
    return MyComm ? MyComm->iMaxQKey.load() : 50;
}

// 1 / count rounded to four decimals, half to even, as ten-thousandths.
Currency keywordWeight(qsizetype count)
{
    // The count must be above zero, as it is the divisor; callers return early or skip this for an
    // empty keyword list.
    qint64 q = 10000 / count;
    const qint64 r = 10000 % count;
    // Six keywords give 1666 with remainder 4, and 8 > 6 rounds up to 1667, a weight of 0.1667.
    // With 32 the remainder 16 is exactly half and 312 is even, so it stays 312.
    if (2 * r > count || (2 * r == count && (q % 2) == 1))
        ++q;
    return Currency::fromRaw(q);
}

} // namespace

// Parameter names may come with or without the leading colon. Strings pass through the dialect's
// textParam before binding, and other types are bound as they are.
QSqlQuery& TMyDbCls::runCached(const QString& sql, const DbParams& params)
{
    return runCached(sql, [&](QSqlQuery& query) {
        for (const auto& [name, value] : params) {
            const QString placeholder = name.startsWith(u':') ? name : u':' + name;
            if (value.typeId() == QMetaType::QString)
                query.bindValue(placeholder, dialect().textParam(value.toString()));
            else
                query.bindValue(placeholder, value);
        }
    });
}

// Returns a reference to the cached query itself, one per SQL text. Running the same text again
// finishes and rebinds that object, so callers copy what they need and call finish() before then.
// A failure to prepare or run ends in a DbError carrying the SQL.
QSqlQuery& TMyDbCls::runCached(const QString& sql, const std::function<void(QSqlQuery&)>& bind)
{
    // May run twice for one call, so the bind callback has to give the same bindings each time.
    auto bindAndRun = [&](QSqlQuery& query) {
        bind(query);
        return query.exec();
    };
    auto prepare = [&](QSqlQuery& query) {
        // Qt wants forward-only mode set before the statement is prepared. Results can then only
        // be walked with next(), which is how the readers here use them.
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            throw DbError(query.lastError().text() + QStringLiteral(" [") + sql.simplified() + u']');
    };
    auto it = m_cachedQueries.find(sql);
    if (it == m_cachedQueries.end()) {
        auto query = std::make_unique<QSqlQuery>(FconData.database());
        prepare(*query);
        // Stored only after prepare succeeded, so a statement that fails to prepare is not cached.
        it = m_cachedQueries.emplace(sql, std::move(query)).first;
    }
    QSqlQuery& query = *it->second;
    // Releases any result still open from the previous use before new values are bound.
    query.finish();
    // Any failed run leads to one retry on a freshly prepared query, replaced in place so the
    // cache entry stays valid. An error that is not about the connection fails again there and is
    // thrown.
    if (!bindAndRun(query)) {
        // A reopened connection (after the compaction) has dropped the prepared
        // statements of the old one.
        query = QSqlQuery(FconData.database());
        prepare(query);
        if (!bindAndRun(query))
            throw DbError(query.lastError().text() + QStringLiteral(" [") + sql.simplified() + u']');
    }
    return query;
}

// Hands StoreRows a callback into runCached, so its statements share this object's cache and its
// retry. The callback captures this object's pointer and must not be used after the object is
// gone.
StoreRows TMyDbCls::storeRows()
{
    return StoreRows(FconData,
                     [this](const QString& sql, const std::function<void(QSqlQuery&)>& bind) -> QSqlQuery& {
                         return runCached(sql, bind);
                     });
}

// Expects a query standing on a row that has all the columns named here. Sort, Node, WordList and
// the score are not touched, so callers fill in those they need.
void TMyDbCls::readEntryNode(const QSqlQuery& query, tNodeData& node) const
{
    node.Name = splitTextLines(fieldText(query, QStringLiteral("cAnswersMsg")));
    node.ShortKey = fieldText(query, QStringLiteral("cShortKey"));
    node.ID = fieldInt(query, QStringLiteral("iSmartId"));
    node.PID = fieldInt(query, QStringLiteral("iClassID"));
    node.iCateType = fieldInt(query, QStringLiteral("iCateType"));
    node.iFrequency = fieldInt(query, QStringLiteral("iFrequency"));
    node.cAdvisoryMsg = fieldText(query, QStringLiteral("cAdvisoryMsg"));
    node._Type = 0;
}

// Uses the same SQL text as SaveWordList and therefore the same cached query, which is why the
// words are copied out and the query finished before returning.
QStringList TMyDbCls::readKeywords(int iSmartId)
{
    QSqlQuery& q = runCached(QStringLiteral("SELECT cWord FROM tWordList WHERE iSmartId = :id"),
                             {{QStringLiteral("id"), iSmartId}});
    QStringList words;
    while (q.next())
        words.append(fieldText(q, QStringLiteral("cWord")));
    q.finish();
    return words;
}

// The callers treat a result above zero as success. The flag picks both table and key column, so a
// wrong flag would renumber an unrelated row that has the same number.
int TMyDbCls::writeSort(bool category, int id, int sort)
{
    const QString sql = category ? QStringLiteral("UPDATE tNodeData SET iSort = :sort WHERE ID = :id")
                                 : QStringLiteral("UPDATE tSmartDb SET iSort = :sort WHERE iSmartId = :id");
    return execQuery(qryTempB, sql, {{QStringLiteral("sort"), sort}, {QStringLiteral("id"), id}});
}

// SaveType 1 learns: the row is found by its answer text and keywords are merged. SaveType 0
// edits: the row is found by ID, and type, keywords and question are replaced. On return the node
// carries the stored ID, frequency and final keyword list.
bool TMyDbCls::SaveNodeDb(tNodeData& NodeData, int SaveType)
{
    SaveTransaction transaction(FconData);
    if (NodeData._Type != 0) {
        QSqlQuery& q = openQuery(qryTempA, QStringLiteral("SELECT ID FROM tNodeData WHERE ID = :id"),
                                 {{QStringLiteral("id"), NodeData.ID}});
        const bool exists = q.next();
        q.finish();
        // A new category goes last among its siblings: after a highest sort of 3 it gets 4. An
        // existing one keeps the Sort the caller set.
        if (!exists)
            NodeData.Sort = GetMaxSort(NodeData.PID, NodeData._Type) + 1;
        // The order matters: the insert takes only the first four values, leaving out the id,
        // which its SQL has no placeholder for.
        const DbParams values{{QStringLiteral("pid"), NodeData.PID},
                              {QStringLiteral("type"), NodeData._Type},
                              {QStringLiteral("name"), joinTextLines(NodeData.Name)},
                              {QStringLiteral("sort"), NodeData.Sort},
                              {QStringLiteral("id"), NodeData.ID}};
        if (exists) {
            execQuery(
                qryTempA,
                QStringLiteral("UPDATE tNodeData SET PID = :pid, iType = :type, cName = :name, iSort = :sort "
                               "WHERE ID = :id"),
                values);
        } else {
            QSqlQuery& insert = openQuery(
                qryTempA,
                QStringLiteral(
                    "INSERT INTO tNodeData (PID, iType, cName, iSort) VALUES (:pid, :type, :name, :sort)"),
                values.mid(0, 4));
            NodeData.ID = insert.lastInsertId().toInt();
            insert.finish();
        }
        transaction.commit();
        return true;
    }
    // Taken before the entry is looked up or written, and used by indexQuestion at the end; the
    // batch save and the delete keep this order too.
    const qint64 seq = beginIndexChange();

    // Find the row: by answer text (self-learning) or by identifier.
    const QString answer = NodeData.GetNameText(false);
    QSqlQuery* found = nullptr;
    if (SaveType == 1) {
        const AnswerLookup lookup = AnswerLookup::of(dialect(), answer);
        DbParams params;
        for (const auto& [name, text] : lookup.texts)
            params.append({name, text});
        found = &openQuery(qryTempA, lookup.sql, params);
    } else {
        found = &openQuery(
            qryTempA,
            QStringLiteral("SELECT iSmartId, iFrequency, iKeyCount FROM tSmartDb WHERE iSmartId = :id"),
            {{QStringLiteral("id"), NodeData.ID}});
    }
    // The values are copied and the query finished here because GetMaxSort further down reuses
    // qryTempA.
    const bool exists = found->next();
    const int rowId = exists ? fieldInt(*found, QStringLiteral("iSmartId")) : 0;
    const int rowFrequency = exists ? fieldInt(*found, QStringLiteral("iFrequency")) : 0;
    found->finish();

    // Pairs are removed before single carriage returns; the other way round, the line feed of each
    // pair would stay. So "a\r\nb" becomes "ab", while a lone line feed is kept. The column gets a
    // cut copy, the index the full text.
    QString question = NodeData.cAdvisoryMsg.text();
    question.remove(QStringLiteral("\r\n"));
    question.remove(u'\r');

    DbParams values{{QStringLiteral("cAnswersMsg"), answer},
                    {QStringLiteral("cShortKey"), NodeData.ShortKey},
                    {QStringLiteral("iClassID"), NodeData.PID},
                    {QStringLiteral("cAdvisoryMsg"), AnsiLimitedText::cut(question)},
                    {QStringLiteral("dAddTime"), dateParam(clockNow())}};
    // The count continues from the stored row, not from the node: a stored 4 becomes 5 whatever
    // the node held. Learning leaves an existing row's iCateType alone; only an edit rewrites it.
    if (exists) {
        NodeData.iFrequency = rowFrequency + 1;
        values.append({QStringLiteral("iFrequency"), NodeData.iFrequency});
        if (SaveType == 0)
            values.append({QStringLiteral("iCateType"), NodeData.iCateType});
    } else {
        values.append({QStringLiteral("iFrequency"), NodeData.iFrequency});
        // Only entries saved by edit get a place in the sort order; a learned row is inserted
        // without iSort.
        if (SaveType == 0) {
            NodeData.Sort = GetMaxSort(NodeData.PID, 0) + 1;
            values.append({QStringLiteral("iSort"), NodeData.Sort});
        }
        values.append({QStringLiteral("iCateType"), NodeData.iCateType});
        values.append({QStringLiteral("bIsOver"), true});
        values.append({QStringLiteral("iOptId"), 0});
    }
    // Column names are the constants above; every value is a parameter.
    NodeData.ID = saveRow(QStringLiteral("tSmartDb"), QStringLiteral("iSmartId"), exists, rowId, values);

    QStringList words = NodeData.WordList.items();
    // When learning, SaveWordList may add stored words to the list, so the node's keywords and the
    // count below are taken from the list it leaves behind.
    const bool saved = SaveWordList(NodeData.ID, words, SaveType == 0);
    NodeData.WordList = KeywordList(words);
    // The row is written only if the count differs. NULL needs its own test because comparing NULL
    // with <> is never true in SQL.
    execQuery(qryTempB,
              QStringLiteral("UPDATE tSmartDb SET iKeyCount = :count WHERE iSmartId = :id AND "
                             "(iKeyCount IS NULL OR iKeyCount <> :count)"),
              {{QStringLiteral("count"), NodeData.WordList.count()}, {QStringLiteral("id"), NodeData.ID}});
    // Learning adds the question to those the answer was stored for; an edit
    // by identifier says what the entry's question now is.
    indexQuestion(NodeData.ID, question, SaveType == 0, seq);
    transaction.commit();
    return saved;
}

// Strips line breaks the way SaveNodeDb does, so both ways of saving index the same text. The
// result is not cut to the column's limit.
QString TMyDbCls::learnedQuestionText(const tNodeData& node)
{
    QString question = node.cAdvisoryMsg.text();
    question.remove(QStringLiteral("\r\n"));
    question.remove(u'\r');
    return question;
}

StoredQuestion TMyDbCls::learnedQuestionOf(const tNodeData& node)
{
    return StoredQuestion::of(learnedQuestionText(node), true);
}

// The empty vector tells the other overload to build each question row itself.
int TMyDbCls::SaveLearnedBatch(std::vector<tNodeData>& nodes)
{
    std::vector<StoredQuestion> none;
    return SaveLearnedBatch(nodes, none);
}

// Updates ID, frequency and keywords of the nodes in place and returns how many were saved. All
// nodes share one transaction and one index sequence number. A change to the steps of SaveNodeDb
// or SaveWordList has to be repeated here.
int TMyDbCls::SaveLearnedBatch(std::vector<tNodeData>& nodes, std::vector<StoredQuestion>& questions)
{
    // Question rows are matched to nodes by position, so categories need a slot too, although
    // theirs is not read.
    if (!questions.empty() && questions.size() != nodes.size())
        throw std::invalid_argument("SaveLearnedBatch: one question row for each node");
    // The steps of SaveNodeDb(node, 1) and SaveWordList(id, words, false),
    // statement for statement; the batch's questions are one change of the
    // similar-question index.
    LearnedRows rows(storeRows(), dialect());
    SaveTransaction transaction(FconData);
    const qint64 seq = rows.nextIndexSeq(); // first: see beginIndexChange
    const int limit = maxQKey();
    const Currency score = Currency::fromInt(100);
    // The batch's entries are stamped with the time it is saved.
    const QDateTime now = clockNow();
    int saved = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        tNodeData& node = nodes[i];
        // For a category SaveNodeDb returns before it starts an index change, so the batch's
        // sequence number stays the only one. Its transaction opens inside the one already running
        // here.
        if (node._Type != 0) {
            saved += SaveNodeDb(node, 1) ? 1 : 0;
            continue;
        }
        const QString answer = node.GetNameText(false);
        const std::optional<LearnedRows::Found> found = rows.find(answer);
        const QString question = learnedQuestionText(node);
        QStringList words = node.WordList.items();

        LearnedRows::Entry entry{answer, node.ShortKey,   node.PID,       AnsiLimitedText::cut(question),
                                 now,    node.iFrequency, node.iCateType, int(words.size())};
        // The -1 matches no real count, so an existing row always reaches setKeyCount. A new row
        // inserted with 3 keywords that still has 3 at the end skips that extra write.
        int keyCount = -1; // what the row holds: a new one what it was given
        if (found) {
            node.iFrequency = found->frequency + 1;
            entry.frequency = node.iFrequency;
            node.ID = found->id;
            rows.updateEntry(node.ID, entry);
        } else {
            node.ID = rows.insertEntry(entry);
            keyCount = entry.keyCount;
        }

        // Merges as SaveWordList does without deletion. With a limit of 5, new words A, B, C, D
        // and stored b, E, F: b matches B, E is added as the fifth word, and F finds no room and
        // loses its row. Each of the five then weighs 0.2000.
        QStringList kept;
        for (const QString& raw : rows.keywords(node.ID)) {
            const QString word = raw.trimmed();
            if (words.contains(word, Qt::CaseInsensitive)) {
                kept.append(word);
            } else if (words.size() < limit) {
                words.append(word);
                kept.append(word);
            } else {
                // Deletes by the untrimmed text, since that is what the row holds.
                rows.deleteKeyword(node.ID, raw);
            }
        }
        // Guards the division in keywordWeight as well as the writes.
        if (!words.isEmpty()) {
            const int count = int(words.size());
            const Currency weight = keywordWeight(count);
            QStringList added;
            for (const QString& word : words) {
                // A word repeated in another case counts as kept after its first appearance, so it
                // is not inserted twice. The new words are gathered and inserted together after
                // the loop.
                if (kept.contains(word, Qt::CaseInsensitive)) {
                    rows.updateKeyword(node.ID, word, weight, count, score);
                } else {
                    added.append(word);
                    kept.append(word);
                }
            }
            rows.insertKeywords(node.ID, added, weight, count, score);
        }
        node.WordList = KeywordList(words);
        if (keyCount != int(node.WordList.count()))
            rows.setKeyCount(node.ID, int(node.WordList.count()));
        if (questions.empty()) {
            StoredQuestion stored = StoredQuestion::of(question, false);
            indexLearnedQuestion(rows, node.ID, stored, question, seq);
        } else {
            indexLearnedQuestion(rows, node.ID, questions[i], question, seq);
        }
        ++saved;
    }
    transaction.commit();
    return saved;
}

// Brings the stored keywords in line with WordList, which is also an output. With DelNotEx, stored
// words missing from the list are deleted; without it they are appended to the list while there is
// room. It opens no transaction, so callers run it inside theirs to keep keywords and entry
// together.
bool TMyDbCls::SaveWordList(int iSmartId, QStringList& WordList, bool DelNotEx)
{
    // The stored rows, each examined once.
    QStringList stored;
    {
        // Reads the raw text because the DELETE below must match the stored value exactly,
        // including any surrounding spaces. Comparisons use the trimmed form.
        QSqlQuery& q = runCached(QStringLiteral("SELECT cWord FROM tWordList WHERE iSmartId = :id"),
                                 {{QStringLiteral("id"), iSmartId}});
        while (q.next())
            stored.append(fieldRawText(q, QStringLiteral("cWord")));
        q.finish();
    }
    const int limit = maxQKey();
    QStringList kept; // stored words that keep their row, trimmed
    for (const QString& raw : stored) {
        const QString word = raw.trimmed();
        if (WordList.contains(word, Qt::CaseInsensitive)) {
            kept.append(word);
            continue;
        }
        // The limit applies only to merging and does not shorten a longer list passed in. With a
        // limit of 50 and 49 words given, the first extra stored word is added and a second one is
        // deleted.
        if (!DelNotEx && WordList.size() < limit) {
            WordList.append(word);
            kept.append(word);
            continue;
        }
        // A merged word without room goes too: left behind, its row would
        // still match searches while the entry's keyword count and weights
        // leave it out.
        runCached(QStringLiteral("DELETE FROM tWordList WHERE iSmartId = :id AND cWord = :word"),
                  {{QStringLiteral("id"), iSmartId}, {QStringLiteral("word"), raw}})
            .finish();
    }
    // An empty list with DelNotEx has just cleared the entry's keywords. Leaving here also keeps
    // keywordWeight from dividing by zero.
    if (WordList.isEmpty())
        return true;

    const qsizetype count = WordList.size();
    // All words share one weight that depends on the count, so the kept rows must be rewritten
    // too: going from two words to three changes each from 0.5000 to 0.3333.
    const Currency weight = keywordWeight(count);
    const Currency score = Currency::fromInt(100);
    for (const QString& word : WordList) {
        const DbParams values{{QStringLiteral("word"), word},
                              {QStringLiteral("id"), iSmartId},
                              {QStringLiteral("weight"), moneyParam(weight)},
                              {QStringLiteral("count"), int(count)},
                              {QStringLiteral("score"), moneyParam(score)}};
        if (kept.contains(word, Qt::CaseInsensitive)) {
            runCached(QStringLiteral(
                          "UPDATE tWordList SET fWeights = :weight, iWordCount = :count, fScore = :score "
                          "WHERE iSmartId = :id AND cWord = :word"),
                      values)
                .finish();
        } else {
            runCached(QStringLiteral("INSERT INTO tWordList (cWord, iSmartId, fWeights, iWordCount, fScore) "
                                     "VALUES (:word, :id, :weight, :count, :score)"),
                      values)
                .finish();
            // Makes a later repeat of the word, in whatever case, update this row instead of
            // inserting a second one.
            kept.append(word);
        }
    }
    return true;
}

// Appends the direct children to the list without clearing it: subcategories first, then quick
// phrases, each group by sort with the ID settling ties. It does not descend into the
// subcategories.
bool TMyDbCls::GetNodeDataList(tNodeData& PNodeData, tNodeDataList& NodeDataList)
{
    QSqlQuery& categories = openQuery(
        qryTempA,
        QStringLiteral(
            "SELECT ID, PID, iType, cName, iSort FROM tNodeData WHERE PID = :pid ORDER BY iSort, ID"),
        {{QStringLiteral("pid"), PNodeData.ID}});
    while (categories.next()) {
        auto node = std::make_shared<tNodeData>();
        node->ID = fieldInt(categories, QStringLiteral("ID"));
        node->PID = fieldInt(categories, QStringLiteral("PID"));
        node->_Type = fieldInt(categories, QStringLiteral("iType"));
        node->Name = splitTextLines(fieldText(categories, QStringLiteral("cName")));
        node->Sort = fieldInt(categories, QStringLiteral("iSort"));
        node->Node = PNodeData.Node;
        NodeDataList.Add(std::move(node));
    }
    // qryTempA is reused for the phrases, so the category result has to be finished first.
    categories.finish();

    // Phrases wait here until their keywords are attached, which also keeps their sorted order;
    // the map below is ordered by ID.
    std::vector<std::shared_ptr<tNodeData>> phrases;
    QSqlQuery& rows =
        openQuery(qryTempA,
                  QStringLiteral("SELECT * FROM tSmartDb WHERE iCateType = 1 AND iClassID = :pid "
                                 "ORDER BY iSort, iSmartId"),
                  {{QStringLiteral("pid"), PNodeData.ID}});
    while (rows.next()) {
        auto node = std::make_shared<tNodeData>();
        // The question and use count come along, so that saving the phrase
        // again keeps them.
        readEntryNode(rows, *node);
        node->PID = PNodeData.ID;
        node->Sort = fieldInt(rows, QStringLiteral("iSort"));
        node->Node = PNodeData.Node;
        phrases.push_back(std::move(node));
    }
    rows.finish();
    // The keywords of all the category's phrases in one read, not one per
    // phrase: a page of hundreds of phrases loads in one go.
    if (!phrases.empty()) {
        std::map<int, QStringList> words;
        // Its conditions on type and category must stay the same as in the phrase query above, or
        // phrases would come out without their keywords.
        QSqlQuery& q = runCached(
            QStringLiteral("SELECT w.iSmartId AS id, w.cWord AS word FROM tWordList w JOIN tSmartDb s ON "
                           "s.iSmartId = w.iSmartId WHERE s.iCateType = 1 AND s.iClassID = :pid"),
            {{QStringLiteral("pid"), PNodeData.ID}});
        while (q.next())
            words[fieldInt(q, QStringLiteral("id"))].append(fieldText(q, QStringLiteral("word")));
        q.finish();
        for (auto& node : phrases) {
            const auto it = words.find(node->ID);
            if (it != words.end())
                node->WordList = KeywordList(it->second);
        }
    }
    for (auto& node : phrases)
        NodeDataList.Add(std::move(node));
    return true;
}

// Always inserts, without looking for an existing row. The caller sets PID and Sort, holds the
// transaction and takes care of the question index. The use count is stored as given, and
// iKeyCount goes in with the row, so no later update is needed.
void TMyDbCls::insertPhraseRow(tNodeData& phrase, const QDateTime& now)
{
    QString question = phrase.cAdvisoryMsg.text();
    question.remove(QStringLiteral("\r\n"));
    question.remove(u'\r');
    QSqlQuery& insert = runCached(
        QStringLiteral("INSERT INTO tSmartDb (cAnswersMsg, cShortKey, iClassID, cAdvisoryMsg, dAddTime, "
                       "iFrequency, iSort, iCateType, bIsOver, iOptId, iKeyCount) VALUES (:answer, :key, "
                       ":pid, :question, :added, :frequency, :sort, :type, :over, 0, :count)"),
        {{QStringLiteral("answer"), phrase.GetNameText(false)},
         {QStringLiteral("key"), phrase.ShortKey},
         {QStringLiteral("pid"), phrase.PID},
         {QStringLiteral("question"), AnsiLimitedText::cut(question)},
         {QStringLiteral("added"), dateParam(now)},
         {QStringLiteral("frequency"), phrase.iFrequency},
         {QStringLiteral("sort"), phrase.Sort},
         {QStringLiteral("type"), phrase.iCateType},
         {QStringLiteral("over"), true},
         {QStringLiteral("count"), int(phrase.WordList.count())}});
    phrase.ID = insert.lastInsertId().toInt();
    insert.finish();
    // The new row has no stored keywords yet, so this only inserts. It works on a copy, leaving
    // the phrase's own list as it was.
    if (phrase.WordList.count() > 0) {
        QStringList words = phrase.WordList.items();
        SaveWordList(phrase.ID, words, true);
    }
}

// Adds the phrases to the end of category PID in the order given, overwriting their ID, PID, _Type
// and Sort. Returns the number stored, or -1 if progress asked to stop.
int TMyDbCls::AppendPhrases(int PID, std::vector<tNodeData>& phrases,
                            const std::function<bool(int)>& progress)
{
    SaveTransaction transaction(FconData);
    // Read once and counted up locally: if the highest sort is 7, three phrases get 8, 9 and 10.
    int sort = GetMaxSort(PID, 0);
    const QDateTime now = clockNow();
    int done = 0;
    for (tNodeData& phrase : phrases) {
        phrase.ID = 0;
        phrase.PID = PID;
        phrase._Type = 0;
        phrase.Sort = ++sort;
        insertPhraseRow(phrase, now);
        ++done;
        // Called after each insert with the running total, starting at 1. A false result leaves
        // before the commit, so IDs already set on the phrases must not be used as stored rows.
        if (progress && !progress(done))
            return -1;
    }
    transaction.commit();
    return done;
}

// Inserts categories and entries without searching for existing ones, and writes each new ID back
// into its node. PID and Sort are stored as the caller set them; an ID assigned here is not passed
// on to the PID of later nodes.
void TMyDbCls::StoreNewEntries(std::vector<tNodeData>& nodes)
{
    SaveTransaction transaction(FconData);
    const qint64 seq = beginIndexChange();
    const QDateTime now = clockNow();
    for (tNodeData& node : nodes) {
        if (node._Type != 0) {
            QSqlQuery& insert = runCached(
                QStringLiteral(
                    "INSERT INTO tNodeData (PID, iType, cName, iSort) VALUES (:pid, :type, :name, :sort)"),
                {{QStringLiteral("pid"), node.PID},
                 {QStringLiteral("type"), node._Type},
                 {QStringLiteral("name"), joinTextLines(node.Name)},
                 {QStringLiteral("sort"), node.Sort}});
            node.ID = insert.lastInsertId().toInt();
            insert.finish();
            continue;
        }
        insertPhraseRow(node, now);
        // As SaveNodeDb: the phrase's question joins the similar-question index.
        const QString question = learnedQuestionText(node);
        // A question that is empty or only spaces gets no index entry.
        if (!question.trimmed().isEmpty())
            indexQuestion(node.ID, question, false, seq);
    }
    transaction.commit();
}

// For a category only its own row goes; its subcategories and phrases are not touched. For an
// entry, the answer row, its keywords and its index data are removed under one commit, so that no
// keyword or similar question points to a missing answer.
bool TMyDbCls::DelNodeDataDb(tNodeData& NodeData)
{
    if (NodeData._Type != 0) {
        execQuery(qryTempB, QStringLiteral("DELETE FROM tNodeData WHERE ID = :id"),
                  {{QStringLiteral("id"), NodeData.ID}});
        return true;
    }
    SaveTransaction transaction(FconData);
    const qint64 seq = beginIndexChange();
    execQuery(qryTempB, QStringLiteral("DELETE FROM tSmartDb WHERE iSmartId = :id"),
              {{QStringLiteral("id"), NodeData.ID}});
    const bool deleted = DelWordList(NodeData.ID);
    unindexEntry(NodeData.ID, seq);
    transaction.commit();
    return deleted;
}

// Leaves the entry's iKeyCount unchanged, so it suits removing a whole entry.
bool TMyDbCls::DelWordList(int iSmartId)
{
    execQuery(qryTempB, QStringLiteral("DELETE FROM tWordList WHERE iSmartId = :id"),
              {{QStringLiteral("id"), iSmartId}});
    return true;
}

// Both nodes must be of the same kind, as A's _Type alone chooses the table for both writes. Sorts
// 3 and 5 become 5 and 3, in the objects and in the rows.
bool TMyDbCls::ExchangeNode(tNodeData& NodeDataA, tNodeData& NodeDataB)
{
    std::swap(NodeDataA.Sort, NodeDataB.Sort);
    const bool category = NodeDataA._Type != 0;
    if (writeSort(category, NodeDataA.ID, NodeDataA.Sort) <= 0)
        return false;
    return writeSort(category, NodeDataB.ID, NodeDataB.Sort) > 0;
}

bool TMyDbCls::SaveNodeSort(const tNodeData& NodeData)
{
    return writeSort(NodeData._Type != 0, NodeData.ID, NodeData.Sort) > 0;
}

// For entries the maximum covers all rows of the class, whatever their iCateType. It runs on
// qryTempA, so a caller must be done with any result open there.
int TMyDbCls::GetMaxSort(int PID, int _type)
{
    const QString sql = _type != 0
                            ? QStringLiteral("SELECT MAX(iSort) AS m FROM tNodeData WHERE PID = :pid")
                            : QStringLiteral("SELECT MAX(iSort) AS m FROM tSmartDb WHERE iClassID = :pid");
    QSqlQuery& q = openQuery(qryTempA, sql, {{QStringLiteral("pid"), PID}});
    // MAX over no rows still returns one row, holding NULL. It reads as 0, so the first item in a
    // category gets sort 1.
    const int result = q.next() ? fieldInt(q, QStringLiteral("m"), 0) : 0;
    q.finish();
    return result;
}

// Returns an empty string if no quick phrase has the key. If several share it, the lowest ID wins,
// so the answer stays the same from call to call.
QString TMyDbCls::ShortKeyToStr(const QString& ShortKey)
{
    // Prepared once: it runs on every change of the seller's typing.
    QSqlQuery& q =
        runCached(QStringLiteral("SELECT cAnswersMsg FROM tSmartDb WHERE iCateType = 1 AND cShortKey = :key "
                                 "ORDER BY iSmartId LIMIT 1"),
                  {{QStringLiteral("key"), ShortKey}});
    const QString result = q.next() ? fieldText(q, QStringLiteral("cAnswersMsg")) : QString();
    q.finish();
    return result;
}

// Tells whether another quick phrase already uses the key. The entry's own ID is excluded so that
// saving it again with its key unchanged is no conflict.
bool TMyDbCls::ExShortKey(int iSmartId, const QString& ShortKey)
{
    QSqlQuery& q =
        openQuery(qryTempThr,
                  QStringLiteral("SELECT iSmartId FROM tSmartDb WHERE iCateType = 1 AND cShortKey = :key "
                                 "AND iSmartId <> :id LIMIT 1"),
                  {{QStringLiteral("key"), ShortKey}, {QStringLiteral("id"), iSmartId}});
    const bool result = q.next();
    q.finish();
    return result;
}
