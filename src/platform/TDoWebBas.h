#pragma once

#include "platform/BlockingHttpClient.h"

#include <QByteArray>
#include <QString>

// Reads public marketplace pages: the open-platform client's HTTP settings,
// without cookies. One object per lookup, on the thread that makes it.
class TDoWebBas : public BlockingHttpClient
{
public:
    TDoWebBas();

    static constexpr int kEmptyPage = -1000;
    static constexpr int kPageError = -1001;

    // GETs the page into nResponse (gzip undone). Result: its size in bytes,
    // kEmptyPage for an empty body, kPageError on a network error (which is
    // also written to the log). Never raises.
    int MyGet(const QString& cUrl, QByteArray& nResponse);
    // Appends the time ("yyyy-MM-dd HH:mm:ss->") and the text to the log.
    static void ShowLog(const QString& Log);
};
