#pragma once

#include "chatclient/TMagList.h"
#include "chatclient/TMsgCls.h"
#include "chatclient/TWebCls.h"

#include <QByteArray>

#include <memory>

// The transcript view of a chat window: the embedded browser that shows the
// conversation. Snapshots of its markup are what the conversation is read from.
class TChatWebCls : public TWebCls
{
public:
    TChatWebCls(HWND WebH, TChatWin* ChatWin);
    // The transcript view of a control the scan has already reached.
    explicit TChatWebCls(const TWebCls& scanned);

    // Appends the body's outer markup to the stream, as UTF-8: buyers write
    // emoticons and names the ANSI code page cannot hold, and the parser reads
    // either. True when the stream then holds more than 100 bytes; false
    // (nothing written) when no document or body could be reached. A failed
    // read is logged when the read before it did not fail, and the first good
    // read after failures is logged too; the cycles in between stay quiet.
    bool GetChatListData(QByteArray& ChatListStr);

    // Parses a snapshot: the newest buyer question and the seller's answer
    // that belongs to it (see TChatTranscript).
    static bool GetLastMegCls(const QByteArray& ChatListStr, std::unique_ptr<TMsgCls>& AdvisoryMsgCls,
                              std::unique_ptr<TMsgCls>& AnswersMsgCls, int MaxQ);

    QByteArray& ChatListStr() { return FChatListStr; }
    TMagList MyMagList;

    // A snapshot of this many bytes or fewer holds no transcript.
    static constexpr qsizetype kMinSnapshotBytes = 100;

private:
    bool readFailed(bool failed);

    QByteArray FChatListStr;
    bool m_readFailing = false;
};
