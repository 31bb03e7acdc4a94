/*
 * Drives the phrase window through real clicks, keys and drops, then checks the result in the
 * window, the store, the sandbox conversation or the exported file. The tests share one fixture,
 * which fills a small library, creates the phrase window on first use and can put a seller's chat
 * window in front. Tests that fill or send a chat text need the library and that chat window
 * before they click. Modal dialogs and message boxes are answered by timers or answers that a test
 * sets up before the action that opens them.
 */
#include "UiFixture.h"
#include "UiTestSupport.h"

#include "chatclient/TChatWin.h"
#include "engine/EngineGlobals.h"
#include "matching/tNodeData.h"
#include "phrases/PhraseTreeItem.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "ui/common/ScreenLayout.h"
#include "ui/conversation/TfrmRecList.h"
#include "ui/phrases/PhraseTransferWindows.h"
#include "ui/phrases/PhraseTreeView.h"
#include "ui/phrases/TfrmShortWord.h"
#include "ui/workbench/VisibleWorkbench.h"
#include "ui/workbench/WorkbenchChatWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString kSeller = QStringLiteral("shop:a1");
// The search tests depend on how these texts read in pinyin, so a changed character can add or
// remove hits there.
const QString kHello = QStringLiteral("亲，您好，欢迎光临本店");
const QString kShip = QStringLiteral("发货时间是每天下午四点");
const QString kReturn = QStringLiteral("七天无理由退换货");
const QString kSize = QStringLiteral("尺码偏小，建议拍大一码");

// Fixture that owns the window, the drawn workbench and the serving worker, plus helpers that act
// as the seller. Lookup helpers go by phrase text, so the texts in the library must stay distinct
// for a lookup to mean one entry.
class ShortWordWindowTest : public UiTest
{
protected:
    void TearDown() override
    {
        // Choosers set by the tests capture local variables by reference. Those are gone once the
        // test body ends, so the chooser is cleared before anything else runs.
        PhraseFileDialog::setChooser({});
        m_window.reset();
        m_visible.reset();
        // This pointer is global and would otherwise carry one test's chat window into the next,
        // where a test may expect that none is active.
        ActiveChatWin = nullptr;
        UiTest::TearDown();
    }

    // 常用: [发货: kShip (fh)], kHello (nh), kSize ; 售后: kReturn (th)
    void buildLibrary()
    {
        // Entries go in through the tree first, and FillTabSheet then builds the pages from them.
        // The order of the calls matters: tests count on 常用 being page 0, 售后 page 1, and on the
        // three children of 常用 being 发货, kHello and kSize.
        TfrmShortWord& w = window();
        TMyFullTreeDbCls& tree = w.tree();
        PhraseTreeItem* common = tree.AddTab(category(QStringLiteral("常用")));
        PhraseTreeItem* shipping = tree.AddType(common, category(QStringLiteral("发货")), Add);
        tree.AddType(shipping, phrase(kShip, QStringLiteral("fh")), Add);
        tree.AddType(common, phrase(kHello, QStringLiteral("nh")), Add);
        tree.AddType(common, phrase(kSize), Add);
        PhraseTreeItem* after = tree.AddTab(category(QStringLiteral("售后")));
        tree.AddType(after, phrase(kReturn, QStringLiteral("th")), Add);
        w.FillTabSheet();
    }

    // Short name for the method that makes the new node a child of the given one. buildLibrary can
    // use it above this line because member function bodies see the complete class.
    static constexpr auto Add = TMyFullTreeDbCls::AddMethod::AddChild;

    static std::shared_ptr<tNodeData> category(const QString& name)
    {
        // Type 1 marks a category and type 0 a phrase. iCateType is not set here, and phraseRows
        // counts rows by that column, which is why deleting 发货 with its one phrase lowers the
        // count by 1 and not by 2.
        auto node = std::make_shared<tNodeData>();
        node->_Type = 1;
        node->SetNameText(name);
        return node;
    }

    // Without a key the short key stays empty, as for kSize, which can then be reached only by its
    // text or its reading.
    static std::shared_ptr<tNodeData> phrase(const QString& text, const QString& key = {})
    {
        auto node = std::make_shared<tNodeData>();
        node->_Type = 0;
        node->iCateType = 1;
        node->SetNameText(text);
        node->ShortKey = key;
        return node;
    }

