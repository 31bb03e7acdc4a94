#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

class TMyDbCls;
class tNodeData;

// How an import went.
struct PhraseImportResult
{
    bool ok = false;
    bool cancelled = false;
    int imported = 0; // entries stored (categories and phrases)
    int skipped = 0;  // text lines without two fields, phrases without text
    QString error;    // why it failed; empty on success and when cancelled
};

// Export of pages to a phrase file and import from one, in both formats.
// An import is one transaction: a failed or cancelled import leaves the
// library exactly as it was. Exports go to a temporary file that replaces
// the target only once it is complete.
//
// Main thread only (store calls); the progress callback may keep the window
// responsive and set the cancel flag.
class PhraseTransfer
{
public:
    // Called with the entries done and the entries in all.
    using Progress = std::function<void(int done, int total)>;

    explicit PhraseTransfer(TMyDbCls& db);

    void setProgress(Progress progress) { m_progress = std::move(progress); }
    void setCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

    // The pages of the library (top-level categories) in store order.
    QList<tNodeData> pages();

    // Every phrase of the pages (by ID, in the given order), walking each
    // page as the tree shows it: a category's phrases at its place, before
    // those of the level it belongs to.
    bool ExportDataToTxt(const QString& SaveFileName, const QList<int>& pageIds, QString* error = nullptr);
    // The pages with their whole trees.
    bool ExportDataToXml(const QString& SaveFileName, const QList<int>& pageIds, QString* error = nullptr);

    // Appends the file's phrases to the category targetId, in file order.
    PhraseImportResult InputDataFromTxt(const QString& InputFileName, int targetId);
    // Copies the file's entries with their subtrees: below the category
    // targetId, or, with targetId 0, its top-level categories as new pages
    // (the file's top level must then hold categories only).
    PhraseImportResult InputDataFromXml(const QString& InputFileName, int targetId);

private:
    bool cancelled() const { return m_cancel && m_cancel->load(); }
    void step(int done, int total) const;
    bool categoryExists(int id);
    bool writeFile(const QString& path, const QByteArray& bytes, QString* error);

    TMyDbCls& m_db;
    Progress m_progress;
    const std::atomic<bool>* m_cancel = nullptr;
};
