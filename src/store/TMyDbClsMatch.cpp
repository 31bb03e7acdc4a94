// The answer search.
#include "TMyDbCls.h"

#include "DbError.h"

namespace {
[[noreturn]] void notBuiltYet(const char* operation)
{
    throw DbError(QStringLiteral("%1 is not part of this build yet").arg(QLatin1String(operation)));
}
} // namespace

bool TMyDbCls::AddExKey(const QString&, QStringList&)
{
    notBuiltYet("AddExKey");
}

bool TMyDbCls::QAnswersMsgListOfKey(const QString&, tNodeDataList&, int)
{
    notBuiltYet("QAnswersMsgListOfKey");
}

bool TMyDbCls::QAnswersMsgListOfWord(const QString&, const QStringList&, tNodeDataList&, int, int)
{
    notBuiltYet("QAnswersMsgListOfWord");
}

bool TMyDbCls::GetNodeDataListOfcAdvisoryMsg(const QString&, tNodeDataList&)
{
    notBuiltYet("GetNodeDataListOfcAdvisoryMsg");
}
