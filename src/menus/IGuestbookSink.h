#pragma once

#include <QDateTime>
#include <QString>

// One message a buyer left in a guestbook entry.
struct MenuGuestbookEntry
{
    QString cSeftAccName;  // seller account with sub-account
    QString cClassAccName; // buyer account with sub-account
    QString cMessage;
    QDateTime dData;
    bool bCheck = false;
};

// Where guestbook messages go (the data store); called on the main thread.
class IGuestbookSink
{
public:
    virtual ~IGuestbookSink() = default;
    virtual bool SaveGuestbook(const MenuGuestbookEntry& entry) = 0;
};
