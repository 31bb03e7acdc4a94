/*
 * Copies phrase trees from the store to files and back. Exports walk the categories recursively
 * through childrenOf and open the target file only when the whole output is ready. Imports check
 * the file before they touch the store, then work inside one DbTransaction that is committed as
 * the last step. A cancel or a store error leaves that scope as an exception before the commit,
 * and the import methods turn it into fields of the result.
 */
#include "PhraseTransfer.h"

#include "PhraseCsv.h"
#include "PhraseXmlReader.h"
#include "PhraseXmlWriter.h"

#include "base/InputFile.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "store/DbConnection.h"
#include "store/DbError.h"
#include "store/DbTransaction.h"
#include "store/TMyDbCls.h"

#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// An import that was cancelled unwinds through this.
struct Cancelled
{
};

// Phrases stored together while a phrase file is read.
constexpr std::size_t kXmlBatch = 500;

// The query needs only the ID and the category type of the parent. ID 0 stands for the top level,
// which is how pages() uses it.
tNodeDataList childrenOf(TMyDbCls& db, int id)
{
    tNodeData parent;
    parent.ID = id;
    parent._Type = 1;
    tNodeDataList list;
    db.GetNodeDataList(parent, list);
    return list;
}

// Descends into categories but writes nothing for them: the text format carries phrases only, and
// the grouping is lost.
void writeTxt(TMyDbCls& db, int id, QByteArray& out)
{
    for (const auto& child : childrenOf(db, id)) {
        if (child->_Type != 0)
            writeTxt(db, child->ID, out);
        else
            out += PhraseCsv::formatRow(*child);
    }
}

// The children are written between beginEntry and endEntry, so the nesting in the file follows the
// recursion.
void writeXml(TMyDbCls& db, const tNodeData& entry, PhraseXmlWriter& writer)
{
    writer.beginEntry(entry);
    if (entry._Type != 0) {
        for (const auto& child : childrenOf(db, entry.ID))
            writeXml(db, *child, writer);
    }
    writer.endEntry();
}
} // namespace

PhraseTransfer::PhraseTransfer(TMyDbCls& db) : m_db(db) {}

void PhraseTransfer::step(int done, int total) const
{
    // Progress comes first because its callback may set the cancel flag, which is then noticed in
    // this same step. The exception must be caught by the caller, so step belongs inside the try
    // blocks of the imports.
    if (m_progress)
        m_progress(done, total);
    if (cancelled())
        throw Cancelled{};
}

QList<tNodeData> PhraseTransfer::pages()
{
    QList<tNodeData> result;
    for (const auto& page : childrenOf(m_db, 0)) {
        if (page->_Type != 0)
            result.append(*page);
    }
    return result;
}

bool PhraseTransfer::categoryExists(int id)
{
    // ID 0, the top level, is not a category here. The text import therefore refuses it, while the
    // XML import tests for it before calling.
    if (id <= 0)
        return false;
    QSqlQuery q(m_db.connection().database());
    q.prepare(QStringLiteral("SELECT ID FROM tNodeData WHERE ID = :id"));
    // A failed query throws, so that a database error is not mistaken for a missing category.
    q.bindValue(QStringLiteral(":id"), id);
    if (!q.exec())
        throw DbError(q.lastError().text());
    return q.next();
}

bool PhraseTransfer::writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // The order matters: commit() is what replaces the target, so a failed open or a short write
    // leaves an existing file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool PhraseTransfer::ExportDataToTxt(const QString& SaveFileName, const QList<int>& pageIds, QString* error)
{
    if (pageIds.isEmpty()) {
        if (error)
            *error = QStringLiteral("no page chosen");
        return false;
    }
    QByteArray out = PhraseCsv::headerLine();
    for (const int id : pageIds)
        writeTxt(m_db, id, out);
    return writeFile(SaveFileName, out, error);
}

bool PhraseTransfer::ExportDataToXml(const QString& SaveFileName, const QList<int>& pageIds, QString* error)
{
    if (pageIds.isEmpty()) {
        if (error)
            *error = QStringLiteral("no page chosen");
        return false;
    }
    // The writer needs the page entry itself and not just its ID. The outer loop keeps the order
    // of pageIds; an ID that is not a page is left out without an error.
    const QList<tNodeData> all = pages();
    PhraseXmlWriter writer;
    for (const int id : pageIds) {
        for (const tNodeData& page : all) {
            if (page.ID == id)
                writeXml(m_db, page, writer);
        }
    }
    return writeFile(SaveFileName, writer.finish(), error);
}

