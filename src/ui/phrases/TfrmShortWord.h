#pragma once

#include "PhraseTransferWindows.h"

#include "engine/IShortWordWindow.h"
#include "phrases/PhraseSearch.h"
#include "phrases/PhraseTreeModel.h"
#include "phrases/TMyFullTreeDbCls.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMimeData;
class QTabWidget;
class QTimer;
class PhraseTreeView;
class ChatWindowFollower;
class TChatWin;
class TMyDbCls;

// The quick-phrase window: the phrase library with one tab per page, beside
// the chat window the seller works in. A click puts a phrase into that chat
// window's input box, the second action sends it; the seller searches by
// text or pinyin, takes the first nine phrases of the list shown with
// Alt+1 … Alt+9, and keeps the library (unless editing is locked). Made once
// and never destroyed while the program runs: closing hides it.
//
// Main thread only; the workers reach it through their main-thread steps.
class TfrmShortWord : public QWidget, public IShortWordWindow
{
    Q_OBJECT

public:
    explicit TfrmShortWord(TMyDbCls& db, QWidget* parent = nullptr);
    ~TfrmShortWord() override;

    // --- what the workers ask of it ---
    bool isVisible() const override { return QWidget::isVisible(); }
    bool isForeground() const override { return isActiveWindow(); }
    void showWindow() override;
    void setCaption(const QString& caption) override { setWindowTitle(caption); }
    QString RepShortKey(const QString& text) override;

    // Every page afresh from the store, the first one active.
    void FillTabSheet();
    // The phrase dialog with DefStr as the text; stores the phrase under the
    // selected category (or the selected phrase's, or the page's).
    PhraseTreeItem* AddShortWord(const QString& DefStr);
    // Step search from the selection ("重新搜索", "向下搜索", "向上搜索").
    PhraseTreeItem* DoFPage(PhraseSearch::Direction direction);
    // Shows the entry with that ID and kind (0 phrase, 1 category) selected.
    PhraseTreeItem* DoFPageOfID(int FID, int dType);
    void DoLock();
    void DoUnLock();
    bool locked() const { return m_locked; }
    void DoMyHide();

    // Into the input box of the chat window in front, as the keys held ask.
    void SendWordString(const QString& SendS);
    // The phrase expanded, into the input box, and sent 200 ms later.
    void DoSendTreeStr(PhraseTreeItem* item);
    // A click on a phrase: into the input box; `send` presses send 200 ms later.
    void usePhrase(PhraseTreeItem* item, bool send);
    // Alt+1 … Alt+9: the phrase at that place (from 0) of the list shown.
    void useShownPhrase(int index);
    // The phrases of the list shown: the search results while there is a
    // search text, else the active page's phrases in display order.
    std::vector<PhraseTreeItem*> shownPhrases() const;

    // The editing actions.
    void addPage();
    void addCategory();
    void editEntry();
    void deleteSelected();
    void moveUp();
    void moveDown();
    void closePage(int index);
    void openImport();
    void openExport();
    // For the prompt window: edits a listed candidate (a quick phrase in this
    // window, a stored answer in the phrase dialog without its short key);
    // the candidate takes the edited text. False when nothing was saved.
    bool editCandidate(tNodeData& node);
    // "添加到快捷语设置": the phrase dialog with the page selector; the new
    // phrase is stored on the chosen page.
    PhraseTreeItem* SaveAddToShort(const QString& text);
    // After an import: the library as stored.
    void libraryChanged();
    // Entries dropped on `target` of a page: moved (from a page) or copied
    // (from a phrase file's preview); text from another program: a new phrase.
    void dropOn(PhraseTreeView* source, PhraseTreeItem* target, const QMimeData* data);

    // Moves the window beside the chat window in front; false without one.
    bool followChatWindow();
    // Where the window goes for a chat window at `chat`: on its right, or on
    // its left when there is no room, wholly on the screen.
    static QRect placeBeside(const QRect& chat, const QSize& size, const QRect& screen);

    // For the program and the tests.
    PhraseTreeModel& model() { return m_model; }
    TMyFullTreeDbCls& tree() { return *m_tree; }
    QTabWidget* pageControl() const { return m_pages; }
    PhraseTreeView* pageTree(int index) const;
    PhraseTreeView* activeTree() const;
    PhraseTreeItem* activePage() const;
    QLineEdit* searchField() const { return m_search; }
    QListWidget* foundList() const { return m_found; }
    QAction* action(const QString& caption) const;
    QAction* lockAction() const { return m_actLock; }
    QMenu* contextMenu() const { return m_pmSub; }
    TfrmInputForXlm* xmlWindow() const { return m_xml; }
    int beeps() const { return m_beeps; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWidgets();
    void rebuildTabs();
    void updateTabTexts();
    void applyLock();
    void searchEdited(const QString& text);
    bool editEntryOf(PhraseTreeItem* item);
    bool askPhrase(tNodeData& entry);
    bool askName(QString& name);
    PhraseTreeView* makeTree(PhraseTreeItem* page);
    PhraseTreeItem* selectedEntry() const;
    PhraseTreeItem* foundEntry(QListWidgetItem* row) const;
    void select(PhraseTreeItem* item);

    TMyDbCls& m_db;
    PhraseTreeModel m_model;
    std::unique_ptr<TMyFullTreeDbCls> m_tree;
    bool m_locked = false;
    bool m_rebuilding = false;
    int m_beeps = 0;

    QWidget* m_toolbar = nullptr; // its actions are the tool buttons'
    QAction* m_actLock = nullptr;
    QAction* m_actLoad = nullptr;
    QAction* m_actExport = nullptr;
    QList<QAction*> m_editActions; // disabled while locked
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_found = nullptr;
    QMenu* m_pmSub = nullptr;
    ChatWindowFollower* m_follower = nullptr;
    QPointer<TfrmInputForXlm> m_xml;
};
