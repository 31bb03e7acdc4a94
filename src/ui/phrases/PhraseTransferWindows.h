#pragma once

#include "phrases/PhraseTransfer.h"
#include "phrases/PhraseTreeModel.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class PhraseTreeView;
class TMyDbCls;

// The file dialogs of the phrase import and export. Tests answer them.
class PhraseFileDialog
{
public:
    // save: a save dialog; filter as the dialog takes it; proposed: the name offered.
    using Chooser =
        std::function<QString(QWidget* parent, bool save, const QString& filter, const QString& proposed)>;
    static QString choose(QWidget* parent, bool save, const QString& filter, const QString& proposed = {});
    // Replaces the real dialogs (an empty chooser puts them back).
    static void setChooser(Chooser chooser);
};

// What an import looks like while it runs: a progress bar and a cancel
// button. The import runs on the main thread and lets the window's events
// through between entries, so the program stays responsive and the cancel
// button works; a cancelled import leaves the library as it was.
class TfrmImportProgress : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmImportProgress(QWidget* parent = nullptr);
    // Runs `work` with the transfer reporting here.
    PhraseImportResult run(PhraseTransfer& transfer, const std::function<PhraseImportResult()>& work);
    void cancel();
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void progressed(int done, int total);

protected:
    void reject() override { cancel(); }

private:
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    std::atomic<bool> m_cancelled{false};
    qint64 m_lastEvents = 0;
};

// Runs an import behind the progress window and says how it went; true when
// something may have been stored.
bool runPhraseImport(QWidget* parent, TMyDbCls& db,
                     const std::function<PhraseImportResult(PhraseTransfer&)>& work);

// "导出设置": which pages, which format, then the file.
class TfrmsExport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmsExport(TMyDbCls& db, QWidget* parent = nullptr);
    void accept() override;
    QRadioButton* textButton() const { return m_text; }
    QRadioButton* xmlButton() const { return m_xml; }
    QListWidget* lstName() const { return m_list; }
    // Checks the page of that name.
    void checkPage(const QString& name);

private:
    TMyDbCls& m_db;
    QList<int> m_ids;
    QRadioButton* m_text = nullptr;
    QRadioButton* m_xml = nullptr;
    QListWidget* m_list = nullptr;
};

class TfrmInputForXlm;

// "导入数据": a text file into a chosen page, or an XML file into the
// preview window, from which entries are taken over.
class TfrmInput : public QDialog
{
    Q_OBJECT

public:
    struct Page
    {
        int id = 0;
        QString name;
    };
    // pages: those the quick-phrase window shows, in order.
    TfrmInput(TMyDbCls& db, const QList<Page>& pages, QWidget* parent = nullptr);
    void accept() override;
    QRadioButton* textButton() const { return m_text; }
    QRadioButton* xmlButton() const { return m_xml; }
    QComboBox* cbbName() const { return m_pages; }

    // What opening an XML file makes (the window takes it over).
    std::function<TfrmInputForXlm*()> makeXmlWindow;
    // Called after a text import stored something.
    std::function<void()> imported;

private:
    TMyDbCls& m_db;
    QList<Page> m_pageList;
    QRadioButton* m_text = nullptr;
    QRadioButton* m_xml = nullptr;
    QComboBox* m_pages = nullptr;
};

// "数据导入": an XML phrase file as a tree, from which the seller drags
// entries onto the pages of the quick-phrase window (or takes the whole file
// into the active page). Frees itself when closed.
class TfrmInputForXlm : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmInputForXlm(TMyDbCls& db, QWidget* parent = nullptr);
    // Shows the file; false (tree unchanged) when it cannot be read.
    bool FillXmlData(const QString& XmlFile);
    QString fileName() const { return m_file; }
    QString errorString() const { return m_error; }
    PhraseTreeView* tvData() const { return m_view; }
    PhraseTreeModel& model() { return m_model; }
    QLineEdit* searchField() const { return m_search; }
    // Step search over the phrases; the entry found is selected.
    PhraseTreeItem* search(int direction); // 0 from the start, 1 down, -1 up
    // Puts the window where it belongs on its screen and shows it.
    void showPlaced();
    // "导入数据": another file.
    void openFile();
    // The whole file into the category the caller names (the active page).
    void importAll();

    // The category the whole file goes to; 0 when there is none.
    std::function<int()> targetCategory;
    // Called after something was stored.
    std::function<void()> imported;

private:
    TMyDbCls& m_db;
    PhraseTreeModel m_model;
    PhraseTreeView* m_view = nullptr;
    QLineEdit* m_search = nullptr;
    QString m_file;
    QString m_error;
};
