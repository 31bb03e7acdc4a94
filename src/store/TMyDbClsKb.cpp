// Knowledge-base entries, quick phrases and their categories.
#include "TMyDbCls.h"

#include "DbError.h"

namespace {
[[noreturn]] void notBuiltYet(const char* operation)
{
    throw DbError(QStringLiteral("%1 is not part of this build yet").arg(QLatin1String(operation)));
}
} // namespace

bool TMyDbCls::SaveNodeDb(tNodeData&, int)
{
    notBuiltYet("SaveNodeDb");
}

bool TMyDbCls::GetNodeDataList(tNodeData&, tNodeDataList&)
{
    notBuiltYet("GetNodeDataList");
}

bool TMyDbCls::DelNodeDataDb(tNodeData&)
{
    notBuiltYet("DelNodeDataDb");
}

bool TMyDbCls::DelWordList(int)
{
    notBuiltYet("DelWordList");
}

bool TMyDbCls::ExchangeNode(tNodeData&, tNodeData&)
{
    notBuiltYet("ExchangeNode");
}

bool TMyDbCls::SaveWordList(int, QStringList&, bool)
{
    notBuiltYet("SaveWordList");
}

int TMyDbCls::GetMaxSort(int, int)
{
    notBuiltYet("GetMaxSort");
}

QString TMyDbCls::ShortKeyToStr(const QString&)
{
    notBuiltYet("ShortKeyToStr");
}

bool TMyDbCls::ExShortKey(int, const QString&)
{
    notBuiltYet("ExShortKey");
}