    // Creates the window on first use and returns the same one afterwards. After m_window is
    // reset, the next call builds a new window on the same store, which is how a restart is
    // played.
    TfrmShortWord& window()
    {
        if (!m_window)
            m_window = std::make_unique<TfrmShortWord>(store());
        return *m_window;
    }

    // A buyer writes; the seller's drawn chat window is in front and served
    // in assist mode, so it is the chat window the phrase window works on.
    WorkbenchChatWindow* chatInFront()
    {
        // The steps build on each other: the profile and the buyer's message must exist before the
        // window is brought to the front, and the worker must run its cycles before ActiveChatWin
        // can point to its chat window. The workbench is drawn last, from the sandbox as it then
        // stands.
        addProfile(kSeller, 1);
        startSandbox();
        sandbox().buyerSays(QStringLiteral("buyer1"), kSeller, QStringLiteral("在吗"));
        sandbox().setForeground(sandbox().chatWindowOf(kSeller));
        m_worker = workerFor(kSeller);
        cycles(*m_worker, 2);
        EXPECT_EQ(ActiveChatWin.load(), m_worker->ChatWin());
        m_visible = std::make_unique<VisibleWorkbench>(sandboxPtr());
        return drawnChat();
    }

    // Refreshes before the lookup so that callers see the present state of the chat window. Needs
    // m_visible, so chatInFront must have run first.
    WorkbenchChatWindow* drawnChat()
    {
        m_visible->refresh();
        return m_visible->chatWindow(kSeller);
    }

    // Dereferences the drawn window without a check; tests assert that chatInFront returned one
    // before they read the box.
    QString drawnInput() { return drawnChat()->input()->toPlainText(); }

    // Clicks where the row is drawn in the active tree, so the item has to lie on the page being
    // shown. The ASSERT leaves only this helper; the test itself goes on after it.
    void clickEntry(PhraseTreeItem* item, Qt::MouseButton button = Qt::LeftButton, bool twice = false)
    {
        PhraseTreeView* view = window().activeTree();
        ASSERT_NE(view, nullptr);
        view->selectEntry(item);
        const QPoint at = view->visualRect(window().model().indexOf(item)).center();
        // Item views receive mouse events on their viewport, and visualRect is given in viewport
        // coordinates, so the point fits without conversion.
        QTest::mouseClick(view->viewport(), button, {}, at);
        if (twice)
            QTest::mouseDClick(view->viewport(), button, {}, at);
    }

    // Goes through the entries of every page, not just the active one, and returns the first
    // phrase whose text is exactly equal, or null. Tests look items up again after a change
    // instead of keeping pointers across it.
    PhraseTreeItem* phraseItem(const QString& text)
    {
        for (PhraseTreeItem* item : window().model().displayOrder()) {
            if (!item->isCategory() && item->data().GetNameText(false) == text)
                return item;
        }
        return nullptr;
    }

