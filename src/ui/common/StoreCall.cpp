/*
 * Reports a failed store call twice, to the log under the name of the step and to the seller in an
 * error box, with the caller's own words on the line above the message.
 */
#include "StoreCall.h"

#include "base/Log.h"
#include "base/MessageBoxes.h"

namespace {
void show(const char* sellerText, const QString& message)
{
    ShowMeg(kMegError,
            sellerText ? QStringLiteral("%1\n%2").arg(QString::fromUtf8(sellerText), message) : message);
}
} // namespace

namespace storecall_detail {
void reportFailure(const char* step, const char* sellerText, const DbError& failure)
{
    logProblem(step, failure.message());
    show(sellerText, failure.message());
}

void reportFailure(const char* step, const char* sellerText, const std::exception& failure)
{
    logCaught(step, failure);
    show(sellerText, QString::fromUtf8(failure.what()));
}
} // namespace storecall_detail
