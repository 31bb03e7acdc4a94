#pragma once

#include <QByteArray>
#include <QString>

// The records exchanged with the maker's web service.

// One account's remote settings block as the service sends it.
class tSysData
{
public:
    qint64 iSysType = 0;
    qint64 iUserType = 0;
    QByteArray Data; // DES-enciphered zlib stream of "name:value" lines
    QString cMac;    // MD5 of Data, 32 upper-case hex digits
};

// One entry of the update list.
class tFileInfo
{
public:
    QString cFileName;  // relative to the program folder, e.g. "update.exe"
    QString cLoadUrl;   // download address
    QString cVerNumber; // version of the offered file
    QString cMac;       // the service's own record digest; not checked
    int iSysType = 0;
    QString cFileMac; // MD5 of the downloadable file, 32 hex digits
    bool bIsForceUp = false;
};
