// Fuzzes the open-platform reply reader: the body as it arrives, read into a
// document and handed to every record that fills itself from one.
#include "platform/TDummySend.h"
#include "platform/TLogisticsTraceSearch.h"
#include "platform/TTaobaoApiCls.h"
#include "platform/TUserReader.h"
#include "platform/Terror_response.h"
#include "platform/TtradeList.h"
#include "records/TUser.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    QDomDocument reply;
    QString failure;
    if (!TTaobaoApiCls::readReply(body, reply, failure)) {
        if (failure.isEmpty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    TtradeList trades;
    trades.FillDataAll(reply);
    TLogisticsTraceSearch trace;
    trace.FillDataAll(reply);
    TDummySend dummy;
    dummy.FillDataAll(reply);
    TUser user;
    std::unique_ptr<Terror_response> error;
    TUserReader::FillDataAll(user, reply, error);
    return 0;
}
