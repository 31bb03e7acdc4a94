#pragma once

#include <QDateTime>
#include <QString>

// Request header sent with every call to the maker's web service.
class tUserH
{
public:
    int iSysType = 0; // product type, 1 for this program
    QString cAccount; // the seller account the request is about
    QDateTime dDate;  // the client's local clock at the request
    QString cVer;     // the program's file version
    QString cMac;     // keyed digest of the request
};
