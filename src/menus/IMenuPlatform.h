#pragma once

#include "MenuTrade.h"

#include <QString>

class IMenuProfile;

// The store platform as the menu dialogue uses it: the buyer's paid orders,
// the logistics reply and marking an order as shipped. Calls run on the
// conversation worker's thread and never raise; failures are result codes.
class IMenuPlatform
{
public:
    virtual ~IMenuPlatform() = default;
    // Paid, not yet shipped orders of the buyer into `trades` (which starts
    // empty); their count, or -1 when the query fails.
    virtual int GetTradesList(const IMenuProfile* profile, const QString& buyer, MenuTradeList& trades) = 0;
    // The logistics reply for the buyer with the template: the number of
    // shipped orders (text in SendStr), 0 for none, negative when the shop has
    // no usable key or the query failed.
    virtual int DOQWL(const IMenuProfile* profile, const QString& buyer, const QString& WLFormat,
                      QString& SendStr) = 0;
    // Marks the order as shipped without logistics; true on success.
    virtual bool DummySend(const IMenuProfile* profile, const QString& tid) = 0;
};

// Used until the store platform is connected: every query reports failure,
// so the entries answer with their failure texts and nothing is claimed done.
class UnavailableMenuPlatform : public IMenuPlatform
{
public:
    int GetTradesList(const IMenuProfile* profile, const QString& buyer, MenuTradeList& trades) override;
    int DOQWL(const IMenuProfile* profile, const QString& buyer, const QString& WLFormat,
              QString& SendStr) override;
    bool DummySend(const IMenuProfile* profile, const QString& tid) override;
};