    // Reads the count from the database, so it shows what is stored and not what the window
    // displays. COUNT always gives one row, so -1 means that the query itself failed.
    int phraseRows()
    {
        QSqlQuery q(store().connection().database());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM tSmartDb WHERE iCateType = 1"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Each pass first lets the sandbox do its pending work and then scans the whole conversation
    // for a seller message with exactly this text. An earlier message with the same text would
    // count too, so use a phrase that has not been sent before in the test.
    bool sentToBuyer(const QString& text)
    {
        return waitFor(
            [&] {
                sandbox().runPending();
                for (const SandboxMessage& m : sandbox().messagesWith(QStringLiteral("buyer1"))) {
                    if (m.fromSeller && m.text == text)
                        return true;
                }
                return false;
            },
            3000);
    }

    // Reset by the lock test to play a restart; references taken from window() before that are no
    // longer valid.
    std::unique_ptr<TfrmShortWord> m_window;
    // Empty until chatInFront has run.
    std::unique_ptr<VisibleWorkbench> m_visible;
    // Held here so that it goes on serving after chatInFront returns and a test can change the run
    // type of its chat window.
    std::unique_ptr<TMyAutowwThr> m_worker;
};

TEST_F(ShortWordWindowTest, PagesAreTheTopLevelCategoriesWithTheirTrees)
{
    buildLibrary();
    TfrmShortWord& w = window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("快捷语设置"));
    ASSERT_EQ(w.pageControl()->count(), 2);
    EXPECT_EQ(w.pageControl()->tabText(0), QStringLiteral("常用"));
    EXPECT_EQ(w.pageControl()->tabText(1), QStringLiteral("售后"));
    EXPECT_EQ(w.pageControl()->currentIndex(), 0);
    // Each page shows its own root only, with the short key in front of a phrase.
    PhraseTreeView* first = w.pageTree(0);
    // The trees share one model and {} stands for its top level, so row 0 is 常用 and row 1 is 售后. A
    // page is formed by hiding the other roots.
    EXPECT_FALSE(first->isRowHidden(0, {}));
    EXPECT_TRUE(first->isRowHidden(1, {}));
    EXPECT_TRUE(w.pageTree(1)->isRowHidden(0, {}));
    EXPECT_EQ(w.model().indexOf(phraseItem(kHello)).data().toString(), QStringLiteral("[nh]") + kHello);
}

// The seller's road on the drawn workbench: a click fills the chat window's
// input box, Ctrl appends; the second action (a double click in send mode 1,
// a right click in send mode 0) sends the phrase to the buyer.
TEST_F(ShortWordWindowTest, ClickFillsTheWorkbenchInputBoxAndTheSecondActionSends)
{
    buildLibrary();
    ASSERT_NE(chatInFront(), nullptr);
    window().showWindow();

    clickEntry(phraseItem(kHello));
    EXPECT_EQ(drawnInput(), kHello);
    EXPECT_EQ(MyComm->cLastSelectString.get(), kHello);
    // A category fills nothing.
    clickEntry(window().activePage());
    EXPECT_EQ(drawnInput(), kHello);

    // The mode changes while the window is open, so it has to take effect at the next click. Each
    // send below uses a phrase not sent before, because sentToBuyer would accept an old message.
    MyComm->iSendType = 1;
    clickEntry(phraseItem(kSize), Qt::LeftButton, true);
    EXPECT_TRUE(sentToBuyer(kSize));

    MyComm->iSendType = 0;
    clickEntry(phraseItem(kShip), Qt::RightButton);
    EXPECT_TRUE(sentToBuyer(kShip));
}

TEST_F(ShortWordWindowTest, NothingGoesIntoAChatWindowThatIsGoneOrNotInAssistMode)
{
    buildLibrary();
    window().showWindow();
    clickEntry(phraseItem(kHello)); // no chat window at all
    // The click must leave no trace: the last selected text is recorded only when a phrase really
    // goes to a chat window. This part has to come before chatInFront, which supplies one.
    EXPECT_TRUE(MyComm->cLastSelectString.get().isEmpty());

    ASSERT_NE(chatInFront(), nullptr);
    // The chat window is still there and still drawn; only its run type differs from the case in
    // which the click fills the box.
    m_worker->ChatWin()->setiRunType(0);
    clickEntry(phraseItem(kHello));
    EXPECT_TRUE(drawnInput().isEmpty());
}

