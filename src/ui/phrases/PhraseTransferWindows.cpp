/*
 * Takes phrases out of the store and into it through text and XML files. The dialogs collect
 * format, pages and path, then hand the reading and writing to a PhraseTransfer made for that one
 * run. Paths come from a single chooser that can be replaced. Imports go through runPhraseImport,
 * which keeps a progress window alive on the calling thread, reports the outcome and tells its
 * caller whether to refresh. An XML file chosen in the import dialog is first shown as a tree in a
 * preview window with a model of its own; from there the whole file can be stored under a category
 * the owner names.
 */
#include "PhraseTransferWindows.h"

#include "PhraseTreeView.h"

#include "base/Log.h"
#include "base/MessageBoxes.h"
#include "matching/tNodeDataList.h"
#include "phrases/PhraseSearch.h"
#include "phrases/TMyFullTreeCls.h"
#include "store/DbError.h"
#include "store/TMyDbCls.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Caption and pattern alternate, separated by bars. dialogFilter turns this into Qt's form and
// trims the leading blank.
const QString kTextFilter = QStringLiteral(" *.CSV|*.CSV|*.TXT|*.TXT");
const QString kXmlFilter = QStringLiteral(" *.XML|*.XML");

// The one slot that choose reads and setChooser writes. Being a local static, it is built on first
// use and does not depend on the order in which globals are initialised.
PhraseFileDialog::Chooser& chooserSlot()
{
    static PhraseFileDialog::Chooser chooser;
    return chooser;
}

// " *.CSV|*.CSV|*.TXT|*.TXT" as the file dialog writes filters.
QString dialogFilter(const QString& filter)
{
    // The sample splits into four parts, and i = 0 and i = 2 give "*.CSV (*.CSV);;*.TXT (*.TXT)".
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // The test on i + 1 drops a last caption that has no pattern; an empty filter yields one part
    // and so an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i].trimmed() + QStringLiteral(" (") + parts[i + 1] + u')';
    return out.join(QStringLiteral(";;"));
}

// The box belongs to the dialog. accept is virtual, so the OK button runs the override of the
// dialog passed in, which may refuse to close.
QDialogButtonBox* okCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btnOk"));
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Milliseconds since the first call, so the value is good for measuring distances and not as a
// time of day.
qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

// ---------------------------------------------------------------- file dialogs

QString PhraseFileDialog::choose(QWidget* parent, bool save, const QString& filter, const QString& proposed)
{
    // An installed chooser gets the filter in its bar form; the conversion is done for Qt's
    // dialogs alone.
    if (chooserSlot())
        return chooserSlot()(parent, save, filter, proposed);
    // Opening ignores the proposed name. Both dialogs return an empty string when cancelled, which
    // the callers take as the end of the action.
    return save ? QFileDialog::getSaveFileName(parent, QString(), proposed, dialogFilter(filter))
                : QFileDialog::getOpenFileName(parent, QString(), QString(), dialogFilter(filter));
}

void PhraseFileDialog::setChooser(Chooser chooser)
{
    chooserSlot() = std::move(chooser);
}

// ---------------------------------------------------------------- progress

TfrmImportProgress::TfrmImportProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportProgress"));
    setWindowTitle(QStringLiteral("导入数据"));
    // The window is shown with show() and not exec(), so this modality is what keeps the user out
    // of the other windows while run() lets events through.
    setWindowModality(Qt::ApplicationModal);
    m_label = new QLabel(QStringLiteral("正在导入，请稍候……"), this);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pbImport"));
    // A range of 0 to 0 makes Qt draw a busy bar, which fits until the first report brings a
    // total.
    m_bar->setRange(0, 0);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &TfrmImportProgress::cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    resize(360, 110);
}

// Sets the flag the transfer was given and leaves the window open: the work has to come to its own
// end before run() can hide it. Esc arrives here too, through reject().
void TfrmImportProgress::cancel()
{
    m_cancelled = true;
    m_cancel->setEnabled(false);
    m_label->setText(QStringLiteral("正在取消……"));
}

