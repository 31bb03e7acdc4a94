/*
 * Describes the program's settings in one table and moves their values between stored text and the
 * fields of TMyComm. Each row names a field by member pointer, and std::visit picks the conversion
 * from that field's type, so stored texts and defaults take the same path through assign(). load()
 * falls back to the default when a text is missing, unreadable or out of range, while text() and
 * value() read the field back. The table is built once and never changes, which is why find() and
 * onPage() can hand out plain pointers into it.
 */
#include "SystemSettings.h"

#include "TMyComm.h"

#include "base/Log.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {
using K = SettingKind;

// Chosen on the shop evaluation of bench/quality: the fewest wrong answers
// that still answer most paraphrased questions.
constexpr int kSimilarMinScore = 34;
// Becomes the default text of iSimilarAssistMinScore, in percent; a stored value replaces it. It
// lies well below the score for sending, so a question that is 20 percent similar passes this
// limit of 16 but not the 34 above.
constexpr int kSimilarAssistMinScore = 16;

// Parses into 64 bits so that the callers can check the range before they narrow the value. The
// whole text must be one decimal integer, apart from blanks around it: " 12 " gives 12, while "",
// "12.5" and "12s" give nullopt.
std::optional<qint64> parseInteger(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Integer settings are held in an int as they are written, with no change of unit.
std::optional<int> readInt(const QString& text)
{
    const auto value = parseInteger(text);
    // A text such as "3000000000" parses in 64 bits but does not fit a 32-bit int. Casting it
    // would store an unrelated number, so it is refused here, before the row's own range is looked
    // at, and counts as unreadable.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

// Held in milliseconds: a value whose milliseconds do not fit the field reads
// as missing rather than as a wrapped-around delay.
std::optional<int> readSeconds(const QString& text)
{
    const auto seconds = parseInteger(text);
    // The limits are divided instead of the value being multiplied, so the check itself cannot
    // overflow. With a 32-bit int the upper limit is 2147483 seconds: that becomes 2147483000 ms
    // and fits, while 2147484 is refused.
    if (!seconds || *seconds < std::numeric_limits<int>::min() / 1000 ||
        *seconds > std::numeric_limits<int>::max() / 1000)
        return std::nullopt;
    return static_cast<int>(*seconds * 1000);
}

// Accepts the words "true" and "false" in either case, and otherwise a number, where anything but
// zero is true. That covers the "-1" and "0" written by boolText() as well as "1". An empty text
// or a word such as "yes" is nullopt, which load() turns into the default rather than into false.
// The words are compared with no trimming, so blanks around them make them unreadable.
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
    // A comma is a decimal mark here and never a thousands separator: "12,5" is parsed as "12.5",
    // and "1,000" as "1.000".
    normalised.replace(u',', u'.');
    return Currency::parse(normalised);
}

// Joins several lambdas into one visitor whose call operators overload each other, so std::visit
// runs the one that takes the field's type. The using line brings the operators into one scope;
// without it a call would be ambiguous. None of the lambdas used with it takes a generic argument,
// so a new field type in SystemSetting does not compile until assign(), text() and value() each
// have a case for it.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Lets Overloaded{...} work out its base types from the lambdas, whose types cannot be written by
// name.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// The result of trying to put a text into a field. Both failures make load() use the default, but
// they are kept apart because only OutOfRange is logged.
enum class Assigned {
    Done,
    Unreadable, // does not read as the setting's kind
    // Comes only from the integer fields, which hold the Integer and Seconds kinds. Switches,
    // texts and decimals are not compared with the row's minimum and maximum.
    OutOfRange,
};

// Sets the field from `text`; the field is untouched unless Done.
Assigned assign(const SystemSetting& s, TMyComm& comm, const QString& text)
{
    // For the kinds without a range check, where the text either reads or does not.
    const auto done = [](bool ok) { return ok ? Assigned::Done : Assigned::Unreadable; };
    // The row holds a pointer to a member, not to an object, so the one table works for whichever
    // TMyComm is passed in.
    return std::visit(Overloaded{
                          [&](std::atomic<int> TMyComm::*field) {
                              // Seconds and Integer share the same field type, so the field alone
                              // cannot tell them apart and the row's kind has to decide. The text
                              // "90" is stored as 90000 for a Seconds row and as 90 for an Integer
                              // row.
                              const auto value = s.kind == K::Seconds ? readSeconds(text) : readInt(text);
                              if (!value)
                                  return Assigned::Unreadable;
                              // The row states its range in the unit of the text, so a Seconds
                              // value is brought back from milliseconds before it is compared. For
                              // iHandOffHoldTime, "90" is held as 90000 and checked as 90 against
                              // 0..3600. Comparing the held value would refuse every delay above
                              // three seconds.
                              const qint64 written = s.kind == K::Seconds ? *value / 1000 : *value;
                              // Both ends belong to the range. The check comes before the store
                              // because other threads may read the field at any moment and must
                              // not see a value that is about to be refused. It uses the row's
                              // wide range, not the dialog's: iPageMaxCount accepts a stored 5
                              // although the dialog starts at 10, but refuses 0.
                              if (written < s.minimum || written > s.maximum)
                                  return Assigned::OutOfRange;
                              (comm.*field) = *value;
                              return Assigned::Done;
                          },
                          [&](std::atomic<bool> TMyComm::*field) {
                              // An unreadable text leaves the switch as it was; putting the
                              // default in is left to load().
                              const auto value = readBool(text);
                              if (value)
                                  (comm.*field) = *value;
                              return done(value.has_value());
                          },
                          [&](SharedValue<QString> TMyComm::*field) {
                              // The one difference between the two text kinds. An empty text
                              // counts as unreadable for TextOrDefault, so a cleared cNoFindSend
                              // gets its standard reply back, whereas a Text setting such as
                              // cHandOffWords may be emptied and stays empty. Nothing is trimmed
                              // here, so a text of blanks alone is kept by both kinds.
                              if (s.kind == K::TextOrDefault && text.isEmpty())
                                  return Assigned::Unreadable;
                              (comm.*field) = text;
                              return Assigned::Done;
                          },
                          [&](std::atomic<Currency> TMyComm::*field) {
                              // There is no range check, so a decimal outside the limits in the
                              // row's dialog entry is still stored.
                              const auto value = readDecimal(text);
                              if (value)
                                  (comm.*field) = *value;
                              return done(value.has_value());
                          },
                      },
                      s.field);
}

// The written form of a switch, used both for the defaults in the table and by text(). readBool()
// reads "-1" back as true because it is a number other than zero, so the two functions must be
// changed together.
QString boolText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// Builds the rows. Keys must be unique, since find() stops at the first match, and a key need not
// be the field's name: MinCredit fills fMinCredit. The kind must suit both the field's type and
// its unit. iSleepClose is of kind Seconds and holds its default "10" as 10000 ms, while
// iMaxHideTime, also given in seconds, is an Integer and holds 10. Swapping the kind of such a row
// changes the value in the field a thousandfold while the stored text looks the same.
std::vector<SystemSetting> makeTable()
{
    // Default of cNoFindSend. It must not be empty: for a TextOrDefault row an empty default would
    // be refused by assign() just like an empty stored text.
    const QString noFindSend = QStringLiteral("智能机器人暂时无法回复您所提问题，请与人工客服联系！");
    // Default of cAutoWLFormat. Its four bracketed words are the same four that the row offers as
    // choices, so a change of spelling has to be made in both places. The line breaks are part of
    // the text and reach the field unchanged.
    const QString autoWLFormat =
        QStringLiteral("您好！交易号：[交易号]的订单，已通过[物流名称]为您配送，运单号：[运单号] \r\n"
                       "物流状态：[物流状态]\r\n"
                       "物流跟踪信息如下：");
    // Default of cAutoCheckAddFormat. It uses five of the six bracketed words in that row's
    // choices; the recipient's name, [姓名], is offered there but does not appear in this text.
    const QString autoCheckAddFormat =
        QStringLiteral("您好！[交易号]的收货人信息如下：[地址] [邮编] [电话] [手机]请核对是否正确。");
    // Defaults are written as text, even for switches and numbers, because restoreDefault() sends
    // them through the same parser as stored values.
    const QString yes = boolText(true);
    const QString no = boolText(false);
    using P = SettingPage;
    using C = SettingControl;
    // For numbers, the range that makes sense when read (counts of at least
    // one, no negative thresholds, delays of at most a day) and, where the
    // dialog shows them, the narrower range the seller may type there.
    return {
        {.key = "iPageMaxCount",
         .kind = K::Integer,
         .field = &TMyComm::iPageMaxCount,
         .defaultText = QStringLiteral("1000"),
         .saved = true,
         .description = "管理窗口每页最多列出的记录数",
         .unit = "条",
         .minimum = 1,
         .maximum = 1000000,
         .dialog = {.page = P::Basic,
                    .position = 50,
                    .caption = "分页最大显示记录数量：",
                    .minimum = 10,
                    .maximum = 10000}},
        // the quick-phrase window's own
        {.key = "bLock",
         .kind = K::Boolean,
         .field = &TMyComm::bLock,
         .defaultText = no,
         .saved = false,
         .description = "快捷语窗口锁定（由快捷语窗口自己保存）",
         .unit = "开关"},
        {.key = "iSendType",
         .kind = K::Integer,
         .field = &TMyComm::iSendType,
         .defaultText = QStringLiteral("1"),
         .saved = true,
         .description = "快捷语和候选答案的发送方式：0 鼠标右击发送，1 鼠标双击发送",
         .unit = "编号",
         .dialog = {.page = P::Basic,
                    .position = 70,
                    .caption = "快捷语发送方式：",
                    .control = C::Choice,
                    .minimum = 0,
                    .maximum = 1,
                    .choices = {QStringLiteral("鼠标右击发送"), QStringLiteral("鼠标双击发送")}}},
        {.key = "QCount",
         .kind = K::Integer,
         .field = &TMyComm::QCount,
         .defaultText = QStringLiteral("10"),
         .saved = true,
         .description = "智能提示窗口每页列出的候选答案数",
         .unit = "条",
         .minimum = 0,
         .maximum = 10000,
         .dialog = {.page = P::Basic,
                    .position = 20,
                    .caption = "智能提示最大显示数量：",
                    .minimum = 1,
                    .maximum = 20}},
        {.key = "QSunCount",
         .kind = K::Integer,
         .field = &TMyComm::QSunCount,
         .defaultText = QStringLiteral("10"),
         .saved = true,
         .description = "一次查询最多取回的候选答案数",
         .unit = "条",
         .minimum = 1,
         .maximum = 10000,
         .dialog = {.page = P::Basic,
                    .position = 30,
                    .caption = "智能回复一页最大显示记录数：",
                    .control = C::Hidden,
                    .minimum = 1,
                    .maximum = 500}},
        // keeps its stored value
        {.key = "iMinWeight",
         .kind = K::Integer,
         .field = &TMyComm::iMinWeight,
         .defaultText = QStringLiteral("0"),
         .saved = false,
         .description = "智能提示窗口列出候选所需的关键词得分，候选须高于此值（得分的百分之一为单位）",
         .unit = "得分×100",
         .minimum = 0,
         .maximum = 1000000},
        {.key = "iAutoSendMinPP",
         .kind = K::Integer,
         .field = &TMyComm::iAutoSendMinPP,
         .defaultText = QStringLiteral("100"),
         .saved = true,
         .description = "自动回复所需的最低匹配度",
         .unit = "%",
         .minimum = 0,
         .maximum = 1000000,
         .dialog = {.page = P::AutoReply,
                    .position = 10,
                    .caption = "自动发送时最小匹配度：",
                    .control = C::Percent,
                    .minimum = 0,
                    .maximum = 100}},
        {.key = "iAutoSendMinWeight",
         .kind = K::Integer,
         .field = &TMyComm::iAutoSendMinWeight,
         .defaultText = QStringLiteral("2"),
         .saved = true,
         .description = "自动回复所需的关键词得分，答案须高于此值",
         .unit = "分",
         .minimum = 0,
         .maximum = 1000000,
         .dialog = {.page = P::AutoReply,
                    .position = 20,
                    .caption = "自动发送时最小相似度：",
                    .minimum = 1,
                    .maximum = 10}},
        {.key = "cNoFindSend",
         .kind = K::TextOrDefault,
         .field = &TMyComm::cNoFindSend,
         .defaultText = noFindSend,
         .saved = true,
         .description = "找不到答案时自动发送的兜底回复",
         .unit = "文本",
         .dialog = {.page = P::AutoReply,
                    .position = 50,
                    .caption = "未找到符合条件时发送内容：",
                    .control = C::TrimmedText,
                    .lines = 3}},
        {.key = "cAutoAdd_Hand",
         .kind = K::TextOrDefault,
         .field = &TMyComm::cAutoAdd_Hand,
         .defaultText = QStringLiteral("[自动回复]"),
         .saved = true,
         .description = "自动回复加在答案前面的文字",
         .unit = "文本",
         .dialog =
             {.page = P::AutoReply, .position = 30, .caption = "自动回复时自动头部添加字符：", .lines = 2}},
        {.key = "cAutoAdd_End",
         .kind = K::Text,
         .field = &TMyComm::cAutoAdd_End,
         .defaultText = QString(),
         .saved = true,
         .description = "自动回复加在答案后面的文字",
         .unit = "文本",
         .dialog =
             {.page = P::AutoReply, .position = 40, .caption = "自动回复时自动尾部添加字符：", .lines = 2}},
        {.key = "bSimilarSearch",
         .kind = K::Boolean,
         .field = &TMyComm::bSimilarSearch,
         .defaultText = yes,
         .saved = true,
         .description = "关键词找不到合格答案时，再按相似问题查找（自动回复和智能提示）",
         .unit = "开关",
         .dialog = {.page = P::SimilarAndHandOff,
                    .position = 10,
                    .caption = "关键词找不到合格答案时，再按相似问题查找"}},
        {.key = "iSimilarMinScore",
         .kind = K::Integer,
         .field = &TMyComm::iSimilarMinScore,
         .defaultText = QStringLiteral("%1").arg(kSimilarMinScore),
         .saved = true,
         .description = "按相似问题自动回复所需的最低相似度",
         .unit = "%",
         .minimum = 1,
         .maximum = 100,
         .dialog = {.page = P::SimilarAndHandOff,
                    .position = 20,
                    .caption = "按相似问题自动回复的最低相似度：",
                    .suffix = "%",
                    .minimum = 1,
                    .maximum = 100}},
        {.key = "iSimilarLeadMinScore",
         .kind = K::Integer,
         .field = &TMyComm::iSimilarLeadMinScore,
         .defaultText = QStringLiteral("32"),
         .saved = true,
         .description = "相似度不到上一项时，最相似的问题明显领先第二名也可自动回复：所需的最低相似度",
         .unit = "%",
         .minimum = 1,
         .maximum = 100,
         .dialog = {.page = P::SimilarAndHandOff,
                    .position = 30,
                    .caption = "最相似问题明显领先时的最低相似度：",
                    .suffix = "%",
                    .minimum = 1,
                    .maximum = 100}},
        {.key = "iSimilarLeadRatio",
         .kind = K::Integer,
         .field = &TMyComm::iSimilarLeadRatio,
         .defaultText = QStringLiteral("250"),
         .saved = true,
         .description = "上一项中“明显领先”：最相似问题的相似度至少是第二名的多少",
         .unit = "%",
         .minimum = 100,
         .maximum = 10000,
         .dialog = {.page = P::SimilarAndHandOff,
                    .position = 40,
                    .caption = "明显领先：相似度至少是第二名的",
                    .suffix = "%",
                    .minimum = 100,
                    .maximum = 10000}},
        // The prompt window offers what the seller may pick, so it shows a
        // similar question's answer from a lower similarity than auto mode sends.
        {.key = "iSimilarAssistMinScore",
         .kind = K::Integer,
         .field = &TMyComm::iSimilarAssistMinScore,
         .defaultText = QStringLiteral("%1").arg(kSimilarAssistMinScore),
         .saved = true,
         .description = "辅助模式的提示窗口列出相似问题答案的最低相似度",
         .unit = "%",
         .minimum = 1,
         .maximum = 100,
         .dialog = {.page = P::SimilarAndHandOff,
                    .position = 45,
                    .caption = "提示窗口列出相似问题答案的最低相似度：",
                    .suffix = "%",
                    .minimum = 1,
                    .maximum = 100}},
        {.key = "cHandOffWords",
         .kind = K::Text,
         .field = &TMyComm::cHandOffWords,
         .defaultText = QStringLiteral("转人工|人工客服|找客服|人工服务|真人客服"),
         .saved = true,
         .description = "买家说出其中任一个词（用 | 隔开）就转人工：该对话改为辅助模式并提醒卖家",
         .unit = "文本",
         .dialog = {.page = P::SimilarAndHandOff,
                    .position = 50,
                    .caption = "买家说出其中任一个词就转人工（用 | 隔开）：",
                    .lines = 2}},
        {.key = "iHandOffFallbacks",
         .kind = K::Integer,
         .field = &TMyComm::iHandOffFallbacks,
         .defaultText = QStringLiteral("2"),
         .saved = true,
         .description = "同一对话连续发出多少次兜底回复后转人工（0 为不转）",
         .unit = "次",
         .minimum = 0,
         .maximum = 100,
         .dialog = {.page = P::SimilarAndHandOff,
                    .position = 60,
                    .caption = "连续发出几次兜底回复后转人工（0 为不转）：",
                    .suffix = "次",
                    .minimum = 0,
                    .maximum = 100}},
        {.key = "cHandOffSend",
         .kind = K::TextOrDefault,
         .field = &TMyComm::cHandOffSend,
         .defaultText = QStringLiteral("好的，马上为您转接人工客服，请稍候"),
         .saved = true,
         .description = "转人工时代替兜底回复发给买家的文字",
         .unit = "文本",
         .dialog = {.page = P::SimilarAndHandOff,
                    .position = 70,
                    .caption = "转人工时发给买家的文字：",
                    .control = C::TrimmedText,
                    .lines = 2}},
        {.key = "iHandOffHoldTime",
         .kind = K::Seconds,
         .field = &TMyComm::iHandOffHoldTime,
         .defaultText = QStringLiteral("90"),
         .saved = true,
         .description = "转人工的对话等人工接手最多多久：超时后告诉买家稍后回复、记入客户留言，"
                        "接待下一位等待的买家（0 为一直等到卖家结束对话）",
         .unit = "秒",
         .minimum = 0,
         .maximum = 3600,
         .dialog = {.page = P::SimilarAndHandOff,
                    .position = 80,
                    .caption = "转人工后无人接手，多久后接待下一位买家（0 为不限）：",
                    .suffix = "秒",
                    .minimum = 0,
                    .maximum = 3600}},
        {.key = "cHandOffLeaveSend",
         .kind = K::TextOrDefault,
         .field = &TMyComm::cHandOffLeaveSend,
         .defaultText = QStringLiteral("亲，人工客服正在忙，已记下您的问题，稍后会给您回复，请留意消息哦"),
         .saved = true,
         .description = "转人工后无人接手、超时接待下一位买家时发给这位买家的文字",
         .unit = "文本",
         .dialog = {.page = P::SimilarAndHandOff,
                    .position = 90,
                    .caption = "无人接手时发给买家的文字：",
                    .control = C::TrimmedText,
                    .lines = 2}},
        {.key = "iMaxQKey",
         .kind = K::Integer,
         .field = &TMyComm::iMaxQKey,
         .defaultText = QStringLiteral("50"),
         .saved = true,
         .description = "一个问题最多用来查找答案的关键词数",
         .unit = "个",
         .minimum = 1,
         .maximum = 1000,
         .dialog = {.page = P::Basic,
                    .position = 40,
                    .caption = "查询关键字的最大数量：",
                    .minimum = 20,
                    .maximum = 100}},
        {.key = "bIsSeftStudy",
         .kind = K::Boolean,
         .field = &TMyComm::bIsSeftStudy,
         .defaultText = yes,
         .saved = true,
         .description = "自学习：把卖家对买家问题的回答存入知识库",
         .unit = "开关",
         .dialog = {.page = P::Basic, .position = 10, .caption = "是否启用自动学习功能"}},
        {.key = "bAutoShortWordHide",
         .kind = K::Boolean,
         .field = &TMyComm::bAutoShortWordHide,
         .defaultText = no,
         .saved = true,
         .description = "自动隐藏快捷语窗口",
         .unit = "开关",
         .dialog = {.page = P::Personal, .position = 40, .caption = "自动隐藏快捷语设置窗体"}},
        {.key = "bAutoRecListHide",
         .kind = K::Boolean,
         .field = &TMyComm::bAutoRecListHide,
         .defaultText = no,
         .saved = true,
         .description = "自动隐藏智能提示窗口",
         .unit = "开关",
         .dialog = {.page = P::Personal, .position = 50, .caption = "自动隐藏智能提示窗体"}},
        {.key = "bAutoShortWordShow",
         .kind = K::Boolean,
         .field = &TMyComm::bAutoShortWordShow,
         .defaultText = yes,
         .saved = true,
         .description = "自动显示快捷语窗口",
         .unit = "开关",
         .dialog = {.page = P::Personal,
                    .position = 20,
                    .caption = "有新消息时，自动显示智能提示窗体快捷语设置窗体"}},
        {.key = "bAutoRecListShow",
         .kind = K::Boolean,
         .field = &TMyComm::bAutoRecListShow,
         .defaultText = yes,
         .saved = true,
         .description = "自动显示智能提示窗口",
         .unit = "开关",
         .dialog = {.page = P::Personal, .position = 30, .caption = "有新消息时，自动显示智能提示窗体"}},
        {.key = "cEmotionsPath",
         .kind = K::Text,
         .field = &TMyComm::cEmotionsPath,
         .defaultText = QString(),
         .saved = true,
         .description = "表情图片所在的文件夹",
         .unit = "路径",
         .dialog = {.page = P::Basic, .position = 80, .caption = "旺旺表情文件目录：", .control = C::Folder}},
        {.key = "iMaxHideTime",
         .kind = K::Integer,
         .field = &TMyComm::iMaxHideTime,
         .defaultText = QStringLiteral("10"),
         .saved = true,
         .description = "窗口无人操作多久后自动隐藏",
         .unit = "秒",
         .minimum = 0,
         .maximum = 86400,
         .dialog = {.page = P::Personal,
                    .position = 60,
                    .caption = "自动隐藏窗体间隔：",
                    .suffix = "秒",
                    .minimum = 0,
                    .maximum = 100}},
        {.key = "bOpenQQInf",
         .kind = K::Boolean,
         .field = &TMyComm::bOpenQQInf,
         .defaultText = yes,
         .saved = true,
         .description = "也跟随 QQ 聊天窗口",
         .unit = "开关",
         .dialog = {.page = P::Personal, .position = 10, .caption = "开启向腾讯QQ发送快捷语功能"}},
        {.key = "iSleepClose",
         .kind = K::Seconds,
         .field = &TMyComm::iSleepClose,
         .defaultText = QStringLiteral("10"),
         .saved = true,
         .description = "自动回复后等待多久结束对话",
         .unit = "秒",
         .minimum = 0,
         .maximum = 86400,
         .dialog = {.page = P::Basic,
                    .position = 90,
                    .caption = "自动关闭对话延时：",
                    .suffix = "秒",
                    .minimum = 10,
                    .maximum = 10000}},
        // The robot reacts when a chat window changes; this poll is for what a
        // notification missed. 200 is how often every window used to be read.
        {.key = "iWinPollTime",
         .kind = K::Integer,
         .field = &TMyComm::iWinPollTime,
         .defaultText = QStringLiteral("1000"),
         .saved = true,
         .description =
             "聊天窗口有变化时立即处理；此外每隔多久再检查一遍每个聊天窗口（200 为旧版的检查频率）",
         .unit = "毫秒",
         .minimum = 20,
         .maximum = 60000,
         .dialog = {.page = P::Basic,
                    .position = 95,
                    .caption = "聊天窗口定时检查间隔：",
                    .suffix = "毫秒",
                    .minimum = 50,
                    .maximum = 10000}},
        {.key = "iReGetClsInfoDay",
         .kind = K::Integer,
         .field = &TMyComm::iReGetClsInfoDay,
         .defaultText = QStringLiteral("7"),
         .saved = true,
         .description = "买家资料保存多少天后重新读取（0 为不重新读取）",
         .unit = "天",
         .minimum = 0,
         .maximum = 36500,
         .dialog = {.page = P::Basic,
                    .position = 60,
                    .caption = "买家信息自动更新周期：",
                    .suffix = "天",
                    .minimum = 0,
                    .maximum = 100}},
        {.key = "bSound",
         .kind = K::Boolean,
         .field = &TMyComm::bSound,
         .defaultText = yes,
         .saved = true,
         .description = "提示音",
         .unit = "开关",
         .dialog = {.page = P::Personal, .position = 80, .caption = "声音提示"}},
        {.key = "MinCredit",
         .kind = K::Decimal,
         .field = &TMyComm::fMinCredit,
         .defaultText = QStringLiteral("50"),
         .saved = true,
         .description = "买家好评率低于此值时报警",
         .unit = "%",
         .dialog = {.page = P::Personal,
                    .position = 70,
                    .caption = "差评师报警设置：好评率小于",
                    .suffix = "%",
                    .minimum = 1,
                    .maximum = 100}},
        {.key = "bShowWAITBUYERPAY",
         .kind = K::Boolean,
         .field = &TMyComm::bShowWAITBUYERPAY,
         .defaultText = yes,
         .saved = true,
         .description = "订单回复也列出等待买家付款的订单",
         .unit = "开关",
         .dialog = {.page = P::Address, .position = 10, .caption = "核对地址时是否查询未付款订单"}},
        {.key = "cAutoWLFormat",
         .kind = K::TextOrDefault,
         .field = &TMyComm::cAutoWLFormat,
         .defaultText = autoWLFormat,
         .saved = true,
         .description = "物流查询回复的格式",
         .unit = "文本",
         .dialog = {.page = P::Logistics,
                    .position = 20,
                    .caption = "发送格式：",
                    .choices = {QStringLiteral("[交易号]"), QStringLiteral("[运单号]"),
                                QStringLiteral("[物流名称]"), QStringLiteral("[物流状态]")},
                    .lines = 5}},
        {.key = "bAutoWL",
         .kind = K::Boolean,
         .field = &TMyComm::bAutoWL,
         .defaultText = no,
         .saved = true,
         .description = "自动回复物流查询",
         .unit = "开关",
         .dialog = {.page = P::Logistics, .position = 10, .caption = "是否立即发送"}},
        {.key = "bAutoCheckAdd",
         .kind = K::Boolean,
         .field = &TMyComm::bAutoCheckAdd,
         .defaultText = yes,
         .saved = true,
         .description = "自动核对收货地址",
         .unit = "开关",
         .dialog = {.page = P::Address, .position = 20, .caption = "是否立即发送"}},
        {.key = "cAutoCheckAddFormat",
         .kind = K::TextOrDefault,
         .field = &TMyComm::cAutoCheckAddFormat,
         .defaultText = autoCheckAddFormat,
         .saved = true,
         .description = "核对收货地址回复的格式",
         .unit = "文本",
         .dialog = {.page = P::Address,
                    .position = 30,
                    .caption = "发送格式：",
                    .choices = {QStringLiteral("[交易号]"), QStringLiteral("[姓名]"),
                                QStringLiteral("[地址]"), QStringLiteral("[邮编]"), QStringLiteral("[电话]"),
                                QStringLiteral("[手机]")},
                    .lines = 5}},
    };
}
} // namespace