TEST_F(ShortWordWindowTest, AltNumberTakesThePhrasesOfTheListShown)
{
    buildLibrary();
    ASSERT_NE(chatInFront(), nullptr);
    TfrmShortWord& w = window();
    w.showWindow();
    w.activateWindow();
    // Qt delivers window shortcuts only in the active window, so the keys must wait until
    // activation has really happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // The active page in display order: the subcategory's phrase first.
    QTest::keyClick(&w, Qt::Key_2, Qt::AltModifier);
    // The page lists kShip, kHello, kSize, because the 发货 subtree comes before its later siblings.
    // Alt+2 therefore takes kHello and Alt+1 kShip, each replacing what the box held.
    EXPECT_EQ(drawnInput(), kHello);
    QTest::keyClick(&w, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(drawnInput(), kShip);
    // Beyond the list: nothing changes.
    QTest::keyClick(&w, Qt::Key_9, Qt::AltModifier);
    EXPECT_EQ(drawnInput(), kShip);

    // While searching, the results are the list shown, on every page.
    w.searchField()->setText(QStringLiteral("th"));
    // kReturn lies on 售后 while 常用 is the active page, so Alt+1 giving kReturn shows that the
    // number counts in the results and not in the page.
    ASSERT_EQ(w.foundList()->count(), 1);
    QTest::keyClick(&w, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(drawnInput(), kReturn);
}

TEST_F(ShortWordWindowTest, SearchFindsByTextPinyinAndInitials)
{
    buildLibrary();
    TfrmShortWord& w = window();
    // The whole result list is compared, so an extra hit fails a case just as a missing one does.
    // The key ch is the start of the syllable chi; single first letters would give cm for 尺码 and
    // could not match it.
    const struct
    {
        const char* key;
        QStringList found;
    } cases[] = {
        {"fh", {kShip}},    // initials of 发货
        {"fahuo", {kShip}}, // whole syllables
        {"fhsj", {kShip}},  // 发货时间
        {"thh", {kReturn}}, // 退换货
        {"THH", {kReturn}}, // letters without regard to case
        {"ch", {kSize}},    // 尺码
        {"亲", {kHello}},   // text
        {"xq", {}},         // no phrase reads so
        {"常用", {}},       // categories are never found
    };
    for (const auto& c : cases) {
        w.searchField()->setText(QString::fromUtf8(c.key));
        QStringList found;
        for (const PhraseTreeItem* item : w.shownPhrases())
            found << item->data().GetNameText(false);
        EXPECT_EQ(found, c.found) << c.key;
        // The list stays in place even with no hits, as for xq. The window itself is not shown in
        // this test, so isVisible would be false throughout; isVisibleTo asks whether the list
        // would appear with it.
        EXPECT_TRUE(w.foundList()->isVisibleTo(&w));
    }
    w.searchField()->clear();
    EXPECT_FALSE(w.foundList()->isVisibleTo(&w));

    // The step search walks page after page and never wraps around.
    w.searchField()->setText(QStringLiteral("退换"));
    // The search starts over with 常用 active, finds nothing there and has to switch to page 1,
    // where it also selects the hit.
    PhraseTreeItem* found = w.DoFPage(PhraseSearch::Direction::Restart);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(w.pageControl()->currentIndex(), 1);
    EXPECT_EQ(w.activeTree()->currentEntry(), found);
    messages().clear();
    // The hit is the last phrase of the last page, so one more step down finds nothing and reports
    // it instead of returning to the first page.
    EXPECT_EQ(w.DoFPage(PhraseSearch::Direction::Down), nullptr);
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("未找到符合条件的条目！")});
}

TEST_F(ShortWordWindowTest, LockDisablesEditingAndSurvivesARestart)
{
    buildLibrary();
    TfrmShortWord& w = window();
    const QStringList editing = {QStringLiteral("增加类组"), QStringLiteral("增加类别"),
                                 QStringLiteral("增加短语"), QStringLiteral("编辑项目"),
                                 QStringLiteral("删除项目"), QStringLiteral("向上移动"),
                                 QStringLiteral("向下移动")};
    for (const QString& caption : editing)
        ASSERT_TRUE(w.action(caption) && w.action(caption)->isEnabled()) << caption.toStdString();
    EXPECT_TRUE(w.pageTree(0)->entriesDraggable());

    w.lockAction()->trigger();
    EXPECT_TRUE(w.locked());
    EXPECT_EQ(w.lockAction()->text(), QStringLiteral("允许修改"));
    for (const QString& caption : editing)
        EXPECT_FALSE(w.action(caption)->isEnabled()) << caption.toStdString();
    for (int i = 0; i < w.pageControl()->count(); ++i) {
        EXPECT_FALSE(w.pageTree(i)->entriesDraggable());
        EXPECT_EQ(w.pageTree(i)->selectionMode(), QAbstractItemView::SingleSelection);
    }
    // Nothing edits through a path that skips the buttons either.
    const int before = phraseRows();
    EXPECT_EQ(w.AddShortWord(QStringLiteral("新短语")), nullptr);
    // With Yes already waiting, a delete that got as far as its question would go through. An
    // unchanged count therefore comes from the lock and not from an unanswered question.
    messages().queueAnswer(mrYes);
    w.pageTree(0)->selectEntry(phraseItem(kHello));
    w.deleteSelected();
    EXPECT_EQ(phraseRows(), before);
    EXPECT_EQ(store().GetValue(QStringLiteral("bLock")), QStringLiteral("True"));

    // The next start reads the lock back from the store.
    m_window.reset();
    // Settings are loaded into MyComm before window() builds the new window, as at a start. The
    // old reference w ended with the reset, so the rest of the test goes through window().
    store().GetSysSet(*MyComm, false);
    EXPECT_TRUE(window().locked());
    window().lockAction()->trigger();
    EXPECT_FALSE(window().locked());
    EXPECT_TRUE(window().action(QStringLiteral("删除项目"))->isEnabled());
    EXPECT_EQ(store().GetValue(QStringLiteral("bLock")), QStringLiteral("False"));
}

