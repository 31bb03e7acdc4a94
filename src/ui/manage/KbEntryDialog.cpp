/*
 * Collects a question, an answer and optional keywords in a modal form. The getters read the
 * widgets directly, so they give the current text whether or not the dialog was accepted; accept
 * only guards against a blank answer.
 */
#include "KbEntryDialog.h"

#include "base/MessageBoxes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

KbEntryDialog::KbEntryDialog(const QString& caption, bool withKeywords, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKbEntry"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_question = new QLineEdit(this);
    m_question->setMinimumWidth(380);
    form->addRow(QStringLiteral("匹配问题："), m_question);
    m_answer = new QPlainTextEdit(this);
    m_answer->setMinimumHeight(120);
    form->addRow(QStringLiteral("快捷语内容："), m_answer);
    // Without this, m_keywords stays null; keywords handles that, and users of keywordsEdit have
    // to as well.
    if (withKeywords) {
        m_keywords = new QPlainTextEdit(this);
        m_keywords->setMaximumHeight(90);
        form->addRow(QStringLiteral("关键词(每行一个)："), m_keywords);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &KbEntryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &KbEntryDialog::reject);
    layout->addWidget(buttons);
}

QString KbEntryDialog::question() const
{
    return m_question->text().trimmed();
}

QString KbEntryDialog::answer() const
{
    // Returned untrimmed, so leading blanks and line breaks the user typed survive; accept trims
    // only for its check.
    return m_answer->toPlainText();
}

QStringList KbEntryDialog::keywords() const
{
    QStringList words;
    if (!m_keywords)
        return words;
    for (const QString& line : m_keywords->toPlainText().split(u'\n')) {
        const QString word = line.trimmed();
        // Keeps the first occurrence and the typed order: the lines " a", "", "a " and "b" give a,
        // b. The comparison is case-sensitive, so "A" and "a" both stay.
        if (!word.isEmpty() && !words.contains(word))
            words << word;
    }
    return words;
}

void KbEntryDialog::accept()
{
    // Only the answer is required; an empty question passes, and the caller gets an empty string.
    if (answer().trimmed().isEmpty()) {
        ShowMeg(kMegWarning, QStringLiteral("快捷语内容不能为空！"));
        m_answer->setFocus();
        return;
    }
    QDialog::accept();
}
