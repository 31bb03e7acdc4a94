#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

// The entry dialog of the knowledge-base manager and the teaching list: the
// question, the answer and (optionally) the keywords, one per line.
class KbEntryDialog : public QDialog
{
public:
    KbEntryDialog(const QString& caption, bool withKeywords, QWidget* parent);

    QLineEdit* questionEdit() const { return m_question; }
    QPlainTextEdit* answerEdit() const { return m_answer; }
    QPlainTextEdit* keywordsEdit() const { return m_keywords; }

    QString question() const;
    QString answer() const;
    // Non-empty trimmed keyword lines.
    QStringList keywords() const;

    void accept() override;

private:
    QLineEdit* m_question;
    QPlainTextEdit* m_answer;
    QPlainTextEdit* m_keywords = nullptr;
};
