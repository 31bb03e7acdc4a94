/*
 * Gives a new query its list of reply fields.
 */
#include "platform/TtradesFactor.h"

TtradesFactor::TtradesFactor() : fields(defaultFields()) {}

QString TtradesFactor::defaultFields()
{
    // The pieces join with nothing between them, so each ends in its own comma, except where a
    // name runs on: "point_" and "fee," make "point_fee,".
    return QStringLiteral(
        "seller_nick,buyer_nick,title,type,created,tid,seller_rate,buyer_rate,status,payment,discount_fee,"
        "adjust_fee,post_fee,total_fee,pay_time,end_time,modified,consign_time,buyer_obtain_point_fee,point_"
        "fee,"
        "real_point_fee,received_payment,commission_fee,pic_path,num_iid,num,price,cod_fee,cod_status,"
        "shipping_type,receiver_name,receiver_state,receiver_city,receiver_district,receiver_address,"
        "receiver_zip,receiver_mobile,receiver_phone,seller_flag,orders,promotion_details");
}