TEST_F(ShortWordWindowTest, ClosingHidesAndTheWindowLivesOn)
{
    buildLibrary();
    TfrmShortWord& w = window();
    QPointer<TfrmShortWord> alive(&w);
    w.showWindow();
    ASSERT_TRUE(w.isVisible());
    // close may report either result here, since a window can hide itself and refuse the close
    // event; what counts is that it is hidden afterwards.
    EXPECT_TRUE(w.close() == false || !w.isVisible());
    EXPECT_FALSE(w.isVisible());
    // Runs any deletion that closing might have scheduled with deleteLater. Without this, the
    // QPointer would still be set even if the window were about to go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(alive);
    w.showWindow();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.pageControl()->count(), 2);
}

TEST_F(ShortWordWindowTest, WindowFollowsTheChatWindowInFront)
{
    buildLibrary();
    WorkbenchChatWindow* chat = chatInFront();
    ASSERT_NE(chat, nullptr);
    window().resize(200, 300);
    window().showWindow();
    chat->move(30, 40);
    ASSERT_TRUE(window().followChatWindow());
    const QRect area = ScreenLayout::workArea();
    const QRect chatRect = chat->geometry();
    // pos includes the window frame, so the expected place is worked out from the frame size and
    // not from the 200 by 300 set above.
    EXPECT_EQ(window().pos(),
              TfrmShortWord::placeBeside(chatRect, window().frameGeometry().size(), area).topLeft());
    // The chat window moves: the phrase window goes with it.
    chat->move(60, 50);
    ASSERT_TRUE(window().followChatWindow());
    EXPECT_EQ(window().pos(),
              TfrmShortWord::placeBeside(chat->geometry(), window().frameGeometry().size(), area).topLeft());

    // Beside it on the right, at its top; no room on the right: on the left.
    // No room on the right: on the left.
    const QRect screen(0, 0, 1280, 800);
    // The chat window ends at 100 + 400 = 500 and a gap of 4 follows, which gives x = 504. The 300
    // wide window then ends at 804, well inside 1280.
    EXPECT_EQ(TfrmShortWord::placeBeside(QRect(100, 80, 400, 500), QSize(300, 500), screen).topLeft(),
              QPoint(504, 80));
    // On the right it would start at 900 + 300 + 4 = 1204 and end at 1504, beyond 1280, so it has
    // to end left of 900.
    const QRect placed = TfrmShortWord::placeBeside(QRect(900, 100, 300, 400), QSize(300, 500), screen);
    EXPECT_LT(placed.right(), 900);
    EXPECT_TRUE(screen.contains(placed));
}

