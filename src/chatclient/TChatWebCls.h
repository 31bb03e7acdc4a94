#pragma once

#include "chatclient/TWebCls.h"

#include <QByteArray>

// The transcript view of a chat window: the embedded browser that shows the
// conversation. Snapshots of its markup are what the conversation is read from.
class TChatWebCls : public TWebCls
{
public:
    TChatWebCls(HWND WebH, TChatWin* ChatWin);

    // Appends the body's outer markup, in the ANSI code page, to the stream.
    // True when the stream then holds more than 100 bytes; false (nothing
    // written) when no document or body could be reached.
    bool GetChatListData(QByteArray& ChatListStr);

    QByteArray& ChatListStr() { return FChatListStr; }

    // A snapshot of this many bytes or fewer holds no transcript.
    static constexpr qsizetype kMinSnapshotBytes = 100;

private:
    QByteArray FChatListStr;
};
