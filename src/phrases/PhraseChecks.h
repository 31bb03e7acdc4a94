#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class IMyDbClsInt;
class TMyDict;

// What the seller filled into the phrase dialog.
struct PhraseInput
{
    bool pageSelectorShown = false;
    int page = -1; // index chosen in the page selector; -1 for none
    QString text;
    QString shortKey;
    QString question;
    QStringList keywords; // one per line as typed
    int iSmartId = 0;     // the phrase being edited; 0 for a new one
    bool checkDuplicateKey = true;
};

// The checks of the phrase and category dialogs, in the order the dialog
// runs them, without the dialog: the first failure gives the warning to show
// and the field to put the focus on.
class PhraseChecks
{
public:
    enum class Field {
        None,
        Page,
        Text,
        ShortKey,
        Keywords,
        Question,
    };
    struct Result
    {
        bool ok = false;
        QString message; // the warning; empty when ok or when the seller said No
        Field focus = Field::None;
        // On success: the short key without blanks and the keywords to store
        // (empty lines dropped; from the question's words when none were given).
        QString shortKey;
        QStringList keywords;
        QString name; // checkName: the name without surrounding blanks
    };
    // Asked when another phrase has the short key; true to store it anyway.
    using AskDuplicate = std::function<bool(const QString& question)>;

    static constexpr int kMaxShortKey = 5;
    static constexpr int kMaxQuestion = 100; // the question box takes no more
    static constexpr int kMaxKeywordIdeographs = 5;

    // OK of the phrase dialog. The store answers whether the short key is
    // taken; the dictionary cuts the question into keywords.
    static Result checkPhrase(const PhraseInput& input, IMyDbClsInt* db, const TMyDict* dict,
                              const AskDuplicate& askDuplicate);
    // OK of the category dialog: the name without surrounding blanks, or the warning.
    static Result checkName(const QString& name);
    // One keyword line; empty when it is acceptable.
    static QString checkKeyword(const QString& keyword);
    // "提取关键词": the question's dictionary words with the keywords already
    // there, sorted, without repeats; the warning when there is no question.
    static Result extractKeywords(const QString& question, const QStringList& keywords, const TMyDict* dict);
};
