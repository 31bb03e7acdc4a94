#include "SetupForm.h"

#include "base/Currency.h"
#include "base/Log.h"
#include "records/TMyComm.h"
#include "store/DbError.h"
#include "store/IMyDbClsInt.h"

#include <cmath>

const SetupForm::Range SetupForm::kQCount{"智能提示最大显示数量", 1, 20};
const SetupForm::Range SetupForm::kQSunCount{"智能回复一页最大显示记录数", 1, 500};
const SetupForm::Range SetupForm::kMaxQKey{"查询关键字的最大数量", 20, 100};
const SetupForm::Range SetupForm::kPageMaxCount{"分页最大显示记录数量", 10, 10000};
const SetupForm::Range SetupForm::kReGetClsInfoDay{"买家信息自动更新周期", 0, 100};
const SetupForm::Range SetupForm::kSleepClose{"自动关闭对话延时（秒）", 10, 10000};
const SetupForm::Range SetupForm::kMaxHideTime{"自动隐藏窗体间隔（秒）", 0, 100};
const SetupForm::Range SetupForm::kMinCredit{"差评师报警设置：好评率（%）", 1, 100};
const SetupForm::Range SetupForm::kAutoSendMinPP{"自动发送时最小匹配度（%）", 0, 100};
const SetupForm::Range SetupForm::kAutoSendMinWeight{"自动发送时最小相似度", 1, 10};

namespace {
QString joinLines(const QStringList& lines)
{
    return lines.join(u'\n');
}

double currencyToDouble(Currency value)
{
    return value.toString().toDouble();
}
} // namespace

SetupValues SetupForm::read(const TMyComm& c)
{
    SetupValues v;
    v.bIsSeftStudy = c.bIsSeftStudy;
    v.QCount = c.QCount;
    v.QSunCount = c.QSunCount;
    v.iMaxQKey = c.iMaxQKey;
    v.iPageMaxCount = c.iPageMaxCount;
    v.iReGetClsInfoDay = c.iReGetClsInfoDay;
    v.iSendType = c.iSendType;
    v.cEmotionsPath = c.cEmotionsPath.get();
    v.iSleepCloseSeconds = c.iSleepClose / 1000;
    v.bOpenQQInf = c.bOpenQQInf;
    v.bAutoShortWordShow = c.bAutoShortWordShow;
    v.bAutoRecListShow = c.bAutoRecListShow;
    v.bAutoShortWordHide = c.bAutoShortWordHide;
    v.bAutoRecListHide = c.bAutoRecListHide;
    v.iMaxHideTime = c.iMaxHideTime;
    v.fMinCredit = currencyToDouble(c.fMinCredit.load());
    v.bSound = c.bSound;
    v.bAutoWL = c.bAutoWL;
    v.cAutoWLFormat = c.cAutoWLFormat.get();
    v.bShowWAITBUYERPAY = c.bShowWAITBUYERPAY;
    v.bAutoCheckAdd = c.bAutoCheckAdd;
    v.cAutoCheckAddFormat = c.cAutoCheckAddFormat.get();
    v.advisoryExclusions = joinLines(c.NMsgAdvisorySaveList.items());
    v.answerExclusions = joinLines(c.NMsgAnswersSaveList.items());
    v.iAutoSendMinPP = c.iAutoSendMinPP;
    v.iAutoSendMinWeight = c.iAutoSendMinWeight;
    v.cAutoAdd_Hand = c.cAutoAdd_Hand.get();
    v.cAutoAdd_End = c.cAutoAdd_End.get();
    v.cNoFindSend = c.cNoFindSend.get();
    return v;
}

