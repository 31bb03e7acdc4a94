// Shop API keys.
#include "TMyDbCls.h"

#include "DbError.h"

bool TMyDbCls::GetAppKeyInfo(tAppKeyInfo&)
{
    throw DbError(QStringLiteral("GetAppKeyInfo is not part of this build yet"));
}
