/*
 * Turns the engine's reports into console text and into counters for a closing summary. A report
 * is printed first and then counted under the object's mutex, so that mutex is not held during
 * output. Output has a mutex of its own, shared by the whole process. The summary combines the
 * counters with the workbench's message record, using the texts noted as sent to tell the robot's
 * replies from the seller's. It should be printed once the workers have stopped, so that record
 * and counters agree.
 */
#include "PrintingObserver.h"

#include "base/ConsoleText.h"
#include "chatclient/TChatWin.h"
#include "chatclient/sandbox/SandboxWorkbench.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

std::mutex g_printMutex;

// The seller-facing lines are in the program's own language, one label per
// line and the texts' further lines under their first.
QString keywordFallbackReason(const IEngineObserver::AutoAnswer& a);

// Builds on the keyword reason and adds the similarity part when a threshold was set. The reached
// value is cut down while the needed one is rounded: 0.7996 against 0.8 prints 79% and 80%, where
// rounding both would show 80% twice and hide why the reply failed. The tiny addend keeps a
// product such as 28.999999999999996 from dropping to 28.
QString fallbackReason(const IEngineObserver::AutoAnswer& a)
{
    QString why = keywordFallbackReason(a);
    // The similar-question stage ran after the keyword stages: how close it came.
    if (a.similarityNeeded > 0)
        why += QStringLiteral("；相似问题最高 %1%，须达到 %2%")
                   .arg(int(a.similarity * 100.0 + 1e-9))
                   .arg(int(a.similarityNeeded * 100.0 + 0.5));
    return why;
}

QString keywordFallbackReason(const IEngineObserver::AutoAnswer& a)
{
    using Cause = IEngineObserver::FallbackCause;
    switch (a.cause) {
    case Cause::NoKeywords:
        return QStringLiteral("兜底回复：问题里没有知识库的关键词");
    case Cause::NoEntry:
        return QStringLiteral("兜底回复：知识库里没有含这些关键词的问题");
    case Cause::ScoreTooLow:
        return QStringLiteral("兜底回复：低于阈值，最佳得分 %1，匹配度 %2%，得分须高于 %3")
            .arg(a.score)
            .arg(a.matchDegree)
            .arg(a.scoreNeeded);
    case Cause::MatchDegreeTooLow:
        return QStringLiteral("兜底回复：匹配度不足，最佳得分 %1，匹配度 %2%，须达到 %3%")
            .arg(a.score)
            .arg(a.matchDegree)
            .arg(a.matchDegreeNeeded);
    // No recorded cause leaves the switch and gets the bare label below.
    case Cause::None:
        break;
    }
    return QStringLiteral("兜底回复");
}

} // namespace

