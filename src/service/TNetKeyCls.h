#pragma once

#include "TWebUserClsBas.h"

#include <QString>
#include <QStringList>

// The remote settings of one account as "name:value" lines; the first ':' of
// a line separates, names compare ignoring case.
class TNetKeyBasCls : public TWebUserClsBas
{
public:
    using TWebUserClsBas::TWebUserClsBas;

    // GetSetData into the list (replaced by each successful fetch).
    int LoadValueData(const tUserInfo& userInfo) { return GetSetData(userInfo, FSysDataList); }

    const QStringList& SysDataList() const { return FSysDataList; }
    void setSysDataList(const QStringList& lines) { FSysDataList = lines; }
    // The value of the first line with that name; empty when there is none.
    QString value(const QString& name) const;
    bool hasValue(const QString& name) const;

protected:
    QStringList FSysDataList;
};

// The named remote settings of one account profile.
class TNetKeyCls : public TNetKeyBasCls
{
public:
    using TNetKeyBasCls::TNetKeyBasCls;

    static constexpr int kDefaultReloadMs = 600000;

    QString cStopWord;
    QString cChatListStr;
    QString cEnterClsType;
    QString cEditStr;
    QString cEnterStr;
    QString cEditClsType;
    QString cHelpUrl;
    QString cNewUrl;
    QString cSelfNewUrl;
    QString cGetCodeUrl;
    int iReLoadSetTime = kDefaultReloadMs;

    // Copies the pairs into the fields (a missing key gives an empty text; the
    // interval is read from the configured key name, 600000 when missing or not
    // a whole number). False with an empty list, nothing changed.
    bool FillSetData();
};
