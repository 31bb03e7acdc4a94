#include "SystemSettings.h"

#include "TMyComm.h"

#include "base/Log.h"

#include <limits>
#include <optional>

namespace {
using K = SettingKind;

// Chosen on the shop evaluation of bench/quality: the fewest wrong answers
// that still answer most paraphrased questions.
constexpr int kSimilarMinScore = 40;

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
    // key, kind, field, default, saved by the settings dialog, what it means, its unit,
    // and for numbers the range that makes sense (counts of at least one, no negative
    // thresholds, delays of at most a day)
    return {
        {"iPageMaxCount", K::Integer, &TMyComm::iPageMaxCount, QStringLiteral("1000"), true,
         "管理窗口每页最多列出的记录数", "条", 1, 1000000},
        {"bLock", K::Boolean, &TMyComm::bLock, no, false, "快捷语窗口锁定（由快捷语窗口自己保存）",
         "开关"}, // the quick-phrase window's
        {"iSendType", K::Integer, &TMyComm::iSendType, QStringLiteral("1"), true, "发送方式的编号", "编号"},
        {"QCount", K::Integer, &TMyComm::QCount, QStringLiteral("10"), true,
         "智能提示窗口每页列出的候选答案数", "条", 0, 10000},
        {"QSunCount", K::Integer, &TMyComm::QSunCount, QStringLiteral("10"), true,
         "一次查询最多取回的候选答案数", "条", 1, 10000},
        {"iMinWeight", K::Integer, &TMyComm::iMinWeight, QStringLiteral("0"), false,
         "智能提示窗口列出候选所需的关键词得分，候选须高于此值（得分的百分之一为单位）", "得分×100", 0,
         1000000}, // keeps its stored value
        {"iAutoSendMinPP", K::Integer, &TMyComm::iAutoSendMinPP, QStringLiteral("100"), true,
         "自动回复所需的最低匹配度", "%", 0, 1000000},
        {"iAutoSendMinWeight", K::Integer, &TMyComm::iAutoSendMinWeight, QStringLiteral("2"), true,
         "自动回复所需的关键词得分，答案须高于此值", "分", 0, 1000000},
        {"cNoFindSend", K::TextOrDefault, &TMyComm::cNoFindSend, noFindSend, true,
         "找不到答案时自动发送的兜底回复", "文本"},
        {"cAutoAdd_Hand", K::TextOrDefault, &TMyComm::cAutoAdd_Hand, QStringLiteral("[自动回复]"), true,
         "自动回复加在答案前面的文字", "文本"},
        {"cAutoAdd_End", K::Text, &TMyComm::cAutoAdd_End, QString(), true, "自动回复加在答案后面的文字",
         "文本"},
        {"bSimilarSearch", K::Boolean, &TMyComm::bSimilarSearch, yes, true,
         "关键词找不到合格答案时，再按相似问题查找（自动回复和智能提示）", "开关"},
        {"iSimilarMinScore", K::Integer, &TMyComm::iSimilarMinScore,
         QStringLiteral("%1").arg(kSimilarMinScore), true, "按相似问题自动回复所需的最低相似度", "%", 1, 100},
        {"iSimilarLeadMinScore", K::Integer, &TMyComm::iSimilarLeadMinScore, QStringLiteral("32"), true,
         "相似度不到上一项时，最相似的问题明显领先第二名也可自动回复：所需的最低相似度", "%", 1, 100},
        {"iSimilarLeadRatio", K::Integer, &TMyComm::iSimilarLeadRatio, QStringLiteral("250"), true,
         "上一项中“明显领先”：最相似问题的相似度至少是第二名的多少", "%", 100, 10000},
        {"cHandOffWords", K::Text, &TMyComm::cHandOffWords,
         QStringLiteral("转人工|人工客服|找客服|人工服务|真人客服"), true,
         "买家说出其中任一个词（用 | 隔开）就转人工：该对话改为辅助模式并提醒卖家", "文本"},
        {"iHandOffFallbacks", K::Integer, &TMyComm::iHandOffFallbacks, QStringLiteral("2"), true,
         "同一对话连续发出多少次兜底回复后转人工（0 为不转）", "次", 0, 100},
        {"cHandOffSend", K::TextOrDefault, &TMyComm::cHandOffSend,
         QStringLiteral("好的，马上为您转接人工客服，请稍候"), true, "转人工时代替兜底回复发给买家的文字",
         "文本"},
        {"iMaxQKey", K::Integer, &TMyComm::iMaxQKey, QStringLiteral("50"), true,
         "一个问题最多用来查找答案的关键词数", "个", 1, 1000},
        {"bIsSeftStudy", K::Boolean, &TMyComm::bIsSeftStudy, yes, true,
         "自学习：把卖家对买家问题的回答存入知识库", "开关"},
        {"bAutoShortWordHide", K::Boolean, &TMyComm::bAutoShortWordHide, no, true, "自动隐藏快捷语窗口",
         "开关"},
        {"bAutoRecListHide", K::Boolean, &TMyComm::bAutoRecListHide, no, true, "自动隐藏智能提示窗口",
         "开关"},
        {"bAutoShortWordShow", K::Boolean, &TMyComm::bAutoShortWordShow, yes, true, "自动显示快捷语窗口",
         "开关"},
        {"bAutoRecListShow", K::Boolean, &TMyComm::bAutoRecListShow, yes, true, "自动显示智能提示窗口",
         "开关"},
        {"cEmotionsPath", K::Text, &TMyComm::cEmotionsPath, QString(), true, "表情图片所在的文件夹", "路径"},
        {"iMaxHideTime", K::Integer, &TMyComm::iMaxHideTime, QStringLiteral("10"), true,
         "窗口自动隐藏的时间设置", "数值", 0, 86400},
        {"bOpenQQInf", K::Boolean, &TMyComm::bOpenQQInf, yes, true, "也跟随 QQ 聊天窗口", "开关"},
        {"iSleepClose", K::Seconds, &TMyComm::iSleepClose, QStringLiteral("10"), true,
         "自动回复后等待多久结束对话", "秒", 0, 86400},
        {"iReGetClsInfoDay", K::Integer, &TMyComm::iReGetClsInfoDay, QStringLiteral("7"), true,
         "买家资料保存多少天后重新读取（0 为不重新读取）", "天", 0, 36500},
        {"bSound", K::Boolean, &TMyComm::bSound, yes, true, "提示音", "开关"},
        {"MinCredit", K::Decimal, &TMyComm::fMinCredit, QStringLiteral("50"), true, "买家信用的最低值", "分"},
        {"bShowWAITBUYERPAY", K::Boolean, &TMyComm::bShowWAITBUYERPAY, yes, true,
         "订单回复也列出等待买家付款的订单", "开关"},
        {"cAutoWLFormat", K::TextOrDefault, &TMyComm::cAutoWLFormat, autoWLFormat, true, "物流查询回复的格式",
         "文本"},
        {"bAutoWL", K::Boolean, &TMyComm::bAutoWL, no, true, "自动回复物流查询", "开关"},
        {"bAutoCheckAdd", K::Boolean, &TMyComm::bAutoCheckAdd, yes, true, "自动核对收货地址", "开关"},
        {"cAutoCheckAddFormat", K::TextOrDefault, &TMyComm::cAutoCheckAddFormat, autoCheckAddFormat, true,
         "核对收货地址回复的格式", "文本"},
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
