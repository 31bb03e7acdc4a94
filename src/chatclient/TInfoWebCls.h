#pragma once

#include "chatclient/TWebCls.h"

// An information page beside the transcript (buyer card, shop tools); its
// address names the buyer and the seller of the conversation.
class TInfoWebCls : public TWebCls
{
public:
    using TWebCls::TWebCls;
    // The information view of a control the scan has already reached.
    explicit TInfoWebCls(const TWebCls& scanned) : TWebCls(scanned, SameControl{}) {}
};
