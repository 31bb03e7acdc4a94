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
            c = QChar(char16_t(c.unicode() + 32));
    }
    const qsizetype begin = lowered.indexOf(StrBegin);
    if (begin < 0)
        return {};
    const qsizetype valueStart = begin + StrBegin.size();
    // The end marker is looked for after the begin marker, so a marker that
    // also occurs inside StrBegin (say "=" after "uid=") still finds the value.
    qsizetype end = StrEnd.isEmpty() ? -1 : lowered.indexOf(StrEnd, valueStart);
    if (end < 0)
        end = lowered.size();
    return lowered.mid(valueStart, end - valueStart);
}
