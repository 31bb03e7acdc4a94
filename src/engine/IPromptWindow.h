#pragma once

#include <QString>
#include <QStringList>

class tAccProfile;

// What the conversation workers ask of the smart prompt window. The desktop
// program implements it with the real window; the headless run and the tests
// with HeadlessPromptWindow. Main thread only.
class IPromptWindow
{
public:
    virtual ~IPromptWindow() = default;

    virtual bool isVisible() const = 0;
    virtual bool isForeground() const = 0;
    // Whether the window follows assist-mode conversations in every chat
    // window, not only the one in front. A seller at the desktop sees the
    // window in front; a console run has no front to look at and would
    // otherwise never show what assist mode suggests. Fixed for the window's
    // life, so workers may ask from their own threads.
    virtual bool followsEveryWindow() const { return false; }
    // Shows the window and puts the focus into its key field.
    virtual void showAndFocusKey() = 0;

    virtual QString clsFullAccName() const = 0;
    virtual void setClsFullAccName(const QString& fullName) = 0;
    virtual void setSeftFullAccName(const QString& fullName) = 0;
    virtual void setProfile(tAccProfile* profile) = 0;

    // Saves the buyer details being edited before another buyer is shown.
    virtual void SaveBuyerInfo() = 0;
    virtual void ShowAccInfoWW() = 0;
    virtual void ShowAccInfoQQ() = 0;

    // Candidate searches: by what the seller types, and by a buyer's question.
    virtual void FillAnswersMsgListOfKey(const QString& InKey) = 0;
    // Returns whether it found any candidate.
    virtual bool FillAnswersMsgListOfWord(const QString& cAdvisoryMsg, const QStringList& WordList) = 0;
    // The answer text of row ID (from 0) of the page shown; empty when there
    // is no such row. "&" and a row number typed in the chat take it.
    virtual QString GetNodeDataOfID(int ID) const
    {
        (void)ID;
        return {};
    }
};
