#pragma once

#include <QDateTime>
#include <QString>

// One message a buyer left for the seller through a guestbook menu entry.
class tGuestbook
{
public:
    int ID = -1;           // assigned by the table
    QString cSeftAccName;  // seller account with sub-account
    QString cClassAccName; // buyer account with sub-account
    QString cMessage;
    QDateTime dData;      // when it was received
    bool bCheck = false;  // dealt with; saved as false
    QDateTime dCheckData; // never written by the program
};
