/*
 * Looks up settings in the name:value lines and copies them into the named fields. Lookups scan
 * FSysDataList anew and split the lines as they go, so the first line with the name wins.
 * FillSetData therefore has to run after the list was loaded or set, and again after a change.
 */
#include "TNetKeyCls.h"

namespace {
// The line's name and value, split at the first ':'; false for a line without one.
bool splitLine(const QString& line, QString* name, QString* value)
{
    // Later colons stay in the value: a:b:c gives a and b:c.
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return false;
    *name = line.left(colon);
    *value = line.mid(colon + 1);
    return true;
}
} // namespace

bool TNetKeyBasCls::hasValue(const QString& name) const
{
    QString n, v;
    for (const QString& line : FSysDataList) {
        if (splitLine(line, &n, &v) && n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString TNetKeyBasCls::value(const QString& name) const
{
    QString n, v;
    for (const QString& line : FSysDataList) {
        if (splitLine(line, &n, &v) && n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

bool TNetKeyCls::FillSetData()
{
    if (FSysDataList.isEmpty())
        return false;
    cStopWord = value(QStringLiteral("cStopWord"));
    cChatListStr = value(QStringLiteral("cChatListStr"));
    cEnterClsType = value(QStringLiteral("cEnterClsType"));
    cEditStr = value(QStringLiteral("cEditStr"));
    cEnterStr = value(QStringLiteral("cEnterStr"));
    cEditClsType = value(QStringLiteral("cEditClsType"));
    cHelpUrl = value(QStringLiteral("cHelpUrl"));
    cNewUrl = value(QStringLiteral("cNewUrl"));
    cSelfNewUrl = value(QStringLiteral("cSelfNewUrl"));
    cGetCodeUrl = value(QStringLiteral("cGetCodeUrl"));
    bool ok = false;
    const QString key = config().reloadKey;
    // With no key configured ok stays false, so the default of 600000 ms applies rather than 0.
    const int interval = key.isEmpty() ? 0 : value(key).trimmed().toInt(&ok);
    iReLoadSetTime = ok ? interval : kDefaultReloadMs;
    return true;
}
