#pragma once

#include "chatclient/IWindowSystem.h"
#include "engine/IPromptWindow.h"
#include "matching/tNodeDataList.h"
#include "records/tAccInfoCls.h"
#include "store/PagedTable.h"
#include "store/tBuyerInfo.h"

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class ChatWindowFollower;
class TChatWin;
class TfrmShortWord;

// The smart prompt window: a long, low tool window that follows the chat
// window the seller works in. It shows who talks with whom and the buyer's
// credit, the seller account's run mode with a switch for it, the candidate
// answers for the buyer's last question or for a key the seller types, the
// marketplace look-ups for the buyer and the seller's notes on the buyer.
// Main thread only: the workers reach it through their main-thread steps.
class TfrmRecList : public QWidget, public IPromptWindow
{
    Q_OBJECT

public:
    explicit TfrmRecList(QWidget* parent = nullptr);
    ~TfrmRecList() override;

    // --- what the workers ask of it ---
    bool isVisible() const override { return QWidget::isVisible(); }
    bool isForeground() const override { return isActiveWindow(); }
    void showAndFocusKey() override;
    QString clsFullAccName() const override { return ClsAccInfo.cFullAccName(); }
    // Another buyer: the candidates found for the one before go, so that
    // nothing offered belongs to another conversation than the caption's.
    void setClsFullAccName(const QString& fullName) override;
    void setSeftFullAccName(const QString& fullName) override { SeftAccInfo.setcFullAccName(fullName); }
    void setProfile(tAccProfile* profile) override { Profile = profile; }
    void SaveBuyerInfo() override;
    void ShowAccInfoWW() override;
    void ShowAccInfoQQ() override;
    void FillAnswersMsgListOfKey(const QString& InKey) override;
    bool FillAnswersMsgListOfWord(const QString& cAdvisoryMsg, const QStringList& WordList) override;

    // The answer text of the row with that number on the page shown; empty
    // when there is no such row (short keys "&n" typed into the input box).
    QString GetNodeDataOfID(int ID) const override;

    void ShowRunType(int RunType);
    // The seller picked a run mode from the run-mode menu.
    void ChgRun(int iRunType);
    void ReSetNodeDataList(const tNodeDataList& NodeDataList, int AdvisoryKeyCount);
    void FillFirstPage();
    void FillAnswersMsg();
    void nextPage();
    void priorPage();
    // 0: no marketplace look-ups; 1: the rating page; 2: all of them.
    void SetInfBntSt(int EnabledSt);
    void DoMyHide();
    // The quick-phrase window the "修改" menu's phrase items work on.
    void setPhraseWindow(TfrmShortWord* window);

    // Seller actions, also reached from the controls.
    void saveNotes();
    void clearNotes();
    void lookUpLogistics();
    void checkAddress();
    void openRatingPage();
    void deleteSelected();
    // A click on a candidate row: into the chat input box; `send` presses
    // send 200 ms later.
    void useRow(QTreeWidgetItem* item, bool send);

    tAccInfoCls ClsAccInfo;
    tAccInfoCls SeftAccInfo;
    tAccProfile* Profile = nullptr;
    tBuyerInfo BuyerInfo;

    // For the desktop and the tests: the controls and what they show.
    QTreeWidget* candidateList() const { return m_list; }
    QLineEdit* keyField() const { return m_key; }
    QPlainTextEdit* notesField() const { return m_notes; }
    QToolButton* runTypeButton() const { return m_runType; }
    QMenu* runTypeMenu() const { return m_runTypeMenu; }
    QAction* action(const QString& caption) const;
    QString captionText() const;
    QStringList rowTexts() const;
    const tNodeDataList& candidates() const { return FNodeDataList; }
    // Which page of the candidates is shown.
    const PageCursor& cursor() const { return m_cursor; }
    QString searchedKey() const { return FAnswersKeyStr; }
    QString searchedWords() const { return FAdvisoryStr; }
    int beeps() const { return m_beeps; }
    // Moves the window to where the chat window of ActiveChatWin is now;
    // false when there is none or it has gone.
    bool followChatWindow();
    // Where the window goes for a chat window at `chat` on a screen whose
    // usable area is `screen`: under it, or over it when there is no room.
    static QRect placeBeside(const QRect& chat, const QSize& size, const QRect& screen);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWidgets();
    void connectWidgets();
    void setCaption(const QString& caption);
    void showCaptionWithCredit();
    void refreshBuyerDetails();
    void keyFieldEdited(const QString& text);
    void searchByKey(const QString& key);
    void handLines(const QStringList& lines, bool sendAtOnce);
    void updateDoMenu();
    void showStep(bool forward);
    void updatePageActions();
    tNodeData* rowNode(QTreeWidgetItem* item) const;

    QStringList FWordList;
    tNodeDataList FNodeDataList;
    QString FAdvisoryStr;
    QString FAnswersKeyStr;

    QLabel* m_caption = nullptr;
    QToolButton* m_do = nullptr;
    QMenu* m_doMenu = nullptr;
    QToolButton* m_clear = nullptr;
    QLineEdit* m_key = nullptr;
    QToolButton* m_runType = nullptr;
    QMenu* m_runTypeMenu = nullptr;
    QAction* m_modes[4] = {};
    QAction* m_rating = nullptr;
    QAction* m_logistics = nullptr;
    QAction* m_address = nullptr;
    QAction* m_first = nullptr;
    QAction* m_prior = nullptr;
    QAction* m_next = nullptr;
    QAction* m_hide = nullptr;
    QAction* m_edit = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_addToPhrases = nullptr;
    QAction* m_locate = nullptr;
    QLabel* m_page = nullptr;
    QTreeWidget* m_list = nullptr;
    QWidget* m_notesPanel = nullptr;
    QToolButton* m_notesToggle = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    ChatWindowFollower* m_follower = nullptr;
    PageCursor m_cursor{1};
    QPoint m_dragFrom; // where a drag that moves the window started
    QPointer<TfrmShortWord> m_phraseWindow;
    int m_beeps = 0;
};
