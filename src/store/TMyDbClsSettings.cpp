// The settings store: key/value rows of tSetSys read into the typed fields of
// the global state, and the exclusion lists of self-learning in tNSave.
#include "TMyDbCls.h"

#include "DbError.h"

#include "accounts/tAccProfileList.h"
#include "app/Clock.h"
#include "app/TMyComm.h"

#include <limits>
#include <optional>

namespace {
const QString& defaultNoFindSend()
{
    static const QString text = QStringLiteral("智能机器人暂时无法回复您所提问题，请与人工客服联系！");
    return text;
}
const QString& defaultAutoAddHand()
{
    static const QString text = QStringLiteral("[自动回复]");
    return text;
}
const QString& defaultAutoWLFormat()
{
    static const QString text =
        QStringLiteral("您好！交易号：[交易号]的订单，已通过[物流名称]为您配送，运单号：[运单号] \r\n"
                       "物流状态：[物流状态]\r\n"
                       "物流跟踪信息如下：");
    return text;
}
const QString& defaultAutoCheckAddFormat()
{
    static const QString text =
        QStringLiteral("您好！[交易号]的收货人信息如下：[地址] [邮编] [电话] [手机]请核对是否正确。");
    return text;
}

std::optional<qint64> parseInteger(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

int toInt(const QString& text, int fallback)
{
    const auto value = parseInteger(text);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(*value);
}

// A number (0 false, anything else true) or "True"/"False" in any letter case.
bool toBool(const QString& text, bool fallback)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? number != 0.0 : fallback;
}

// The rating threshold: a decimal number written with either separator.
Currency toDecimal(const QString& text, Currency fallback)
{
    QString normalised = text;
    normalised.replace(u',', u'.');
    return Currency::parse(normalised).value_or(fallback);
}

QString fromBool(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}
} // namespace

QString TMyDbCls::GetValue(const QString& key)
{
    QSqlQuery& q = openQuery(qryTempA, QStringLiteral("SELECT cValue FROM tSetSys WHERE cKey = :key"),
                             {{QStringLiteral("key"), key}});
    const QString value = q.next() ? fieldText(q, QStringLiteral("cValue")) : QString();
    q.finish();
    return value;
}

bool TMyDbCls::SetValue(const QString& key, const QString& Value)
{
    const DbParams params = {{QStringLiteral("key"), key},
                             {QStringLiteral("value"), Value},
                             {QStringLiteral("changed"), dateParam(clockNow())}};
    QSqlQuery& q = openQuery(qryTempA, QStringLiteral("SELECT cKey FROM tSetSys WHERE cKey = :key"),
                             {{QStringLiteral("key"), key}});
    const bool exists = q.next();
    q.finish();
    if (exists) {
        execQuery(qryTempA,
                  QStringLiteral("UPDATE tSetSys SET cValue = :value, dChgDate = :changed WHERE cKey = :key"),
                  params);
    } else {
        execQuery(
            qryTempA,
            QStringLiteral("INSERT INTO tSetSys (cKey, cValue, dChgDate) VALUES (:key, :value, :changed)"),
            params);
    }
    return true;
}

void TMyDbCls::GetNSaveList(SortedStringList& NMsgAnswersSaveList, SortedStringList& NMsgAdvisorySaveList)
{
    QStringList answers = NMsgAnswersSaveList.items();
    QStringList questions = NMsgAdvisorySaveList.items();
    QSqlQuery& q = openQuery(qryTempB, QStringLiteral("SELECT cNMsg, iMsgType FROM tNSave"));
    while (q.next()) {
        const QString entry = fieldText(q, QStringLiteral("cNMsg"));
        (fieldInt(q, QStringLiteral("iMsgType")) == 0 ? answers : questions) << entry;
    }
    q.finish();
    NMsgAnswersSaveList.set(answers);
    NMsgAdvisorySaveList.set(questions);
}

