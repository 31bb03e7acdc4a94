// Customer records and guestbook entries.
#include "TMyDbCls.h"

#include "tBuyerInfo.h"
#include "tGuestbook.h"

#include "base/Clock.h"

#include <QRegularExpression>

namespace {
// "a\r\nb\n" gives "a" and "b"; an empty line in the middle is kept, so "a\n\nb" gives three
// lines.
QStringList textLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    // The pair "\r\n" has to be tried first: otherwise it would match as two separate breaks and
    // put an empty line between any two lines.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // A final line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The share of good ratings in percent, four decimals; -1 without ratings.
Currency creditPercent(const TUserCredit& credit)
{
    // Covers the -1 of an unknown count as well as 0, which would otherwise be a division by zero
    // below.
    if (credit.total_num < 1)
        return Currency::fromInt(-1);
    // An unknown good count (-1) is taken as none. The 64-bit type is needed because the
    // multiplication below passes the 32-bit range with a few thousand ratings.
    const std::int64_t good = std::max(credit.good_num, 0);
    // With 2 good of 3 this is (4000000 + 3) / 6 = 666667, which stands for 66.6667. Adding the
    // total before dividing by twice the total does the rounding.
    const std::int64_t total = credit.total_num;
    // Exact: good * 100 * 10000 / total, rounded half up.
    return Currency::fromRaw((good * 1000000 * 2 + total) / (2 * total));
}
} // namespace

bool TMyDbCls::GetBuyerInfo(tBuyerInfo& BuyerInfo)
{
    QSqlQuery& q = openQuery(qryTempA, QStringLiteral("SELECT * FROM tBuyerInfo WHERE cClassAccName = :acc"),
                             {{QStringLiteral("acc"), BuyerInfo.cAccName()}});
    // Without a row the record is left as the caller passed it.
    if (!q.next()) {
        q.finish();
        return false;
    }
    BuyerInfo.alipay_no = fieldText(q, QStringLiteral("cAlipay"));
    BuyerInfo.nick = fieldText(q, QStringLiteral("cClassAccName"));
    BuyerInfo.cName = fieldText(q, QStringLiteral("cName"));
    BuyerInfo.location.city = fieldText(q, QStringLiteral("cCity"));
    BuyerInfo.location.state = fieldText(q, QStringLiteral("cState"));
    // SetBuyerInfo writes iUserId together with the credit columns, so a NULL here marks a
    // customer whose credit was not stored. The other branch then resets the credit but leaves
    // user_id as it was.
    if (!fieldIsNull(q, QStringLiteral("iUserId"))) {
        BuyerInfo.user_id = fieldInt(q, QStringLiteral("iUserId"));
        TUserCredit& buyer = BuyerInfo.buyer_credit;
        // A NULL reads as -1 because 0 is a real value. SetBuyerInfo tests the level for this: a
        // record read with -1 does not get its full details written back.
        buyer.level = fieldInt(q, QStringLiteral("iLevel"), -1);
        buyer.score = fieldInt(q, QStringLiteral("iScore"), -1);
        buyer.total_num = fieldInt(q, QStringLiteral("iTotal_num"), -1);
        buyer.good_num = fieldInt(q, QStringLiteral("iGood_num"), -1);
        // The stored percentage counts only when there are ratings; without them it is -1, as
        // creditPercent gives it.
        BuyerInfo.fCredit =
            buyer.total_num > 0 ? fieldMoney(q, QStringLiteral("fCredit")) : Currency::fromInt(-1);
        TUserCredit& seller = BuyerInfo.seller_credit;
        seller.level = fieldInt(q, QStringLiteral("iSeller_Level"), -1);
        seller.score = fieldInt(q, QStringLiteral("iSeller_Score"), -1);
        seller.total_num = fieldInt(q, QStringLiteral("iSeller_Total_num"), -1);
        seller.good_num = fieldInt(q, QStringLiteral("iSeller_Good_num"), -1);
        BuyerInfo.fSeller_Credit =
            seller.total_num > 0 ? fieldMoney(q, QStringLiteral("fSeller_Credit")) : Currency::fromInt(-1);
    } else {
        BuyerInfo.buyer_credit.Clear();
        BuyerInfo.seller_credit.Clear();
        BuyerInfo.fCredit = Currency::fromInt(-1);
        BuyerInfo.fSeller_Credit = Currency::fromInt(-1);
    }
    BuyerInfo.dAddTime = fieldDate(q, QStringLiteral("dAddTime"));
    BuyerInfo.created = fieldDate(q, QStringLiteral("dCreated"));
    BuyerInfo.last_visit = fieldDate(q, QStringLiteral("dLast_visit"));
    BuyerInfo.cTel = fieldText(q, QStringLiteral("cTel"));
    BuyerInfo.email = fieldText(q, QStringLiteral("cMail"));
    // The text is trimmed before it is split, so blank lines at either end are dropped.
    // SetBuyerInfo joins the lines again with "\r\n".
    BuyerInfo.cRemarks = textLines(fieldText(q, QStringLiteral("cRemarks")));
    BuyerInfo.iBuyerid = fieldInt(q, QStringLiteral("iBuyerid"));
    BuyerInfo.iGetType = fieldInt(q, QStringLiteral("iGetType"));
    q.finish();
    return true;
}