// Connects the transfer to this window, runs the work on the calling thread, then disconnects
// both. The work must use this same transfer, or the bar stands still and the cancel button has no
// effect.
PhraseImportResult TfrmImportProgress::run(PhraseTransfer& transfer,
                                           const std::function<PhraseImportResult()>& work)
{
    m_cancelled = false;
    transfer.setCancelFlag(&m_cancelled);
    transfer.setProgress([this](int done, int total) {
        // The range is set again just when the total differs from the present maximum: a first
        // report with a total of 40 turns the busy bar into one from 0 to 40.
        if (m_bar->maximum() != total)
            m_bar->setRange(0, std::max(total, 1));
        m_bar->setValue(done);
        Q_EMIT progressed(done, total);
        // Let the window answer (and the cancel button be pressed) now and then.
        const qint64 now = nowMs();
        // Events are handled at most about every 30 ms so that they don't slow the import. After a
        // turn at 100, a report at 110 is passed over and one at 131 gets the next turn. A report
        // with done at 0 gets one regardless.
        if (now - m_lastEvents >= 30 || done == 0) {
            m_lastEvents = now;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    });
    show();
    // Gives the window a chance to paint before the work starts, since nothing else handles events
    // until the first report.
    QCoreApplication::processEvents();
    PhraseImportResult result = work();
    // The callback holds this window and the flag is its member, so neither may stay in a transfer
    // that outlives it.
    transfer.setProgress({});
    transfer.setCancelFlag(nullptr);
    hide();
    return result;
}

bool runPhraseImport(QWidget* parent, TMyDbCls& db,
                     const std::function<PhraseImportResult(PhraseTransfer&)>& work)
{
    // Made before the window and therefore destroyed after it; the work is then given the same
    // transfer that run() has connected.
    PhraseTransfer transfer(db);
    TfrmImportProgress progress(parent);
    const PhraseImportResult result = progress.run(transfer, [&] { return work(transfer); });
    // Tested before ok, so a cancelled import gets its own message and is not logged as a failure.
    if (result.cancelled) {
        ShowMeg(kMegInfo, QStringLiteral("导入已取消，短语库没有改变。"));
        return false;
    }
    if (!result.ok) {
        logProblem("importing phrases", result.error);
        ShowMeg(kMegWarning, QStringLiteral("导入失败！") + u'\n' + result.error);
        return false;
    }
    ShowMeg(kMegInfo, QStringLiteral("导入完成！"));
    return true;
}

// ---------------------------------------------------------------- export

TfrmsExport::TfrmsExport(TMyDbCls& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmsExport"));
    setWindowTitle(QStringLiteral("导出设置"));
    setModal(true);
    m_text = new QRadioButton(QStringLiteral("导出到文本文件"), this);
    m_text->setChecked(true);
    m_xml = new QRadioButton(QStringLiteral("导出到XML文件"), this);
    auto* group = new QGroupBox(QStringLiteral("选择导出内容"), this);
    m_list = new QListWidget(group);
    m_list->setObjectName(QStringLiteral("lstName"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_list);
    // When the pages can't be read, the dialog still opens with the rows it has. With an empty
    // list accept() stops at its request to choose a page.
    try {
        PhraseTransfer transfer(db);
        for (const tNodeData& page : transfer.pages()) {
            auto* item = new QListWidgetItem(page.GetNameText(true), m_list);
            // Without the selectable flag a row offers its check box alone, and the check state is
            // what accept() reads.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            // Grows together with the list, so m_ids[i] is the page of row i. Sorting or filtering
            // the list would break that pairing.
            m_ids << page.ID;
        }
    } catch (const DbError& failure) {
        logProblem("listing the phrase pages", failure.message());
    }
    auto* layout = new QVBoxLayout(this);
    auto* formats = new QHBoxLayout;
    formats->addWidget(m_text);
    formats->addWidget(m_xml);
    layout->addLayout(formats);
    layout->addWidget(group, 1);
    layout->addWidget(okCancel(this));
    resize(320, 320);
}

// Compares the whole text. Two pages with the same name are both checked, and an unknown name
// changes nothing.
void TfrmsExport::checkPage(const QString& name)
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->text() == name)
            m_list->item(i)->setCheckState(Qt::Checked);
    }
}

// Closes the dialog after a successful export alone. With no page checked, no file chosen or a
// failed export it stays open with the choices kept.
void TfrmsExport::accept()
{
    QList<int> ids;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            ids << m_ids.value(i);
    }
    if (ids.isEmpty()) {
        ShowMeg(kMegWarning, QStringLiteral("请选择需要导出的页！"));
        m_list->setFocus();
        return;
    }
    const bool text = m_text->isChecked();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The name offered is today's date with the ending of the chosen format.
    const QString file =
        PhraseFileDialog::choose(this, true, text ? kTextFilter : kXmlFilter,
                                 today + (text ? QStringLiteral(".CSV") : QStringLiteral(".XML")));
    if (file.isEmpty())
        return;
    QString error;
    bool ok = false;
    // A failure comes back either as false with a text or as a DbError. Both end in the same
    // variable, so the code below has one case to log and report.
    try {
        PhraseTransfer transfer(m_db);
        ok = text ? transfer.ExportDataToTxt(file, ids, &error) : transfer.ExportDataToXml(file, ids, &error);
    } catch (const DbError& failure) {
        error = failure.message();
    }
    if (!ok) {
        logProblem("exporting phrases", error);
        ShowMeg(kMegWarning, QStringLiteral("导出失败！"));
        return;
    }
    ShowMeg(kMegInfo, QStringLiteral("导出完成！"));
    QDialog::accept();
}