bool TMyDbCls::SetNSaveList(const QStringList& NSaveList, int MegType)
{
    struct Row
    {
        int id;
        QString text;
    };
    std::vector<Row> rows;
    QSqlQuery& q = openQuery(qryTempB, QStringLiteral("SELECT iId, cNMsg FROM tNSave WHERE iMsgType = :type"),
                             {{QStringLiteral("type"), MegType}});
    while (q.next())
        rows.push_back({fieldInt(q, QStringLiteral("iId")), fieldText(q, QStringLiteral("cNMsg"))});
    q.finish();

    // All or nothing: a list half replaced would keep texts the seller removed.
    FconData.beginTransaction();
    try {
        QStringList stored;
        for (const Row& row : rows) {
            if (NSaveList.contains(row.text, Qt::CaseInsensitive)) {
                stored << row.text;
            } else {
                execQuery(qryTempB, QStringLiteral("DELETE FROM tNSave WHERE iId = :id"),
                          {{QStringLiteral("id"), row.id}});
            }
        }
        for (const QString& item : NSaveList) {
            if (stored.contains(item, Qt::CaseInsensitive))
                continue;
            execQuery(qryTempB, QStringLiteral("INSERT INTO tNSave (cNMsg, iMsgType) VALUES (:text, :type)"),
                      {{QStringLiteral("text"), item}, {QStringLiteral("type"), MegType}});
            stored << item;
        }
        FconData.commit();
    } catch (...) {
        FconData.rollback();
        throw;
    }
    return true;
}

void TMyDbCls::GetSysSet(TMyComm& MyCommTemp, bool GetDef)
{
    if (GetDef)
        MyExecSql(QStringLiteral("DELETE FROM tSetSys"));
    GetNSaveList(MyCommTemp.NMsgAnswersSaveList, MyCommTemp.NMsgAdvisorySaveList);

    const auto readInt = [this](const char* key, int fallback) {
        return toInt(GetValue(QLatin1String(key)), fallback);
    };
    const auto readBool = [this](const char* key, bool fallback) {
        return toBool(GetValue(QLatin1String(key)), fallback);
    };
    // Texts where a stored empty value counts as missing.
    const auto readText = [this](const char* key, const QString& fallback) {
        const QString value = GetValue(QLatin1String(key));
        return value.isEmpty() ? fallback : value;
    };

    MyCommTemp.iPageMaxCount = readInt("iPageMaxCount", 1000);
    MyCommTemp.bLock = readBool("bLock", false);
    MyCommTemp.iSendType = readInt("iSendType", 1);
    MyCommTemp.QCount = readInt("QCount", 10);
    MyCommTemp.QSunCount = readInt("QSunCount", 10);
    MyCommTemp.iMinWeight = readInt("iMinWeight", 0);
    MyCommTemp.iAutoSendMinPP = readInt("iAutoSendMinPP", 100);
    MyCommTemp.iAutoSendMinWeight = readInt("iAutoSendMinWeight", 2);
    MyCommTemp.cNoFindSend = readText("cNoFindSend", defaultNoFindSend());
    MyCommTemp.cAutoAdd_Hand = readText("cAutoAdd_Hand", defaultAutoAddHand());
    MyCommTemp.cAutoAdd_End = GetValue(QStringLiteral("cAutoAdd_End"));
    MyCommTemp.iMaxQKey = readInt("iMaxQKey", 50);
    MyCommTemp.bIsSeftStudy = readBool("bIsSeftStudy", true);
    MyCommTemp.bAutoShortWordHide = readBool("bAutoShortWordHide", false);
    MyCommTemp.bAutoRecListHide = readBool("bAutoRecListHide", false);
    MyCommTemp.bAutoShortWordShow = readBool("bAutoShortWordShow", true);
    MyCommTemp.bAutoRecListShow = readBool("bAutoRecListShow", true);
    MyCommTemp.cEmotionsPath = GetValue(QStringLiteral("cEmotionsPath"));
    MyCommTemp.iMaxHideTime = readInt("iMaxHideTime", 10);
    MyCommTemp.bOpenQQInf = readBool("bOpenQQInf", true);
    {
        // Stored in seconds, held in milliseconds; a value whose milliseconds do
        // not fit the field gives the default rather than a wrapped-around delay.
        const auto seconds = parseInteger(GetValue(QStringLiteral("iSleepClose")));
        const qint64 ms = seconds ? *seconds * 1000 : -1;
        const bool fits = seconds && *seconds >= std::numeric_limits<int>::min() / 1000 &&
                          *seconds <= std::numeric_limits<int>::max() / 1000;
        MyCommTemp.iSleepClose = fits ? static_cast<int>(ms) : 10000;
    }
    MyCommTemp.iReGetClsInfoDay = readInt("iReGetClsInfoDay", 7);
    MyCommTemp.bSound = readBool("bSound", true);
    MyCommTemp.fMinCredit = toDecimal(GetValue(QStringLiteral("MinCredit")), Currency::fromInt(50));
    MyCommTemp.bShowWAITBUYERPAY = readBool("bShowWAITBUYERPAY", true);
    MyCommTemp.cAutoWLFormat = readText("cAutoWLFormat", defaultAutoWLFormat());
    MyCommTemp.bAutoWL = readBool("bAutoWL", false);
    MyCommTemp.bAutoCheckAdd = readBool("bAutoCheckAdd", true);
    MyCommTemp.cAutoCheckAddFormat = readText("cAutoCheckAddFormat", defaultAutoCheckAddFormat());
}