// The rows are built on the first call, and the language makes sure this happens once even when
// several threads arrive together. Building them on demand also lets code that runs during static
// initialisation use the table. The vector is const from then on, so pointers and references to
// its rows stay valid until the program ends.
const std::vector<SystemSetting>& SystemSettings::table()
{
    static const std::vector<SystemSetting> rows = makeTable();
    return rows;
}

// Goes through the rows in order and compares the key exactly, including upper and lower case, so
// "qcount" does not find QCount. The result points into the table and must not be deleted; an
// unknown key gives null, which the caller has to check.
const SystemSetting* SystemSettings::find(QStringView key)
{
    for (const SystemSetting& row : table()) {
        if (key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

// Fills one field from its stored text. Whatever the text is, the field ends up with either the
// value read from it or the row's default, never with what it held before the call.
void SystemSettings::load(const SystemSetting& setting, TMyComm& comm, const QString& text)
{
    // A null text stands for a setting with no stored value and is different from an empty one.
    // For cHandOffWords, null brings back the default words, while an empty text that is not null
    // means the list was cleared and is kept.
    if (text.isNull()) {
        restoreDefault(setting, comm);
        return;
    }
    const Assigned result = assign(setting, comm, text);
    // Only this failure is logged; an unreadable text gets the default silently. A stored
    // iHandOffHoldTime of 4000 is reported as outside 0..3600, with 90 used instead. The text in
    // the message has parsed as an integer, so it cannot hold a percent mark that the later arg()
    // calls would take for a placeholder.
    if (result == Assigned::OutOfRange) {
        logProblem("reading the settings", QStringLiteral("%1 = %2 is outside %3..%4; the default %5 is used")
                                               .arg(QLatin1String(setting.key), text)
                                               .arg(setting.minimum)
                                               .arg(setting.maximum)
                                               .arg(setting.defaultText));
    }
    // assign() leaves the field untouched when it fails, so without this step a second load of the
    // same object would keep the earlier value.
    if (result != Assigned::Done)
        restoreDefault(setting, comm);
}

void SystemSettings::restoreDefault(const SystemSetting& setting, TMyComm& comm)
{
    // The result is not looked at, so each default must be readable as its row's kind and lie
    // within its row's range. One that does not would leave the field unchanged with no message.
    // Keep this in mind when narrowing a range: raising the minimum of iSimilarLeadRatio above 250
    // means changing its default as well.
    assign(setting, comm, setting.defaultText);
}

// Goes the opposite way to assign() and gives the text in the form that load() reads: switches as
// "-1" or "0", texts as they are.
QString SystemSettings::text(const SystemSetting& setting, const TMyComm& comm)
{
    return std::visit(
        Overloaded{
            [&](std::atomic<int> TMyComm::*field) {
                const int value = (comm.*field).load();
                // Seconds are held in milliseconds and written as whole seconds: 90000 becomes
                // "90". Values that came through load() divide evenly; for one set in another way
                // the rest is dropped, so 1500 becomes "1".
                return QString::number(setting.kind == K::Seconds ? value / 1000 : value);
            },
            [&](std::atomic<bool> TMyComm::*field) { return boolText((comm.*field).load()); },
            [&](SharedValue<QString> TMyComm::*field) { return (comm.*field).get(); },
            [&](std::atomic<Currency> TMyComm::*field) { return (comm.*field).load().toString(); },
        },
        setting.field);
}

// Gives the value in its own type instead of as text, and in the unit of the field. This matters
// for Seconds rows: with the default of iSleepClose, text() gives "10" but value() gives 10000.
// Decimals come out as double, so use text() where the exact decimal form counts.
QVariant SystemSettings::value(const SystemSetting& setting, const TMyComm& comm)
{
    return std::visit(
        Overloaded{
            [&](std::atomic<int> TMyComm::*field) { return QVariant((comm.*field).load()); },
            [&](std::atomic<bool> TMyComm::*field) { return QVariant((comm.*field).load()); },
            [&](SharedValue<QString> TMyComm::*field) { return QVariant((comm.*field).get()); },
            [&](std::atomic<Currency> TMyComm::*field) { return QVariant((comm.*field).load().toDouble()); },
        },
        setting.field);
}

// Collects the rows of one dialog page in the order they are to be shown. Rows whose control is
// Hidden are included, such as QSunCount on the Basic page, so the caller has to look at the
// control itself. The pointers lead into the table and stay valid.
std::vector<const SystemSetting*> SystemSettings::onPage(SettingPage page)
{
    std::vector<const SystemSetting*> rows;
    // None means that a setting has no place in the dialog, so it is not treated as a page that
    // could collect such rows.
    if (page == SettingPage::None)
        return rows;
    for (const SystemSetting& row : table()) {
        if (row.dialog.page == page)
            rows.push_back(&row);
    }
    // The position decides, not the place in the table: iPageMaxCount is the first row there but
    // comes after iMaxQKey on its page, 50 against 40. Positions need not be consecutive, so a row
    // can go between two others without renumbering, as 45 does between 40 and 50. The sort is
    // stable, so rows with equal positions keep their table order.
    std::stable_sort(rows.begin(), rows.end(), [](const SystemSetting* a, const SystemSetting* b) {
        return a->dialog.position < b->dialog.position;
    });
    return rows;
}

QString SystemSettings::pageCaption(SettingPage page)
{
    // There is no default label, so compilers that check enum switches can point out a page added
    // without a caption. Until it has one, such a page gets the empty string at the end.
    switch (page) {
    case SettingPage::None:
        break;
    case SettingPage::Basic:
        return QStringLiteral("基本设置");
    case SettingPage::Personal:
        return QStringLiteral("个性设置");
    case SettingPage::Logistics:
        return QStringLiteral("物流查询设置");
    case SettingPage::Address:
        return QStringLiteral("地址核对设置");
    // No row in the table names this page or Visitors, so onPage() returns an empty list for both.
    // A caption therefore does not show that a page has settings.
    case SettingPage::Knowledge:
        return QStringLiteral("智能库设置");
    case SettingPage::AutoReply:
        return QStringLiteral("自动回复设置");
    case SettingPage::SimilarAndHandOff:
        return QStringLiteral("相似问题与转人工");
    case SettingPage::Visitors:
        return QStringLiteral("来客管家设置");
    }
    // Reached for None, which has no caption.
    return {};
}
