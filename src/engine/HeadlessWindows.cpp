/*
 * Stands in for the conversation windows in a console run: what they would show is kept in memory
 * and, given a printer, written out as labelled lines. Look-ups by short key and by question both
 * end in showRows, which replaces the rows held before. The quick-phrase part asks frmRecList for
 * a row's text while expanding, so its result depends on the look-up that came last.
 */
#include "HeadlessWindows.h"

#include "AssistCandidates.h"

#include "base/ConsoleText.h"
#include "base/Log.h"

#include "accounts/tAccProfile.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "phrases/ShortKeyExpander.h"
#include "records/TMyComm.h"
#include "records/tAccInfoCls.h"
#include "store/IMyDbClsInt.h"
#include "store/MyDbCls.h"

#include "EngineGlobals.h"

HeadlessPromptWindow::HeadlessPromptWindow(HeadlessPrinter printer) : m_printer(std::move(printer)) {}

// Without a profile the caption is the bare program name, even if a buyer is set; the buyer
// appears only once the name is not empty.
void HeadlessPromptWindow::ShowAccInfoWW()
{
    tAccInfoCls seller;
    seller.setcFullAccName(m_seft);
    tAccInfoCls buyer;
    buyer.setcFullAccName(m_cls);
    if (!m_profile)
        m_caption = QStringLiteral("Verbando");
    else if (buyer.cAccNameAndSub().isEmpty())
        m_caption = QStringLiteral("Verbando－当前旺旺号：%1").arg(seller.cAccNameAndSub());
    else
        m_caption = QStringLiteral("Verbando－当前旺旺号：%1  买家旺旺号：%2")
                        .arg(seller.cAccNameAndSub(), buyer.cAccNameAndSub());
}

void HeadlessPromptWindow::ShowAccInfoQQ()
{
    tAccInfoCls buyer;
    buyer.setcFullAccName(m_cls);
    m_caption = QStringLiteral("Verbando－QQ客户昵称：%1").arg(buyer.cAccNameAndSub());
}

void HeadlessPromptWindow::showRows(const tNodeDataList& list, int keyCount)
{
    m_rows.clear();
    m_rowTexts.clear();
    // A QCount of 0 or less means no limit: with 8 entries found, 5 shows the first five and 0
    // shows all eight.
    const int perPage = MyComm->QCount > 0 ? MyComm->QCount.load() : list.Count();
    for (int i = 0; i < list.Count() && i < perPage; ++i) {
        // A reference into the caller's list, so the key count is written to the entry itself
        // before its row text is made. Both lists grow together and share the index i.
        tNodeData& node = list[i];
        node.AdvisoryKeyCount = keyCount;
        m_rows << node.GetTreeTextAndId(i);
        m_rowTexts << node.GetNameText(false);
    }
    if (m_printer) {
        for (const QString& row : m_rows)
            m_printer(ConsoleText::labelled(QStringLiteral("        "), row));
    }
}

void HeadlessPromptWindow::FillAnswersMsgListOfKey(const QString& InKey)
{
    QString key = InKey;
    if (key.isEmpty() || key.startsWith(u'&'))
        return;
    // Quotes are dropped for the look-up only, and a key of nothing but quotes ends here; m_key
    // keeps the key as it was passed in. A look-up that finds nothing or throws leaves the earlier
    // rows standing.
    key.remove(u'\'');
    if (key.isEmpty() || !MyDbCls)
        return;
    m_key = InKey;
    tNodeDataList found;
    try {
        if (MyDbCls->QAnswersMsgListOfKey(key, found, MyComm->QSunCount))
            showRows(found, 0);
    } catch (...) {
        logCaught("looking up answers by short key");
    }
}

bool HeadlessPromptWindow::FillAnswersMsgListOfWord(const QString& cAdvisoryMsg, const QStringList& WordList)
{
    if (!MyDbCls)
        return false;
    tNodeDataList found;
    // False leaves the rows of the previous question in place, so the caller must go by the result
    // and not by the rows.
    if (!AssistCandidates::find(*MyDbCls, cAdvisoryMsg, WordList, found))
        return false;
    showRows(found, static_cast<int>(WordList.size()));
    return true;
}

QString HeadlessShortWordWindow::RepShortKey(const QString& text)
{
    QString expanded = text;
    try {
        // The row look-up tests frmRecList when it is called, and a missing prompt window gives an
        // empty text. If anything throws, `expanded` still holds the text as typed, which is then
        // returned and, being unchanged, not printed.
        const ShortKeyExpander expander(
            MyDbCls.get(), [](int row) { return frmRecList ? frmRecList->GetNodeDataOfID(row) : QString(); });
        expanded = expander.RepShortKey(text);
    } catch (...) {
        logCaught("expanding short keys");
    }
    if (m_printer && expanded != text)
        m_printer(ConsoleText::labelled(
            QStringLiteral("  快捷短语 ") + text.trimmed() + QStringLiteral(" → "), expanded));
    return expanded;
}

HeadlessDialogueHistory::HeadlessDialogueHistory(HeadlessPrinter printer) : m_printer(std::move(printer)) {}

void HeadlessDialogueHistory::ShowNote(const QString& text)
{
    const TShowDList::Line line = m_list.ShowNote(text);
    if (m_printer)
        m_printer(ConsoleText::labelled(QStringLiteral("  ") + line.heading + u' ', line.text));
}

void HeadlessDialogueHistory::ShowData(const TMsgCls* AdvisoryMsgCls, const TMsgCls* AnswersMsgCls)
{
    // The list takes the lines before the printer is tested, so the history is complete in a
    // silent run too.
    const auto lines = m_list.ShowData(AdvisoryMsgCls, AnswersMsgCls);
    if (!m_printer)
        return;
    for (const auto& line : lines)
        m_printer(ConsoleText::labelled(QStringLiteral("  ") + line.heading + u' ', line.text));
}
