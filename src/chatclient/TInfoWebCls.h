#pragma once

#include "chatclient/TWebCls.h"

// An information page beside the transcript (buyer card, shop tools); its
// address names the buyer and the seller of the conversation.
class TInfoWebCls : public TWebCls
{
public:
    using TWebCls::TWebCls;
};