// Edits go to the store first; what the window shows is what is stored.
TEST_F(ShortWordWindowTest, EditingActionsChangeTheStoredLibrary)
{
    buildLibrary();
    TfrmShortWord& w = window();
    // A category must be selected for a new category.
    w.pageTree(0)->selectEntry(phraseItem(kHello));
    messages().clear();
    w.addCategory();
    // A phrase is selected, so there is no category to work from and the call only reports that.
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("请先选择一个类别！")});

    // Delete asks; No keeps, Yes deletes the entry with its subtree.
    const int before = phraseRows();
    PhraseTreeItem* shipping = phraseItem(kShip)->parent();
    w.pageTree(0)->selectEntry(shipping);
    // No answer is queued, so the question counts as declined and the row count must stay.
    w.deleteSelected();
    EXPECT_EQ(phraseRows(), before);
    messages().queueAnswer(mrYes);
    w.deleteSelected();
    EXPECT_EQ(phraseRows(), before - 1);
    EXPECT_EQ(phraseItem(kShip), nullptr);

    // Up and down among siblings; the first one up beeps.
    w.pageTree(0)->selectEntry(phraseItem(kSize));
    w.moveUp();
    PhraseTreeItem* page = w.pageTree(0)->page();
    // With 发货 deleted only kHello and kSize are left, so a single step up makes kSize the first
    // child.
    EXPECT_EQ(page->child(0)->data().GetNameText(false), kSize);
    const int beeps = w.beeps();
    w.moveUp();
    EXPECT_EQ(w.beeps(), beeps + 1);
    // Filling the pages again shows that the new order was stored and was not just a change in the
    // view.
    w.FillTabSheet();
    EXPECT_EQ(w.pageTree(0)->page()->child(0)->data().GetNameText(false), kSize);

    // Closing a tab asks, then deletes the page with everything on it.
    messages().queueAnswer(mrYes);
    w.closePage(1);
    EXPECT_EQ(w.pageControl()->count(), 1);
    // The two missing rows are kShip, deleted with 发货, and kReturn, deleted with its page.
    EXPECT_EQ(phraseRows(), before - 2);
}

// Entries of a phrase file's preview dropped on a page are stored as new
// rows each time; the preview stays as it was.
TEST_F(ShortWordWindowTest, EntriesTakenOverFromAPhraseFileBecomeNewRows)
{
    buildLibrary();
    TfrmShortWord& w = window();
    const QString file = home() + QStringLiteral("export.xml");
    PhraseTransfer transfer(store());
    ASSERT_TRUE(transfer.ExportDataToXml(file, {w.model().page(1)->data().ID}));

    TfrmInputForXlm preview(store());
    ASSERT_TRUE(preview.FillXmlData(file));
    ASSERT_EQ(preview.model().pageCount(), 1);
    PhraseTreeItem* taken = preview.model().page(0)->child(0);
    ASSERT_EQ(taken->data().GetNameText(false), kReturn);
    // Nothing passed to dropOn names the entry; it is taken from the selection in the source tree,
    // so this must come before the drops.
    preview.tvData()->selectEntry(taken);

    const int before = phraseRows();
    QMimeData data;
    data.setData(PhraseTreeView::kMimeType, "1");
    for (int i = 0; i < 2; ++i)
        w.dropOn(preview.tvData(), w.model().page(0), &data);
    EXPECT_EQ(phraseRows(), before + 2);
    // The drop copies: the preview keeps its one entry, which is why it can be dropped a second
    // time.
    EXPECT_EQ(preview.model().page(0)->childCount(), 1);
    w.FillTabSheet();
    PhraseTreeItem* common = w.model().page(0);
    EXPECT_EQ(common->child(common->childCount() - 1)->data().GetNameText(false), kReturn);

    // A damaged file leaves the preview as it was.
    const QString broken = writeFile(QStringLiteral("broken.xml"), "<Shortword><Field _Type=\"0\"><Name>!!!");
    // The elements are never closed, so reading fails, and the page loaded before must still be
    // there.
    EXPECT_FALSE(preview.FillXmlData(broken));
    EXPECT_EQ(preview.model().pageCount(), 1);
}

