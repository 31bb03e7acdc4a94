#pragma once

#include <QDate>
#include <QString>

// The query of "taobao.trades.sold.get".
class TtradesFactor
{
public:
    TtradesFactor();

    QString fields;      // the reply fields asked for
    QDate start_created; // invalid: no lower bound
    QDate end_created;
    QString status;
    QString buyer_nick;
    QString _type;
    QString rate_status;
    QString tag;
    int page_no = 0; // 0: not sent
    int page_size = 0;

    static QString defaultFields();
};