void TMyDbCls::ReadSysSet(TMyComm& MyCommTemp)
{
    LoadProfiles(*MyCommTemp.ProfileList);
    GetSysSet(MyCommTemp, false);
}

bool TMyDbCls::SaveSysSet(const TMyComm& c)
{
    try {
        SetValue(QStringLiteral("bIsSeftStudy"), fromBool(c.bIsSeftStudy));
        SetValue(QStringLiteral("bAutoShortWordHide"), fromBool(c.bAutoShortWordHide));
        SetValue(QStringLiteral("bAutoRecListHide"), fromBool(c.bAutoRecListHide));
        SetValue(QStringLiteral("bAutoShortWordShow"), fromBool(c.bAutoShortWordShow));
        SetValue(QStringLiteral("bAutoRecListShow"), fromBool(c.bAutoRecListShow));
        SetValue(QStringLiteral("bOpenQQInf"), fromBool(c.bOpenQQInf));
        SetValue(QStringLiteral("QCount"), QString::number(c.QCount));
        SetValue(QStringLiteral("QSunCount"), QString::number(c.QSunCount));
        SetValue(QStringLiteral("iMaxQKey"), QString::number(c.iMaxQKey));
        SetValue(QStringLiteral("iMaxHideTime"), QString::number(c.iMaxHideTime));
        SetValue(QStringLiteral("iPageMaxCount"), QString::number(c.iPageMaxCount));
        SetNSaveList(c.NMsgAnswersSaveList.items(), 0);
        SetNSaveList(c.NMsgAdvisorySaveList.items(), 1);
        SetValue(QStringLiteral("iAutoSendMinPP"), QString::number(c.iAutoSendMinPP));
        SetValue(QStringLiteral("iAutoSendMinWeight"), QString::number(c.iAutoSendMinWeight));
        SetValue(QStringLiteral("cNoFindSend"), c.cNoFindSend);
        SetValue(QStringLiteral("cAutoAdd_Hand"), c.cAutoAdd_Hand);
        SetValue(QStringLiteral("cEmotionsPath"), c.cEmotionsPath);
        SetValue(QStringLiteral("cAutoAdd_End"), c.cAutoAdd_End);
        SetValue(QStringLiteral("iSleepClose"), QString::number(c.iSleepClose / 1000));
        SetValue(QStringLiteral("iSendType"), QString::number(c.iSendType));
        SetValue(QStringLiteral("MinCredit"), c.fMinCredit.load().toString());
        SetValue(QStringLiteral("bSound"), fromBool(c.bSound));
        SetValue(QStringLiteral("iReGetClsInfoDay"), QString::number(c.iReGetClsInfoDay));
        SetValue(QStringLiteral("bShowWAITBUYERPAY"), fromBool(c.bShowWAITBUYERPAY));
        SetValue(QStringLiteral("cAutoWLFormat"), c.cAutoWLFormat);
        SetValue(QStringLiteral("bAutoWL"), fromBool(c.bAutoWL));
        SetValue(QStringLiteral("bAutoCheckAdd"), fromBool(c.bAutoCheckAdd));
        SetValue(QStringLiteral("cAutoCheckAddFormat"), c.cAutoCheckAddFormat);
    } catch (const DbError&) {
        return false;
    }
    return true;
}
