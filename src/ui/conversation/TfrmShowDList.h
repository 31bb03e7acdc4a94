#pragma once

#include "engine/IDialogueHistory.h"
#include "engine/TShowDList.h"

#include <QWidget>

class QComboBox;
class QPushButton;
class QTextEdit;

// "对话历史": every question and answer pair the conversation workers
// handled, seller lines green and buyer lines blue, with a text search. The
// listing and the daily dialogue log are TShowDList's; this window draws them.
class TfrmShowDList : public QWidget, public IDialogueHistory
{
public:
    explicit TfrmShowDList(QWidget* parent = nullptr);

    void ShowData(const TMsgCls* AdvisoryMsgCls, const TMsgCls* AnswersMsgCls) override;
    void ShowNote(const QString& text) override;

    // "查找": the next match of the search box's text after the selection
    // (or the caret); true when found. Not found puts the caret at the start.
    bool find();
    // "清空"
    void clearList();

    QComboBox* searchBox() const { return cbbA; }
    QTextEdit* textView() const { return edtList; }
    const TShowDList& list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void appendLine(const TShowDList::Line& line);

    TShowDList m_list;
    QComboBox* cbbA = nullptr;
    QPushButton* m_find = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_exit = nullptr;
    QTextEdit* edtList = nullptr;
};
