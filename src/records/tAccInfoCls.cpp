/*
 * Keeps the forms of an account name in step: either setter clears the derived parts and fills
 * them again through split().
 */
#include "tAccInfoCls.h"

void tAccInfoCls::setcFullAccName(const QString& value)
{
    FFullAccName = value;
    FAccNameAndSub.clear();
    FAccName.clear();
    FSubAcc.clear();
    // Eight prefix characters plus at least one of the name; for anything shorter only the full
    // name is kept.
    if (value.size() >= 9) {
        FAccNameAndSub = value.mid(8);
        split();
    }
}

void tAccInfoCls::setcAccNameAndSub(const QString& value)
{
    FAccNameAndSub = value;
    FFullAccName.clear();
    FAccName.clear();
    FSubAcc.clear();
    if (value.isEmpty())
        return;
    split();
    FFullAccName = QStringLiteral("cntaobao") + value;
}

void tAccInfoCls::split()
{
    // The first colon separates, so "shop:a:b" gives "shop" and "a:b".
    const qsizetype colon = FAccNameAndSub.indexOf(u':');
    if (colon >= 0) {
        FAccName = FAccNameAndSub.left(colon);
        FSubAcc = FAccNameAndSub.mid(colon + 1);
    } else {
        FAccName = FAccNameAndSub;
    }
}