// Text and newline go out in one write under the lock, so two threads cannot split each other's
// lines. The flush makes a line appear at once even when output goes to a pipe or file. The lock
// covers one line, so lines of two reports can still alternate.
void PrintingObserver::printLine(const QString& line)
{
    std::lock_guard lock(g_printMutex);
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintingObserver::onAutoAnswer(const AutoAnswer& a)
{
    QString why;
    switch (a.kind) {
    case ReplyKind::Exact:
        why = QStringLiteral("知识库里有完全相同的问题");
        break;
    case ReplyKind::Keyword:
        why = QStringLiteral("关键词匹配，得分 %1，匹配度 %2%").arg(a.score).arg(a.matchDegree);
        break;
    case ReplyKind::Similar:
        why = QStringLiteral("相似问题，相似度 %1%").arg(int(a.similarity * 100.0 + 1e-9));
        break;
    case ReplyKind::Fallback:
        why = fallbackReason(a);
        break;
    case ReplyKind::HandOff:
        why = QStringLiteral("转人工");
        break;
    case ReplyKind::Menu:
        why = QStringLiteral("回复菜单");
        break;
    }
    // The three texts go in through a single arg call, which replaces them in one pass. With
    // chained calls a buyer name containing %3 would itself be filled in.
    printLine(QStringLiteral("[%1] %2 → %3")
                  .arg(a.kind == ReplyKind::Menu ? QStringLiteral("菜单") : QStringLiteral("自动"), a.buyer,
                       a.seller));
    printLine(ConsoleText::labelled(QStringLiteral("      问："), a.question));
    printLine(ConsoleText::labelled(
        a.sent ? QStringLiteral("      答：") : QStringLiteral("      答（发送失败）："), a.sentText));
    printLine(QStringLiteral("      依据：") + why);
    // Taken after the printing is done, so a slow console does not hold up readers of the figures.
    std::lock_guard lock(m_mutex);
    if (a.sent)
        ++m_robotSent[a.sentText.trimmed()];
    // The three ways of answering from the knowledge base share one figure, and a report is
    // counted even when sending failed. The sent texts above, by contrast, take in successful
    // sends alone.
    switch (a.kind) {
    case ReplyKind::Exact:
    case ReplyKind::Keyword:
    case ReplyKind::Similar:
        ++m_figures.fromKnowledge;
        break;
    case ReplyKind::HandOff:
        ++m_figures.handOffs;
        break;
    case ReplyKind::Menu:
        ++m_figures.fromMenu;
        break;
    case ReplyKind::Fallback:
        ++m_figures.fallbacks;
        break;
    }
}

void PrintingObserver::onCandidates(const QString& buyer, const QString& question, int count)
{
    printLine(QStringLiteral("[辅助] %1 → 提示窗口").arg(buyer));
    printLine(ConsoleText::labelled(QStringLiteral("      问："), question));
    printLine(count > 0 ? QStringLiteral("      候选（按 %1 个关键词查找）：").arg(count)
                        : QStringLiteral("      候选（按相似问题查找）："));
    std::lock_guard lock(m_mutex);
    ++m_figures.suggested;
}

void PrintingObserver::onLearned(const QString& question, const QString& answer)
{
    printLine(QStringLiteral("[学习] 卖家的回答已存入知识库"));
    printLine(ConsoleText::labelled(QStringLiteral("      问："), question));
    printLine(ConsoleText::labelled(QStringLiteral("      答："), answer));
    std::lock_guard lock(m_mutex);
    ++m_figures.learned;
}

void PrintingObserver::onConversationEnded(const QString& buyer)
{
    printLine(QStringLiteral("[结束] 与 %1 的对话已结束").arg(buyer));
}

PrintingObserver::Figures PrintingObserver::figures() const
{
    // Returns a copy made under the lock, so the six numbers belong to the same moment.
    std::lock_guard lock(m_mutex);
    return m_figures;
}

// Reaction times from the sandbox's own record: a buyer message to the first
// seller message to that buyer after it. The robot's replies are the texts it
// reported as sent; every other seller message is the seller's own.
void PrintingObserver::printSummary(const SandboxWorkbench& workbench) const
{
    const QList<SandboxMessage> messages = workbench.messages();
    QHash<QString, int> robotLeft;
    {
        // Works on a copy because matching uses the counts up. The block ends the lock before
        // figures() is called further down; that takes the same non-recursive mutex and would
        // deadlock.
        std::lock_guard lock(m_mutex);
        robotLeft = m_robotSent;
    }
    struct Times
    {
        int answered = 0;
        qint64 total = 0;
        qint64 worst = 0;
        void add(qint64 ms)
        {
            ++answered;
            total += ms;
            worst = std::max(worst, ms);
        }
        QString text() const
        {
            // Without any answer there is no average, and the dash avoids dividing by zero.
            return answered == 0 ? QStringLiteral("—")
                                 : QStringLiteral("平均 %1 毫秒，最长 %2 毫秒")
                                       .arg(static_cast<double>(total) / answered, 0, 'f', 0)
                                       .arg(worst);
        }
    };
    int questions = 0;
    Times robot;
    Times seller;
    std::vector<bool> byRobot(static_cast<size_t>(messages.size()), false);
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const SandboxMessage& m = messages[i];
        if (!m.fromSeller)
            continue;
        // Seller messages are matched in record order, and each match uses up one sending. If the
        // robot sent a text twice and the record holds it three times, the first two count as the
        // robot's and the third as the seller's. Both sides are trimmed so that outer whitespace
        // cannot spoil the match.
        auto it = robotLeft.find(m.text.trimmed());
        if (it != robotLeft.end() && it.value() > 0) {
            --it.value();
            byRobot[static_cast<size_t>(i)] = true;
        }
    }
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const SandboxMessage& m = messages[i];
        if (m.fromSeller)
            continue;
        ++questions;
        // Looks ahead within the same buyer and seller pair. With buyer messages at 1000 and 2000
        // ms and a reply at 3500 ms, there are two questions, one answer and a time of 1500 ms.
        for (qsizetype j = i + 1; j < messages.size(); ++j) {
            const SandboxMessage& r = messages[j];
            if (r.buyer != m.buyer || r.seller != m.seller)
                continue;
            if (!r.fromSeller)
                break; // the buyer wrote again first: answered together with the next one
            (byRobot[static_cast<size_t>(j)] ? robot : seller).add(r.atMs - m.atMs);
            break;
        }
    }
    const Figures f = figures();
    printLine(QString());
    printLine(QStringLiteral("== 小结 =="));
    printLine(QStringLiteral("买家消息      %1 条，其中 %2 条得到回复：机器人 %3 条，卖家 %4 条")
                  .arg(questions)
                  .arg(robot.answered + seller.answered)
                  .arg(robot.answered)
                  .arg(seller.answered));
    printLine(QStringLiteral("知识库回答    %1 条").arg(f.fromKnowledge));
    printLine(QStringLiteral("菜单回答      %1 条").arg(f.fromMenu));
    printLine(QStringLiteral("兜底回复      %1 条").arg(f.fallbacks));
    if (f.handOffs > 0)
        printLine(QStringLiteral("转人工        %1 次").arg(f.handOffs));
    printLine(QStringLiteral("辅助候选      %1 次").arg(f.suggested));
    printLine(QStringLiteral("学会的问答    %1 条").arg(f.learned));
    printLine(QStringLiteral("机器人回复用时 %1（含发送前固定停顿 %2 毫秒）")
                  .arg(robot.text())
                  .arg(TChatWin::kBeforeSendMs));
    printLine(QStringLiteral("卖家回复用时   %1").arg(seller.text()));
}