TEST_F(ShortWordWindowTest, TextDroppedFromAnotherProgramOpensThePhraseDialog)
{
    buildLibrary();
    TfrmShortWord& w = window();
    const int before = phraseRows();
    // The first format names its charset and the second does not, so the same drop path has to
    // decode UTF-8 in one case and code page 936 in the other.
    const struct
    {
        QByteArray format;
        QByteArray bytes;
    } drops[] = {
        {"text/plain;charset=utf-8", QStringLiteral("拖进来的短语").toUtf8()},
        {"text/plain", QByteArray("\xcd\xcf\xbd\xf8\xc0\xb4", 6)}, // 拖进来 in code page 936
    };
    const QStringList expected = {QStringLiteral("拖进来的短语"), QStringLiteral("拖进来")};
    for (int i = 0; i < 2; ++i) {
        QString shown;
        // dropOn opens a modal dialog and returns only after it closes, so the timer is set first
        // and fires inside the dialog's own event loop. If no dialog appears, shown stays empty
        // and the comparison fails.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = dialog->findChild<QPlainTextEdit*>(QStringLiteral("mmoWord"))->toPlainText();
                dialog->accept();
            }
        });
        QMimeData data;
        data.setData(QString::fromLatin1(drops[i].format), drops[i].bytes);
        w.dropOn(nullptr, nullptr, &data);
        EXPECT_EQ(shown, expected[i]);
    }
    EXPECT_EQ(phraseRows(), before + 2);
}

TEST_F(ShortWordWindowTest, CancelledImportLeavesTheLibraryAsItWas)
{
    buildLibrary();
    TfrmShortWord& w = window();
    QByteArray body;
    // Enough rows for the timer below to catch the import while it runs. arg replaces both %1 in a
    // row, so row 0 has the key k0 and the text 导入的短语0.
    for (int i = 0; i < 3000; ++i)
        body += QStringLiteral("\"k%1\",\"导入的短语%1\",\"\"\r\n").arg(i).toUtf8();
    // The file is in code page 936 like the export writes it.
    QStringEncoder gbk("GB18030");
    const QString file =
        writeFile(QStringLiteral("phrases.csv"),
                  QByteArray(gbk.encode(QStringLiteral("快捷短语编码,快捷短语,匹配问题\r\n") +
                                        QString::fromUtf8(body))));
    PhraseFileDialog::setChooser(
        [&](QWidget*, bool save, const QString&, const QString&) { return save ? QString() : file; });
    const int before = phraseRows();

    // The seller presses cancel while the import runs.
    int progressSeen = 0;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<TfrmImportProgress*>(top);
            // Cancel is pressed only once progress is above 0, so the import has already begun its
            // work when it is stopped and has something to take back.
            if (progress && progress->isVisible() && progress->progressBar()->value() > 0) {
                progressSeen = progress->progressBar()->value();
                QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
            }
        }
    });
    watch.start();
    TfrmInput dialog(store(), {{w.model().page(0)->data().ID, QStringLiteral("常用")}});
    // Lets the window take in the new rows after an import; the child count checked further down
    // depends on it.
    dialog.imported = [&] { w.libraryChanged(); };
    dialog.accept();
    watch.stop();
    EXPECT_GT(progressSeen, 0);
    EXPECT_EQ(phraseRows(), before);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(messages().texts().contains(QStringLiteral("导入已取消，短语库没有改变。")));

    // Left to run, the same import stores every phrase and the page shows them.
    messages().clear();
    // The timer is stopped by now, so nothing presses cancel and the same dialog can run to the
    // end.
    dialog.accept();
    EXPECT_EQ(phraseRows(), before + 3000);
    EXPECT_TRUE(messages().texts().contains(QStringLiteral("导入完成！")));
    // The 3 are the direct children from buildLibrary: 发货, kHello and kSize. kShip lies below 发货
    // and does not count here.
    EXPECT_EQ(w.model().page(0)->childCount(), 3 + 3000);

    // A file that is no phrase file: refused as a whole, nothing stored.
    const QString wrong = writeFile(QStringLiteral("wrong.csv"), "a,b,c\r\n\"x\",\"y\",\"\"\r\n");
    PhraseFileDialog::setChooser([&](QWidget*, bool, const QString&, const QString&) { return wrong; });
    messages().clear();
    TfrmInput again(store(), {{w.model().page(0)->data().ID, QStringLiteral("常用")}});
    again.accept();
    EXPECT_EQ(phraseRows(), before + 3000);
    ASSERT_FALSE(messages().texts().isEmpty());
    EXPECT_TRUE(messages().texts().front().startsWith(QStringLiteral("导入失败！")));
}