// ---------------------------------------------------------------- import

TfrmInput::TfrmInput(TMyDbCls& db, const QList<Page>& pages, QWidget* parent)
    : QDialog(parent), m_db(db), m_pageList(pages)
{
    setObjectName(QStringLiteral("frmInput"));
    setWindowTitle(QStringLiteral("导入数据"));
    setModal(true);
    m_text = new QRadioButton(QStringLiteral("从文本文件导入数据"), this);
    m_text->setChecked(true);
    m_xml = new QRadioButton(QStringLiteral("从XML文件导入数据"), this);
    m_pages = new QComboBox(this);
    m_pages->setObjectName(QStringLiteral("cbbName"));
    for (const Page& page : pages)
        m_pages->addItem(page.name, page.id);
    // Index -1 is how accept() recognises that there is no page to import into.
    m_pages->setCurrentIndex(pages.isEmpty() ? -1 : 0);
    // The target page matters to the text import alone; an XML file gets its target later, in the
    // preview window.
    connect(m_xml, &QRadioButton::toggled, m_pages, [this](bool xml) { m_pages->setEnabled(!xml); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    auto* pageRow = new QHBoxLayout;
    pageRow->addSpacing(20);
    pageRow->addWidget(new QLabel(QStringLiteral("导入的数据到指定页："), this));
    pageRow->addWidget(m_pages, 1);
    layout->addLayout(pageRow);
    layout->addWidget(m_xml);
    layout->addWidget(okCancel(this));
    resize(340, 160);
}

// A text file is imported at once and the dialog closes if that succeeded. An XML file is merely
// opened in the preview window, so the dialog closes without having stored anything.
void TfrmInput::accept()
{
    if (m_text->isChecked()) {
        if (m_pages->currentIndex() < 0) {
            ShowMeg(kMegWarning, QStringLiteral("请设置导入的目的页！"));
            m_pages->setFocus();
            return;
        }
        const QString file = PhraseFileDialog::choose(this, false, kTextFilter);
        if (file.isEmpty())
            return;
        // The page ID was stored with the combo box row, so pages of the same name are told apart.
        const int target = m_pages->currentData().toInt();
        if (runPhraseImport(this, m_db, [&](PhraseTransfer& transfer) {
                return transfer.InputDataFromTxt(file, target);
            })) {
            // Called while the dialog is still open, so the owner has reloaded its pages by the
            // time the dialog closes.
            if (imported)
                imported();
            QDialog::accept();
        }
        return;
    }
    const QString file = PhraseFileDialog::choose(this, false, kXmlFilter);
    if (file.isEmpty() || !makeXmlWindow)
        return;
    TfrmInputForXlm* window = makeXmlWindow();
    // The file is read before the window is shown, so a file that can't be read doesn't bring up
    // an empty preview.
    if (!window || !window->FillXmlData(file)) {
        if (window) {
            logProblem("reading a phrase file", window->errorString());
            // The window deletes itself on close, so this also frees it; its error text has to be
            // read first.
            window->close();
        }
        ShowMeg(kMegWarning, QStringLiteral("导入数据失败！"));
        return;
    }
    window->showPlaced();
    QDialog::accept();
}

// ---------------------------------------------------------------- XML preview

TfrmInputForXlm::TfrmInputForXlm(TMyDbCls& db, QWidget* parent) : QWidget(parent, Qt::Window), m_db(db)
{
    setObjectName(QStringLiteral("frmInputForXlm"));
    setWindowTitle(QStringLiteral("数据导入"));
    // Closing frees the object, so whoever keeps a pointer to it must notice that it has gone.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(toolbar->addAction(QStringLiteral("导入数据")), &QAction::triggered, this,
            &TfrmInputForXlm::openFile);
    connect(toolbar->addAction(QStringLiteral("全部导入到当前页")), &QAction::triggered, this,
            &TfrmInputForXlm::importAll);
    connect(toolbar->addAction(QStringLiteral("退出设置")), &QAction::triggered, this, &QWidget::close);
    m_view = new PhraseTreeView(m_model, this);
    m_view->setObjectName(QStringLiteral("tvData"));
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEntriesDraggable(true);
    // Entries can be dragged out of the preview but nothing can be dropped into it.
    m_view->setAcceptDrops(false);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edtFKey"));
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("搜索关键词："), this));
    searchRow->addWidget(m_search, 1);
    const std::pair<const char*, int> buttons[] = {{"从头搜索", 0}, {"向下搜索", 1}, {"向上搜索", -1}};
    for (const auto& [caption, direction] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        connect(button, &QPushButton::clicked, this, [this, direction] { search(direction); });
        searchRow->addWidget(button);
    }
    // Enter searches downwards from the selected entry, so pressing it repeatedly steps from hit
    // to hit.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { search(1); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(toolbar);
    layout->addWidget(m_view, 1);
    layout->addLayout(searchRow);
}