bool TMyDbCls::SetBuyerInfo(tBuyerInfo& BuyerInfo, bool SaveAll, const QString& AddRemark)
{
    const QString account = BuyerInfo.cAccName().trimmed();
    QSqlQuery& q =
        openQuery(qryTempA, QStringLiteral("SELECT iBuyerid FROM tBuyerInfo WHERE cClassAccName = :acc"),
                  {{QStringLiteral("acc"), account}});
    // The key is read while the cursor is on the row, since saveRow below uses qryTempA again. The
    // -1 goes with an insert, when no row has the account name.
    const bool exists = q.next();
    const int id = exists ? fieldInt(q, QStringLiteral("iBuyerid")) : -1;
    q.finish();

    // A remark is added only when no line equals it exactly, so repeating a call does not pile up
    // copies. It goes into the caller's record, not just into the row.
    if (!AddRemark.isEmpty() && !BuyerInfo.cRemarks.contains(AddRemark))
        BuyerInfo.cRemarks << AddRemark;

    DbParams values;
    // The list replaces the stored remarks as a whole, even without SaveAll: a caller that wants
    // to keep them must have read them into the record first.
    values.append({QStringLiteral("cRemarks"), BuyerInfo.cRemarks.join(QStringLiteral("\r\n"))});
    values.append({QStringLiteral("cClassAccName"), account});
    // With an unknown level (-1) only the remarks and the account name are written, even when
    // SaveAll is set, so stored details are not overwritten by a record that lacks them.
    if (SaveAll && BuyerInfo.buyer_credit.level >= 0) {
        values.append({QStringLiteral("dAddTime"), dateParam(clockNow())});
        // An empty text is left out and the column keeps what it has, unlike SaveBuyerEdit, where
        // an empty field clears it.
        const auto addText = [&values](const char* column, const QString& value) {
            if (!value.isEmpty())
                values.append({QLatin1String(column), value});
        };
        addText("cName", BuyerInfo.cName);
        addText("cCity", BuyerInfo.location.city);
        addText("cState", BuyerInfo.location.state);
        addText("cTel", BuyerInfo.cTel);
        addText("cMail", BuyerInfo.email);
        addText("cAlipay", BuyerInfo.alipay_account);
        const TUserCredit& buyer = BuyerInfo.buyer_credit;
        const TUserCredit& seller = BuyerInfo.seller_credit;
        // Numbers and dates are written as they stand, without the check for missing values that
        // the texts get: a count of -1 replaces a stored one.
        values.append({QStringLiteral("iUserId"), BuyerInfo.user_id});
        values.append({QStringLiteral("iLevel"), buyer.level});
        values.append({QStringLiteral("iScore"), buyer.score});
        values.append({QStringLiteral("iTotal_num"), buyer.total_num});
        values.append({QStringLiteral("iGood_num"), buyer.good_num});
        values.append({QStringLiteral("iSeller_Level"), seller.level});
        values.append({QStringLiteral("iSeller_Score"), seller.score});
        values.append({QStringLiteral("iSeller_Total_num"), seller.total_num});
        values.append({QStringLiteral("iSeller_Good_num"), seller.good_num});
        values.append({QStringLiteral("dCreated"), dateParam(BuyerInfo.created)});
        values.append({QStringLiteral("dLast_visit"), dateParam(BuyerInfo.last_visit)});
        // Worked out from the counts just added, and set in the record too, so that it agrees with
        // the row: 3 good of 4 give 75.0000.
        BuyerInfo.fCredit = creditPercent(buyer);
        BuyerInfo.fSeller_Credit = creditPercent(seller);
        values.append({QStringLiteral("fCredit"), moneyParam(BuyerInfo.fCredit)});
        values.append({QStringLiteral("fSeller_Credit"), moneyParam(BuyerInfo.fSeller_Credit)});
        values.append({QStringLiteral("iGetType"), BuyerInfo.iGetType});
    }

    // Column names are the program's own constants above; every value is a parameter.
    BuyerInfo.iBuyerid =
        saveRow(QStringLiteral("tBuyerInfo"), QStringLiteral("iBuyerid"), exists, id, values);
    // By now the record carries the key of its row, also for a buyer just inserted.
    return true;
}

bool TMyDbCls::SaveGuestbook(const tGuestbook& Guestbook)
{
    // Each call adds a row without looking for an equal one, so saving a message twice stores it
    // twice. The check time is left out; SetGuestbookRead sets it later.
    execQuery(qryTempA,
              QStringLiteral("INSERT INTO tGuestbook (cClassAccName, cSeftAccName, cMessage, dData, bCheck) "
                             "VALUES (:buyer, :seller, :message, :received, :checked)"),
              {{QStringLiteral("buyer"), Guestbook.cClassAccName},
               {QStringLiteral("seller"), Guestbook.cSeftAccName},
               {QStringLiteral("message"), Guestbook.cMessage},
               {QStringLiteral("received"), dateParam(Guestbook.dData)},
               {QStringLiteral("checked"), Guestbook.bCheck}});
    return true;
}