QString SetupForm::validate(const SetupValues& v, const SetupValues& h)
{
    struct Check
    {
        const Range& range;
        double value;
        double held;
    };
    const Check checks[] = {
        {kQCount, double(v.QCount), double(h.QCount)},
        {kQSunCount, double(v.QSunCount), double(h.QSunCount)},
        {kMaxQKey, double(v.iMaxQKey), double(h.iMaxQKey)},
        {kPageMaxCount, double(v.iPageMaxCount), double(h.iPageMaxCount)},
        {kReGetClsInfoDay, double(v.iReGetClsInfoDay), double(h.iReGetClsInfoDay)},
        {kSleepClose, double(v.iSleepCloseSeconds), double(h.iSleepCloseSeconds)},
        {kMaxHideTime, double(v.iMaxHideTime), double(h.iMaxHideTime)},
        {kMinCredit, v.fMinCredit, h.fMinCredit},
        {kAutoSendMinPP, v.iAutoSendMinPP, h.iAutoSendMinPP},
        {kAutoSendMinWeight, double(v.iAutoSendMinWeight), double(h.iAutoSendMinWeight)},
    };
    for (const Check& check : checks) {
        if (check.value == check.held)
            continue;
        if (!std::isfinite(check.value) || check.value < check.range.minimum ||
            check.value > check.range.maximum) {
            return QStringLiteral("“%1”须在 %2 到 %3 之间，现为 %4。设置没有保存。")
                .arg(QString::fromUtf8(check.range.caption))
                .arg(check.range.minimum)
                .arg(check.range.maximum)
                .arg(check.value);
        }
    }
    if (v.iSendType != h.iSendType && v.iSendType != 0 && v.iSendType != 1)
        return QStringLiteral("“快捷语发送方式”只能是鼠标右击发送或鼠标双击发送。设置没有保存。");
    return {};
}

QStringList SetupForm::exclusionLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        QString entry = line;
        if (entry.endsWith(u'\r'))
            entry.chop(1);
        if (!entry.trimmed().isEmpty())
            lines << entry;
    }
    return lines;
}

SetupForm::Saved SetupForm::save(const SetupValues& v, TMyComm& c, IMyDbClsInt& store, QString* message)
{
    const QString problem = validate(v, read(c));
    if (!problem.isEmpty()) {
        if (message)
            *message = problem;
        return Saved::Rejected;
    }
    c.bIsSeftStudy = v.bIsSeftStudy;
    c.QCount = v.QCount;
    c.QSunCount = v.QSunCount;
    c.iMaxQKey = v.iMaxQKey;
    c.iPageMaxCount = v.iPageMaxCount;
    c.iReGetClsInfoDay = v.iReGetClsInfoDay;
    c.iSendType = v.iSendType;
    c.cEmotionsPath = v.cEmotionsPath;
    c.iSleepClose = v.iSleepCloseSeconds * 1000;
    c.bOpenQQInf = v.bOpenQQInf;
    c.bAutoShortWordShow = v.bAutoShortWordShow;
    c.bAutoRecListShow = v.bAutoRecListShow;
    c.bAutoShortWordHide = v.bAutoShortWordHide;
    c.bAutoRecListHide = v.bAutoRecListHide;
    c.iMaxHideTime = v.iMaxHideTime;
    // The rating threshold keeps its two decimals.
    if (const auto credit = Currency::parse(QString::number(v.fMinCredit, 'f', 2)))
        c.fMinCredit = *credit;
    c.bSound = v.bSound;
    c.bAutoWL = v.bAutoWL;
    c.cAutoWLFormat = v.cAutoWLFormat;
    c.bShowWAITBUYERPAY = v.bShowWAITBUYERPAY;
    c.bAutoCheckAdd = v.bAutoCheckAdd;
    c.cAutoCheckAddFormat = v.cAutoCheckAddFormat;
    c.NMsgAdvisorySaveList.set(exclusionLines(v.advisoryExclusions));
    c.NMsgAnswersSaveList.set(exclusionLines(v.answerExclusions));
    c.iAutoSendMinPP = static_cast<int>(v.iAutoSendMinPP);
    c.iAutoSendMinWeight = v.iAutoSendMinWeight;
    c.cAutoAdd_Hand = v.cAutoAdd_Hand;
    c.cAutoAdd_End = v.cAutoAdd_End;
    c.cNoFindSend = v.cNoFindSend.trimmed();

    bool stored = false;
    try {
        stored = store.SaveSysSet(c);
    } catch (const DbError& error) {
        logCaught("saving the settings", error);
    }
    if (message)
        *message = stored ? QStringLiteral("保存成功！") : QStringLiteral("保存失败！");
    return stored ? Saved::Saved : Saved::Failed;
}

bool SetupForm::restoreDefaults(TMyComm& comm, IMyDbClsInt& store)
{
    try {
        store.GetSysSet(comm, true);
    } catch (const DbError& error) {
        logCaught("restoring the default settings", error);
        return false;
    }
    return true;
}
