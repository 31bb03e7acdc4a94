/*
 * Shows the dialogue listing in a read-only text view and searches it. Pairs and notes first go to
 * m_list, which hands back the lines to draw; appendLine then writes them at the end of the
 * document, and the view scrolls down to the newest. The text view's own cursor doubles as the
 * search position, so drawing must leave it alone while find moves it. The window's geometry is
 * restored at the end of construction and saved on resizes while it is visible.
 */
#include "TfrmShowDList.h"

#include "ui/program/TMyShow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

TfrmShowDList::TfrmShowDList(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmShowDList"));
    setWindowTitle(QStringLiteral("对话历史"));

    cbbA = new QComboBox;
    cbbA->setEditable(true);
    // Enter in an editable combo box would otherwise add the typed text by itself; find decides
    // what joins the list, and that is only text that was found.
    cbbA->setInsertPolicy(QComboBox::NoInsert);
    cbbA->setMinimumContentsLength(6);
    m_find = new QPushButton(QStringLiteral("查找"));
    m_clear = new QPushButton(QStringLiteral("清空"));
    m_exit = new QPushButton(QStringLiteral("退出"));
    // Narrow enough for the column beside the screen's edge it shares with
    // the quick-phrase window.
    for (QPushButton* button : {m_find, m_clear, m_exit})
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 20);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("查询内容：")));
    bar->addWidget(cbbA, 1);
    bar->addWidget(m_find);
    bar->addWidget(m_clear);
    bar->addWidget(m_exit);

    edtList = new QTextEdit;
    edtList->setReadOnly(true);
    edtList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = edtList->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    edtList->setPalette(palette);

    // Widgets made above without a parent become children of this window once their layouts are
    // attached here, which is what deletes them with it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(edtList, 1);

    connect(m_find, &QPushButton::clicked, this, [this] { find(); });
    connect(cbbA->lineEdit(), &QLineEdit::returnPressed, this, [this] { find(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { clearList(); });
    // Hides instead of closing, so the listing and the search position are still there when the
    // window is shown again.
    connect(m_exit, &QPushButton::clicked, this, &QWidget::hide);

    TMyShow::restore(*this);
}

void TfrmShowDList::appendLine(const TShowDList::Line& line)
{
    // The seller's caret and selection stay where they were: the search
    // goes on from there.
    const QTextCursor seller = edtList->textCursor();
    const int anchor = seller.anchor();
    const int position = seller.position();
    QTextCursor cursor(edtList->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    // A note is coloured as a note whatever its selfSent says, because that flag is tested second.
    format.setForeground(line.note       ? QColor(Qt::darkRed)
                         : line.selfSent ? QColor(Qt::darkGreen)
                                         : QColor(Qt::blue));
    if (line.note)
        format.setFontWeight(QFont::Bold);
    // An empty document already has one empty block, and the first heading goes into it; a new
    // block here would leave a blank line at the top.
    if (!edtList->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line.heading, format);
    // The message itself may span lines; each goes in as typed.
    const QStringList textLines =
        QString(line.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    // The split keeps empty parts: "a\r\n\r\nb" becomes three blocks with a blank one in the
    // middle, and an empty message still adds one blank block under its heading.
    for (const QString& text : textLines) {
        cursor.insertBlock();
        cursor.insertText(text, format);
    }
    QTextCursor restored(edtList->document());
    // Anchor first, then position with KeepAnchor, rebuilds the selection in its original
    // direction. Both offsets still hold because text was added only at the end.
    restored.setPosition(anchor);
    restored.setPosition(position, QTextCursor::KeepAnchor);
    edtList->setTextCursor(restored);
}

void TfrmShowDList::ShowData(const TMsgCls* AdvisoryMsgCls, const TMsgCls* AnswersMsgCls)
{
    const auto added = m_list.ShowData(AdvisoryMsgCls, AnswersMsgCls);
    if (added.empty())
        return;
    // Has to be tested before drawing: added can hold lines even though the list itself has been
    // emptied.
    if (m_list.lines().empty()) {
        // More pairs than the list keeps: it starts again, and so does the text.
        edtList->clear();
        return;
    }
    for (const auto& line : added)
        appendLine(line);
    // Done after the loop, since restoring the caret in appendLine can scroll the view away from
    // the end.
    edtList->verticalScrollBar()->setValue(edtList->verticalScrollBar()->maximum());
}

void TfrmShowDList::ShowNote(const QString& text)
{
    appendLine(m_list.ShowNote(text));
    edtList->verticalScrollBar()->setValue(edtList->verticalScrollBar()->maximum());
}

bool TfrmShowDList::find()
{
    const QString text = cbbA->currentText();
    if (text.isEmpty())
        return false;
    QTextCursor from = edtList->textCursor();
    // Starts behind the current match; starting at its beginning would find the same text again.
    from.setPosition(from.selectionEnd());
    const QTextCursor found = edtList->document()->find(text, from, QTextDocument::FindCaseSensitively);
    if (found.isNull()) {
        // With the caret back at the start, the next call searches from the top, so pressing the
        // button again wraps round.
        QTextCursor start(edtList->document());
        edtList->setTextCursor(start);
        return false;
    }
    edtList->setFocus();
    edtList->setTextCursor(found);
    // Case counts here as it does in the search, so "Abc" and "abc" become separate entries. The
    // newest goes on top.
    if (cbbA->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        cbbA->insertItem(0, text);
        cbbA->setCurrentIndex(0);
    }
    return true;
}

void TfrmShowDList::clearList()
{
    m_list.clear();
    edtList->clear();
}

void TfrmShowDList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resizes made while the window is hidden, as during the constructor's restore, are not saved.
    if (isVisible())
        TMyShow::save(*this);
}
