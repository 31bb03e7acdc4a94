#pragma once

#include "phrases/EmotionConfig.h"
#include "phrases/PhraseChecks.h"

#include <QDialog>
#include <QList>

class IMyDbClsInt;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TMyDict;
class tNodeData;

// The phrase dialog: phrase text, short key, matching question and keywords,
// with a row of the chat client's emoticons. Checks what was typed before it
// closes with OK; every refusal keeps what was typed and puts the focus on
// the field concerned. Modal, for one use.
class TfrmAddWordStr : public QDialog
{
    Q_OBJECT

public:
    TfrmAddWordStr(IMyDbClsInt* db, const TMyDict* dict, QWidget* parent = nullptr);

    // Fills the fields from the entry (text, short key, question, keywords).
    // The entry's ID is the phrase whose own short key is no duplicate.
    void setEntry(const tNodeData& entry);
    // Copies the fields into the entry after OK.
    void copyTo(tNodeData& entry) const;
    // The page selector, listing these pages (names); hidden when empty.
    void showPageList(const QStringList& pages);
    int chosenPage() const;
    // Editing a stored answer: without the short key.
    void hideShortKey();
    // Reads the emoticons of the folder; none when it is empty.
    void FillImgList(const QString& folder);
    // The emoticon folder the seller chose, else the chat client's.
    static QString emoticonFolder();

    void accept() override;
    // "提取关键词".
    void extractKeywords();
    // An emoticon button: its text code into the phrase at the caret.
    void insertEmoticon(int index);

    QPlainTextEdit* mmoWord() const { return m_word; }
    QLineEdit* edtShort() const { return m_short; }
    QLineEdit* edtAdvisoryMsg() const { return m_question; }
    QPlainTextEdit* mmoWordList() const { return m_keywords; }
    QComboBox* cbbPageList() const { return m_pages; }
    QList<QPushButton*> emoticonButtons() const;
    const QList<Emoticon>& emoticons() const { return m_emoticons; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void focusField(PhraseChecks::Field field);

    IMyDbClsInt* m_db;
    const TMyDict* m_dict;
    int m_iSmartId = 0;
    PhraseChecks::Result m_result;
    QWidget* m_pagePanel = nullptr;
    QComboBox* m_pages = nullptr;
    QPlainTextEdit* m_word = nullptr;
    QWidget* m_emoticonRow = nullptr;
    QGridLayout* m_emoticonGrid = nullptr;
    QButtonGroup* m_emoticonGroup = nullptr;
    QLabel* m_shortLabel = nullptr;
    QLineEdit* m_short = nullptr;
    QLineEdit* m_question = nullptr;
    QPlainTextEdit* m_keywords = nullptr;
    QList<Emoticon> m_emoticons;
};

// The category dialog: one name.
class TfrmAddWordDir : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAddWordDir(QWidget* parent = nullptr);
    void setName(const QString& name);
    // The name without surrounding blanks (after OK).
    QString name() const;
    QLineEdit* edtWord() const { return m_word; }
    void accept() override;

private:
    QLineEdit* m_word = nullptr;
};
