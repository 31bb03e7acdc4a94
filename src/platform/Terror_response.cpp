/*
 * Copies the four texts of an error element into the record, which responseElement then hands to
 * its caller.
 */
#include "platform/Terror_response.h"

#include "platform/ReplyReader.h"

void Terror_response::FillData(const QDomElement& element)
{
    code = ReplyReader::str(element, QStringLiteral("code"));
    msg = ReplyReader::str(element, QStringLiteral("msg"));
    sub_code = ReplyReader::str(element, QStringLiteral("sub_code"));
    sub_msg = ReplyReader::str(element, QStringLiteral("sub_msg"));
}
