#pragma once

#include <QHash>
#include <QString>

#include <mutex>

// How many fallbacks in a row each buyer of each seller has been sent. Auto
// mode ends the conversation after every answer, so the buyer's next question
// may come to a new chat window and a new worker: the count lives here, for
// the whole run, and a buyer quiet for a while starts a new conversation.
// Workers call it from their threads.
class FallbackTally
{
public:
    // A buyer quiet for longer starts counting afresh.
    static constexpr qint64 kConversationGapMs = 10 * 60 * 1000;

    // One more fallback for the buyer; the number in a row, this one included.
    int add(const QString& seller, const QString& buyer);
    // The buyer got an answer, or was handed over: the row starts again.
    void reset(const QString& seller, const QString& buyer);

private:
    struct Row
    {
        int count = 0;
        qint64 lastMs = 0;
    };
    std::mutex m_mutex;
    QHash<QString, Row> m_rows; // seller + '\n' + buyer
};
