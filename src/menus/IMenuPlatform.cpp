/*
 * Answers the platform calls with fixed failures, emptying the output arguments first so that no
 * older data is taken for a result.
 */
#include "IMenuPlatform.h"

int UnavailableMenuPlatform::GetTradesList(const IMenuProfile*, const QString&, MenuTradeList& trades)
{
    trades.clear();
    return -1;
}

int UnavailableMenuPlatform::DOQWL(const IMenuProfile*, const QString&, const QString&, QString& SendStr)
{
    SendStr.clear();
    return -3;
}

bool UnavailableMenuPlatform::DummySend(const IMenuProfile*, const QString&)
{
    return false;
}
