#pragma once

#include "PagedGridWindow.h"

#include <functional>

class QTabWidget;
class TMyDict;
class TfrmTeachNext;
struct ChatLogImportOutcome;

// "智能库管理": browses, filters, edits and deletes the knowledge-base entries
// a page at a time, copies one into the quick-phrase library, and imports
// question-and-answer pairs from a chat log. Its second tab is the teaching
// list.
class TfrmQAutoDb : public PagedGridWindow
{
public:
    TfrmQAutoDb(TMyDbCls& store, int pageSize, const TMyDict* dict, QWidget* parent = nullptr);

    // The buttons' actions.
    void query();
    void newEntry();
    void editEntry();
    void deleteEntries();
    void selectAll();
    void addToPhrases();
    void LoadWWDb();

    // Where "导入" gets its file (a file dialog unless a test says).
    void setFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }
    // Told the new phrase's id after "加入" stored it (the quick-phrase window
    // shows it).
    void setPhraseAdded(std::function<void(int)> added) { m_phraseAdded = std::move(added); }
    // Called with the import's progress window while it is shown (tests cancel through it).
    void setImportWatcher(std::function<void(class TfrmPgShow&)> watcher)
    {
        m_importWatcher = std::move(watcher);
    }

    QTabWidget* tabs() const { return m_tabs; }
    TfrmTeachNext* teachNext() const { return m_teachNext; }
    // What the last import said.
    QString lastImportMessage() const { return m_lastImportMessage; }

protected:
    QList<QStandardItem*> rowItems(const QSqlRecord& record) const override;
    QStringList recordButtons() const override;
    QString noRowsText() const override;

private:
    void showTeachCount();

    const TMyDict* m_dict;
    QTabWidget* m_tabs;
    TfrmTeachNext* m_teachNext;
    std::function<QString()> m_chooseFile;
    std::function<void(int)> m_phraseAdded;
    std::function<void(TfrmPgShow&)> m_importWatcher;
    QString m_lastImportMessage;
};
