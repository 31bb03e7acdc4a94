#pragma once

#include "store/tGuestbook.h"

#include <QWidget>

class QDateEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class TMyDbCls;

// "客服留言查询": the messages buyers left through the reply menus since a
// chosen day, by buyer, as a dialogue and as a grid; messages can be marked
// read and deleted.
class TfrmQGuestbook : public QWidget
{
public:
    explicit TfrmQGuestbook(TMyDbCls& store, QWidget* parent = nullptr);

    // "查询(&Q)".
    void query();
    // Shows one buyer's messages.
    void showAccount(const QString& buyer);
    // "删除(&D)": the selected grid rows, after the question.
    void deleteSelected();
    // Marks the selected grid rows read (or unread).
    void markSelected(bool read);

    QDateEdit* startDate() const { return m_start; }
    QListWidget* accounts() const { return m_accounts; }
    QTextEdit* dialogue() const { return m_dialogue; }
    QTableWidget* table() const { return m_table; }
    QTabWidget* pages() const { return m_pages; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* readButton() const { return m_read; }

private:
    QList<int> selectedIds() const;
    void updateButtons();

    TMyDbCls& m_store;
    QDateEdit* m_start;
    QListWidget* m_accounts;
    QTabWidget* m_pages;
    QTextEdit* m_dialogue;
    QTableWidget* m_table;
    QPlainTextEdit* m_message;
    QPushButton* m_delete;
    QPushButton* m_read;
    QString m_shown; // the buyer whose messages are shown
    QList<tGuestbook> m_messages;
};
