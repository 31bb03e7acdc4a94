#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// A marketplace user's rating statistics; -1 everywhere means no data arrived.
class TUserCredit
{
public:
    int level = -1;
    int score = -1;
    int total_num = -1;
    int good_num = -1;

    void Clear() { level = score = total_num = good_num = -1; }
};

// Where a marketplace user lives.
class TLocation
{
public:
    QString zip;
    QString city;
    QString state;
    QString country;
    QString district;

    void Clear() { *this = TLocation(); }
};

// The user record of the open platform's "taobao.user.get" call. The open-platform
// client fills it from a reply; the customer records extend it.
class TUser
{
public:
    virtual ~TUser() = default;

    int user_id = -1;
    QString uid;
    QString nick;
    QString sex;
    TUserCredit buyer_credit;
    TUserCredit seller_credit;
    TLocation location;
    QDateTime created;
    QDateTime last_visit;
    QDate birthday;
    QString _type;
    bool has_more_pic = false;
    int item_img_num = -1;
    int item_img_size = -1;
    int prop_img_num = -1;
    int prop_img_size = -1;
    QString auto_repost;
    QString promoted_type;
    QString status;
    QString alipay_bind;
    bool consumer_protection = false;
    QString alipay_account;
    QString alipay_no;
    QString avatar;
    bool liangpin = false;
    bool sign_food_seller_promise = false;
    bool has_shop = false;
    bool is_lightning_consignment = false;
    QString vip_info;
    QString email;
    bool magazine_subscribe = false;
    QString vertical_market;
    bool online_gaming = false;
    QStringList QParams;

    // Back to the cleared values (the request parameters stay).
    virtual void Clear()
    {
        const QStringList params = QParams;
        TUser::operator=(TUser());
        QParams = params;
    }
};