// Loads into a temporary tree and touches the model after that has succeeded, so a bad file leaves
// the previous tree in place.
bool TfrmInputForXlm::FillXmlData(const QString& XmlFile)
{
    TMyFullTreeCls file;
    if (!QFileInfo::exists(XmlFile) || !file.LoadXmlFile(XmlFile)) {
        m_error =
            QFileInfo::exists(XmlFile) ? file.errorString() : XmlFile + QStringLiteral(": no such file");
        return false;
    }
    // Emptied first, so the new file doesn't end up beside the entries of the one before.
    m_model.clear();
    file.FillTreeNodes(m_model, nullptr, nullptr);
    m_view->expandAll();
    // Set on success alone, so importAll() takes the file whose tree is shown, even after a later
    // file failed to open.
    m_file = XmlFile;
    return true;
}

// Steps through the entries in display order from the selection. With five entries and the third
// selected, down starts at index 3 and up at index 1; with none selected they start at 0 and 4. An
// empty key returns null without a message.
PhraseTreeItem* TfrmInputForXlm::search(int direction)
{
    const QString key = m_search->text().trimmed();
    if (key.isEmpty())
        return nullptr;
    const std::vector<PhraseTreeItem*> all = m_model.displayOrder();
    const PhraseTreeItem* selected = m_view->currentEntry();
    int start = 0;
    const int count = int(all.size());
    const auto at = std::find(all.begin(), all.end(), selected);
    if (direction == 1)
        start = at == all.end() ? 0 : int(at - all.begin()) + 1;
    else if (direction == -1)
        start = at == all.end() ? count - 1 : int(at - all.begin()) - 1;
    const int step = direction == -1 ? -1 : 1;
    // There is no wrapping: going up from the first entry makes start -1, the loop doesn't run and
    // the message appears.
    for (int i = start; i >= 0 && i < count; i += step) {
        PhraseTreeItem* item = all[std::size_t(i)];
        // Categories count as positions but are not offered as hits.
        if (!item->isCategory() && PhraseSearch::matches(item->data().GetNameText(false), key)) {
            m_view->selectEntry(item);
            m_view->setFocus();
            return item;
        }
    }
    ShowMeg(kMegWarning, QStringLiteral("本页未搜索到符合条件的短语！"));
    return nullptr;
}

void TfrmInputForXlm::showPlaced()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
    // Fixed width of 500, centred, from the top of the screen to 40 above its height. On a screen
    // of 1920 by 1080 at the origin this gives x = 710 and a height of 1040.
    setGeometry(area.left() + (area.width() - 500) / 2, area.top(), 500, area.height() - 40);
    show();
    raise();
    activateWindow();
}

void TfrmInputForXlm::openFile()
{
    const QString file = PhraseFileDialog::choose(this, false, kXmlFilter);
    if (file.isEmpty())
        return;
    if (!FillXmlData(file)) {
        logProblem("reading a phrase file", m_error);
        ShowMeg(kMegWarning, QStringLiteral("导入数据失败！"));
    }
}

// Asks for the target at the moment of the click, so it is the category named then. The transfer
// gets the path and reads the file itself, not the tree shown here.
void TfrmInputForXlm::importAll()
{
    const int target = targetCategory ? targetCategory() : 0;
    if (target <= 0) {
        ShowMeg(kMegWarning, QStringLiteral("请设置导入的目的页！"));
        return;
    }
    if (m_file.isEmpty())
        return;
    // The callback runs when the import reported success; after a cancel or an error the owner has
    // nothing to reload.
    if (runPhraseImport(
            this, m_db,
            [&](PhraseTransfer& transfer) { return transfer.InputDataFromXml(m_file, target); }) &&
        imported)
        imported();
}