PhraseImportResult PhraseTransfer::InputDataFromTxt(const QString& InputFileName, int targetId)
{
    PhraseImportResult result;
    QString error;
    const std::optional<QByteArray> bytes = InputFile::read(InputFileName, &error);
    if (!bytes) {
        result.error = error;
        return result;
    }
    QList<PhraseCsvRow> rows;
    if (!PhraseCsv::parse(*bytes, rows, result.skipped, error)) {
        result.error = InputFileName + QStringLiteral(": ") + error;
        return result;
    }
    try {
        if (!categoryExists(targetId)) {
            result.error = QStringLiteral("no category with ID %1 to import into").arg(targetId);
            return result;
        }
        std::vector<tNodeData> phrases;
        phrases.reserve(std::size_t(rows.size()));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // A phrase without text has nothing to send.
            if (rows[i].text.trimmed().isEmpty()) {
                ++result.skipped;
                continue;
            }
            tNodeData& phrase = phrases.emplace_back();
            phrase._Type = 0;
            phrase.iCateType = 1;
            phrase.ShortKey = rows[i].shortKey;
            phrase.SetNameText(rows[i].text);
            phrase.cAdvisoryMsg = rows[i].question;
        }
        // Counts only the phrases to be stored: ten rows, two of them without text, give a total
        // of 8.
        const int total = int(phrases.size());
        // Declared inside the try block, so it is already destroyed, without a commit, when a
        // handler below runs.
        DbTransaction transaction(m_db.connection());
        step(0, total);
        // Here a cancel is passed on as the return value false. The negative count that answers it
        // is turned into Cancelled below, so both ways of stopping end in the same handler.
        const int stored = m_db.AppendPhrases(targetId, phrases, [&](int done) {
            if (m_progress)
                m_progress(done, total);
            return !cancelled();
        });
        if (stored < 0)
            throw Cancelled{};
        transaction.commit();
        result.imported = stored;
        result.ok = true;
    } catch (const Cancelled&) {
        result.cancelled = true;
        result.imported = 0;
    } catch (const DbError& failure) {
        result.error = failure.message();
        result.imported = 0;
    }
    return result;
}

PhraseImportResult PhraseTransfer::InputDataFromXml(const QString& InputFileName, int targetId)
{
    PhraseImportResult result;
    // Read twice as a stream: once to refuse a damaged file before anything
    // is stored and to work out every entry's place, once to store.
    PhraseXmlReader file;
    // Has to run before topLevelHasPhrases and entryCount are asked, as it is the pass that
    // gathers what they report.
    if (!file.check(InputFileName)) {
        result.error = InputFileName + QStringLiteral(": ") + file.errorString();
        return result;
    }
    if (targetId == 0 && file.topLevelHasPhrases()) {
        result.error = QStringLiteral("%1: the file holds phrases at its top level; choose a page for them")
                           .arg(InputFileName);
        return result;
    }
    const int total = file.entryCount();
    // The categories an entry goes into, by depth: the target, then the
    // categories of the file as they are stored. A new entry's position is
    // the largest of its kind under its category before the import plus its
    // place in the file's order, so each category's last position is read
    // once (new categories have none).
    struct Parent
    {
        int id = 0;
        int lastSort[2] = {0, 0}; // phrases, categories
    };
    // parents[0] is the target, and an entry at depth d belongs to parents[d - 1].
    std::vector<Parent> parents;
    std::vector<tNodeData> batch;
    int done = 0;
    // Stores the waiting phrases in one call. It does nothing for an empty batch, not even a
    // progress call. The final step may throw Cancelled after the store call; the open transaction
    // then drops those entries too.
    const auto flush = [&] {
        if (batch.empty())
            return;
        m_db.StoreNewEntries(batch);
        done += int(batch.size());
        batch.clear();
        step(done, total);
    };
    try {
        if (targetId != 0 && !categoryExists(targetId)) {
            result.error = QStringLiteral("no category with ID %1 to import into").arg(targetId);
            return result;
        }
        DbTransaction transaction(m_db.connection());
        step(0, total);
        Parent target;
        target.id = targetId;
        // Read before anything is stored, because the imported entries would raise these values.
        target.lastSort[0] = m_db.GetMaxSort(targetId, 0);
        target.lastSort[1] = m_db.GetMaxSort(targetId, 1);
        parents.push_back(target);
        const bool read = file.read(InputFileName, [&](tNodeData& entry, int depth, int place) {
            const Parent& parent = parents[std::size_t(depth - 1)];
            entry.PID = parent.id;
            // Phrases and categories are numbered separately. With a last position of 4 for its
            // kind, an entry at place 0 gets 5.
            entry.Sort = parent.lastSort[entry._Type != 0 ? 1 : 0] + place + 1;
            if (entry._Type == 0) {
                if (entry.GetNameText(false).trimmed().isEmpty()) {
                    ++result.skipped; // nothing to send
                    return;
                }
                batch.push_back(std::move(entry));
                if (batch.size() >= kXmlBatch)
                    flush();
                return;
            }
            // Its sub-entries need its ID: it is stored at once.
            flush();
            // The flush above emptied the batch, so it now holds this category alone and front()
            // is sure to be it. Its ID is read only after StoreNewEntries has assigned one.
            batch.push_back(std::move(entry));
            m_db.StoreNewEntries(batch);
            Parent category;
            category.id = batch.front().ID;
            batch.clear();
            // Drops the categories of branches already finished. After a category at depth 1 and
            // one inside it, parents has three elements; the next category at depth 1 cuts it back
            // to the target and adds itself, leaving two.
            parents.resize(std::size_t(depth));
            parents.push_back(category);
            // Counted here because this batch was stored and cleared without flush.
            step(++done, total);
        });
        // The file passed its check, but the second reading can still fail. Throwing DbError
        // leaves the transaction uncommitted and reports the failure like a store error.
        if (!read)
            throw DbError(InputFileName + QStringLiteral(": ") + file.errorString());
        // Stores the last, partly filled batch: 1200 phrases in a row leave 200 after two full
        // batches. It must come before the commit.
        flush();
        transaction.commit();
        result.imported = done;
        result.ok = true;
    } catch (const Cancelled&) {
        result.cancelled = true;
        result.imported = 0;
    } catch (const DbError& failure) {
        result.error = failure.message();
        result.imported = 0;
    }
    return result;
}
