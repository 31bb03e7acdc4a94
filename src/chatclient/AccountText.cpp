#include "AccountText.h"

int GetAccType(const QString& AccTypeStr)
{
    static const char* const kinds[] = {"cntaobao", "cnalichn", "wangwang", "cnalimam", "cnkoubei"};
    for (int i = 0; i < 5; ++i) {
        if (AccTypeStr == QLatin1String(kinds[i]))
            return i;
    }
    return -1;
}

QString GetKeyStr(const QString& StrSource, const QString& StrBegin, const QString& StrEnd)
{
    QString lowered = StrSource;
    for (QChar& c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    const qsizetype begin = lowered.indexOf(StrBegin);
    if (begin < 0)
        return {};
    const QString rest = lowered.mid(begin);
    qsizetype end = rest.indexOf(StrEnd, StrBegin.size());
    if (end < 0)
        end = rest.size();
    return rest.mid(StrBegin.size(), end - StrBegin.size());
}