TEST_F(ShortWordWindowTest, ExportAsksForPagesThenWritesTheFile)
{
    buildLibrary();
    const QString file = home() + QStringLiteral("out.csv");
    PhraseFileDialog::setChooser([&](QWidget*, bool save, const QString& filter, const QString& proposed) {
        EXPECT_TRUE(save);
        EXPECT_EQ(filter, QStringLiteral(" *.CSV|*.CSV|*.TXT|*.TXT"));
        EXPECT_TRUE(proposed.endsWith(QStringLiteral(".CSV")));
        return file;
    });
    TfrmsExport dialog(store());
    ASSERT_EQ(dialog.lstName()->count(), 2);
    dialog.accept();
    // With no page checked, accept stops at this message and writes no file.
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("请选择需要导出的页！")});
    EXPECT_FALSE(QFile::exists(file));

    dialog.checkPage(QStringLiteral("售后"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QStringDecoder("GB18030").decode(written.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("快捷短语编码,快捷短语,匹配问题\r\n")));
    EXPECT_TRUE(text.contains(kReturn));
    // kHello is on 常用, which was not checked, so its absence shows that only the chosen page was
    // written.
    EXPECT_FALSE(text.contains(kHello));
}

// The prompt window's phrase items work on this window: locating shows the
// listed phrase selected, editing changes it in the store and in the row,
// adding stores the row's text as a phrase on the chosen page.
TEST_F(ShortWordWindowTest, PromptWindowItemsLocateEditAndAddPhrases)
{
    buildLibrary();
    TfrmShortWord& w = window();
    ASSERT_FALSE(prompt().action(QStringLiteral("定位快捷语位置"))->isEnabled());
    prompt().setPhraseWindow(&w);
    for (const char* caption : {"修改快捷语设置", "添加到快捷语设置", "定位快捷语位置"})
        EXPECT_TRUE(prompt().action(QString::fromUtf8(caption))->isEnabled()) << caption;

    tNodeDataList list;
    // A copy of the stored entry's data, so the prompt's list does not hold the tree's own node.
    tNodeData listed = phraseItem(kReturn)->data();
    list.Add(listed);
    prompt().ReSetNodeDataList(list, 0);
    prompt().FillFirstPage();
    prompt().candidateList()->setCurrentItem(prompt().candidateList()->topLevelItem(0));

    prompt().action(QStringLiteral("定位快捷语位置"))->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.pageControl()->currentIndex(), 1);
    EXPECT_EQ(w.activeTree()->currentEntry(), phraseItem(kReturn));

    const QString edited = QStringLiteral("七天无理由退换货，运费我们出");
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->findChild<QPlainTextEdit*>(QStringLiteral("mmoWord"))->setPlainText(edited);
            dialog->accept();
        }
    });
    prompt().action(QStringLiteral("修改快捷语设置"))->trigger();
    EXPECT_NE(phraseItem(edited), nullptr);
    // The change must reach the prompt's row as well as the phrase window, since both show the
    // same phrase.
    EXPECT_TRUE(prompt().rowTexts().front().contains(edited));
    w.FillTabSheet();
    EXPECT_NE(phraseItem(edited), nullptr) << "stored";

    // The row list was drawn afresh: the seller selects the row again.
    prompt().candidateList()->setCurrentItem(prompt().candidateList()->topLevelItem(0));
    const int before = phraseRows();
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Index 0 is 常用, while the edited phrase is on 售后, so the new row must land on the
            // other page.
            dialog->findChild<QComboBox*>(QStringLiteral("cbbPageList"))->setCurrentIndex(0);
            dialog->accept();
        }
    });
    prompt().action(QStringLiteral("添加到快捷语设置"))->trigger();
    EXPECT_EQ(phraseRows(), before + 1);
    PhraseTreeItem* common = w.model().page(0);
    // The same text is now on both pages. phraseItem could be satisfied by the one on 售后, so the
    // last child of 常用 is checked directly.
    EXPECT_EQ(common->child(common->childCount() - 1)->data().GetNameText(false), edited);
}

} // namespace
