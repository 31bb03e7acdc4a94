#include "tAccProfile.h"

QString runTypeText(int runType)
{
    switch (runType) {
    case kRunTypePause:
        return QStringLiteral("暂停模式");
    case kRunTypeAssist:
        return QStringLiteral("辅助模式");
    case kRunTypeAuto:
        return QStringLiteral("自动模式");
    case kRunTypeMenu:
        return QStringLiteral("菜单模式");
    default:
        return {};
    }
}
