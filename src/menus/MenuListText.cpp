/*
 * Builds the numbered menu a buyer sees from the children's titles. The widest title, measured in
 * bytes as two-byte characters take two columns, decides between two columns and one, and a hint
 * with the valid range closes the list.
 */
#include "MenuListText.h"

#include "base/AnsiCodec.h"

namespace {
constexpr qsizetype kNarrowTitleBytes = 10;
constexpr qsizetype kLeftColumnBytes = 12;

QString item(qsizetype k, const QString& title)
{
    return QString::number(k) + u'-' + title;
}
} // namespace

QStringList makeMenuListText(const QStringList& childTitles, bool isRoot)
{
    const qsizetype n = childTitles.size();
    qsizetype widest = 0;
    for (const QString& title : childTitles)
        widest = std::max(widest, ansiLength(title));

    QStringList lines;
    if (widest <= kNarrowTitleBytes) {
        for (qsizetype i = 0; i < n; i += 2) {
            QString left = item(i + 1, childTitles[i]);
            const qsizetype bytes = ansiLength(left);
            // "1-" plus a 4-byte title is 6 bytes and gets 6 blanks. "11-" plus a 10-byte title is
            // already 13, so the pad count would be negative without this test.
            if (bytes < kLeftColumnBytes)
                left += QString(kLeftColumnBytes - bytes, u' ');
            // With an odd number of titles the last right half stays empty.
            const QString right = i + 1 < n ? item(i + 2, childTitles[i + 1]) : QString();
            lines.append(left + QStringLiteral("  ") + right);
        }
    } else {
        for (qsizetype i = 0; i < n; ++i)
            lines.append(item(i + 1, childTitles[i]));
    }
    if (isRoot) {
        lines.append(QStringLiteral("请输入1-%1选择菜单项！").arg(n));
        lines.append(QStringLiteral("本旺旺为自动客服，其它相关问题请与人工客服联系。谢谢！"));
    } else {
        lines.append(QStringLiteral("请输入1-%1选择菜单项，按0返回上一级菜单！").arg(n));
    }
    return lines;
}
