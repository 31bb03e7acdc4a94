/*
 * Takes one tracking step's time and description from its reply element, both as text.
 */
#include "platform/tTransitStepInfo.h"

#include "platform/ReplyReader.h"

void tTransitStepInfo::FillData(const QDomElement& node)
{
    status_time = ReplyReader::str(node, QStringLiteral("status_time"));
    status_desc = ReplyReader::str(node, QStringLiteral("status_desc"));
}
