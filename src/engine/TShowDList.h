#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class TMsgCls;

// The dialogue history: every question and answer pair the conversation
// workers handled, listed once each and appended to the daily dialogue log
// "log/D<yyyymmdd>.log" (code page 936, CR LF). The history window draws
// these lines; the headless run prints them. Main thread only.
class TShowDList
{
public:
    struct Line
    {
        bool selfSent = false; // drawn green for the seller side, blue for the buyer
        bool note = false;     // the program's own line, drawn marked
        QString heading;       // "name-and-sub(hh:mm:ss):"
        QString text;
    };

    // Lists and logs a pair unless its question was listed before. Returns
    // the lines added (empty when the pair was already there). A log file that
    // cannot be written costs the file entry only; the list goes on.
    std::vector<Line> ShowData(const TMsgCls* AdvisoryMsgCls, const TMsgCls* AnswersMsgCls);

    // Lists and logs a line of the program's own, headed with the time.
    Line ShowNote(const QString& text);

    // "清空": forget the listed ids and lines.
    void clear();

    const std::vector<Line>& lines() const { return m_lines; }
    const QStringList& msgIds() const { return MsgClsList; }
    // True when the last ShowData could not write the log file.
    bool lastLogFailed() const { return m_lastLogFailed; }

    static QString logFileName(const QDateTime& day);

    // More distinct questions than this empty the list and the text.
    static constexpr int kMaxListed = 1000;

private:
    void appendToLog(const QString& logText);

    QStringList MsgClsList; // ids of the listed questions, compared ignoring case
    // The same ids case-folded: every answer of every window asks whether its
    // question is listed, and a list of a thousand ids is too long to walk.
    QSet<QString> m_listedFolded;
    bool m_logFolderMade = false;
    std::vector<Line> m_lines;
    bool m_lastLogFailed = false;
};
