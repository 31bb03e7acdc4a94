#include "SystemSettings.h"

#include "TMyComm.h"

#include "base/Log.h"

#include <limits>
#include <optional>

namespace {
using K = SettingKind;

std::optional<qint64> parseInteger(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<int> readInt(const QString& text)
{
    const auto value = parseInteger(text);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

// Held in milliseconds: a value whose milliseconds do not fit the field reads
// as missing rather than as a wrapped-around delay.
std::optional<int> readSeconds(const QString& text)
{
    const auto seconds = parseInteger(text);
    if (!seconds || *seconds < std::numeric_limits<int>::min() / 1000 ||
        *seconds > std::numeric_limits<int>::max() / 1000)
        return std::nullopt;
    return static_cast<int>(*seconds * 1000);
}

std::optional<bool> readBool(const QString& text)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number != 0.0;
}

std::optional<Currency> readDecimal(const QString& text)
{
    QString normalised = text;
    normalised.replace(u',', u'.');
    return Currency::parse(normalised);
}

template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

enum class Assigned {
    Done,
    Unreadable, // does not read as the setting's kind
    OutOfRange,
};

// Sets the field from `text`; the field is untouched unless Done.
Assigned assign(const SystemSetting& s, TMyComm& comm, const QString& text)
{
    const auto done = [](bool ok) { return ok ? Assigned::Done : Assigned::Unreadable; };
    return std::visit(Overloaded{
                          [&](std::atomic<int> TMyComm::*field) {
                              const auto value = s.kind == K::Seconds ? readSeconds(text) : readInt(text);
                              if (!value)
                                  return Assigned::Unreadable;
                              const qint64 written = s.kind == K::Seconds ? *value / 1000 : *value;
                              if (written < s.minimum || written > s.maximum)
                                  return Assigned::OutOfRange;
                              (comm.*field) = *value;
                              return Assigned::Done;
                          },
                          [&](std::atomic<bool> TMyComm::*field) {
                              const auto value = readBool(text);
                              if (value)
                                  (comm.*field) = *value;
                              return done(value.has_value());
                          },
                          [&](SharedValue<QString> TMyComm::*field) {
                              if (s.kind == K::TextOrDefault && text.isEmpty())
                                  return Assigned::Unreadable;
                              (comm.*field) = text;
                              return Assigned::Done;
                          },
                          [&](std::atomic<Currency> TMyComm::*field) {
                              const auto value = readDecimal(text);
                              if (value)
                                  (comm.*field) = *value;
                              return done(value.has_value());
                          },
                      },
                      s.field);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

std::vector<SystemSetting> makeTable()
{
    const QString noFindSend = QStringLiteral("智能机器人暂时无法回复您所提问题，请与人工客服联系！");
    const QString autoWLFormat =
        QStringLiteral("您好！交易号：[交易号]的订单，已通过[物流名称]为您配送，运单号：[运单号] \r\n"
                       "物流状态：[物流状态]\r\n"
                       "物流跟踪信息如下：");
    const QString autoCheckAddFormat =
        QStringLiteral("您好！[交易号]的收货人信息如下：[地址] [邮编] [电话] [手机]请核对是否正确。");
    const QString yes = boolText(true);
    const QString no = boolText(false);
    // key, kind, field, default, saved by the settings dialog, and for numbers
    // the range that makes sense (counts of at least one, no negative
    // thresholds, delays of at most a day)
    return {
        {"iPageMaxCount", K::Integer, &TMyComm::iPageMaxCount, QStringLiteral("1000"), true, 1, 1000000},
        {"bLock", K::Boolean, &TMyComm::bLock, no, false}, // the quick-phrase window's
        {"iSendType", K::Integer, &TMyComm::iSendType, QStringLiteral("1"), true},
        {"QCount", K::Integer, &TMyComm::QCount, QStringLiteral("10"), true, 0, 10000},
        {"QSunCount", K::Integer, &TMyComm::QSunCount, QStringLiteral("10"), true, 1, 10000},
        {"iMinWeight", K::Integer, &TMyComm::iMinWeight, QStringLiteral("0"), false, 0,
         1000000}, // keeps its stored value
        {"iAutoSendMinPP", K::Integer, &TMyComm::iAutoSendMinPP, QStringLiteral("100"), true, 0, 1000000},
        {"iAutoSendMinWeight", K::Integer, &TMyComm::iAutoSendMinWeight, QStringLiteral("2"), true, 0,
         1000000},
        {"cNoFindSend", K::TextOrDefault, &TMyComm::cNoFindSend, noFindSend, true},
        {"cAutoAdd_Hand", K::TextOrDefault, &TMyComm::cAutoAdd_Hand, QStringLiteral("[自动回复]"), true},
        {"cAutoAdd_End", K::Text, &TMyComm::cAutoAdd_End, QString(), true},
        {"iMaxQKey", K::Integer, &TMyComm::iMaxQKey, QStringLiteral("50"), true, 1, 1000},
        {"bIsSeftStudy", K::Boolean, &TMyComm::bIsSeftStudy, yes, true},
        {"bAutoShortWordHide", K::Boolean, &TMyComm::bAutoShortWordHide, no, true},
        {"bAutoRecListHide", K::Boolean, &TMyComm::bAutoRecListHide, no, true},
        {"bAutoShortWordShow", K::Boolean, &TMyComm::bAutoShortWordShow, yes, true},
        {"bAutoRecListShow", K::Boolean, &TMyComm::bAutoRecListShow, yes, true},
        {"cEmotionsPath", K::Text, &TMyComm::cEmotionsPath, QString(), true},
        {"iMaxHideTime", K::Integer, &TMyComm::iMaxHideTime, QStringLiteral("10"), true, 0, 86400},
        {"bOpenQQInf", K::Boolean, &TMyComm::bOpenQQInf, yes, true},
        {"iSleepClose", K::Seconds, &TMyComm::iSleepClose, QStringLiteral("10"), true, 0, 86400},
        {"iReGetClsInfoDay", K::Integer, &TMyComm::iReGetClsInfoDay, QStringLiteral("7"), true, 0, 36500},
        {"bSound", K::Boolean, &TMyComm::bSound, yes, true},
        {"MinCredit", K::Decimal, &TMyComm::fMinCredit, QStringLiteral("50"), true},
        {"bShowWAITBUYERPAY", K::Boolean, &TMyComm::bShowWAITBUYERPAY, yes, true},
        {"cAutoWLFormat", K::TextOrDefault, &TMyComm::cAutoWLFormat, autoWLFormat, true},
        {"bAutoWL", K::Boolean, &TMyComm::bAutoWL, no, true},
        {"bAutoCheckAdd", K::Boolean, &TMyComm::bAutoCheckAdd, yes, true},
        {"cAutoCheckAddFormat", K::TextOrDefault, &TMyComm::cAutoCheckAddFormat, autoCheckAddFormat, true},
    };
}
} // namespace

const std::vector<SystemSetting>& SystemSettings::table()
{
    static const std::vector<SystemSetting> rows = makeTable();
    return rows;
}

const SystemSetting* SystemSettings::find(QStringView key)
{
    for (const SystemSetting& row : table()) {
        if (key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

void SystemSettings::load(const SystemSetting& setting, TMyComm& comm, const QString& text)
{
    if (text.isNull()) {
        restoreDefault(setting, comm);
        return;
    }
    const Assigned result = assign(setting, comm, text);
    if (result == Assigned::OutOfRange) {
        logProblem("reading the settings", QStringLiteral("%1 = %2 is outside %3..%4; the default %5 is used")
                                               .arg(QLatin1String(setting.key), text)
                                               .arg(setting.minimum)
                                               .arg(setting.maximum)
                                               .arg(setting.defaultText));
    }
    if (result != Assigned::Done)
        restoreDefault(setting, comm);
}

void SystemSettings::restoreDefault(const SystemSetting& setting, TMyComm& comm)
{
    assign(setting, comm, setting.defaultText);
}

QString SystemSettings::text(const SystemSetting& setting, const TMyComm& comm)
{
    return std::visit(
        Overloaded{
            [&](std::atomic<int> TMyComm::*field) {
                const int value = (comm.*field).load();
                return QString::number(setting.kind == K::Seconds ? value / 1000 : value);
            },
            [&](std::atomic<bool> TMyComm::*field) { return boolText((comm.*field).load()); },
            [&](SharedValue<QString> TMyComm::*field) { return (comm.*field).get(); },
            [&](std::atomic<Currency> TMyComm::*field) { return (comm.*field).load().toString(); },
        },
        setting.field);
}
