// Chat texts printed to a terminal: every line end of the chat client becomes
// a line, and a reply's further lines line up under its first one.
#include "base/ConsoleText.h"

#include <gtest/gtest.h>

TEST(ConsoleText, EveryKindOfLineEndBecomesALine)
{
    struct Case
    {
        const char* name;
        QString text;
        QStringList lines;
    };
    // Line ends at the end of the text add no empty lines: a\rb\r\r gives just a and b. Inside the
    // text CR LF counts once, so the further LF in a\r\n\nb makes one empty line.
    const Case cases[] = {
        {"CR LF from the chat client",
         QStringLiteral("主菜单\r\n1-发货\r\n"),
         {QStringLiteral("主菜单"), QStringLiteral("1-发货")}},
        {"bare CR from a reply menu", QStringLiteral("a\rb\r\r"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"mixed, an empty line kept inside",
         QStringLiteral("a\r\n\nb\rc"),
         {QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("c")}},
        {"one line", QStringLiteral("你好"), {QStringLiteral("你好")}},
    };
    for (const Case& c : cases) {
        const QStringList got = ConsoleText::lines(c.text);
        EXPECT_EQ(got, c.lines) << c.name;
        for (const QString& line : got)
            EXPECT_FALSE(line.contains(u'\r')) << c.name;
    }
}

TEST(ConsoleText, FurtherLinesStartUnderTheFirstWideCharactersCountingTwo)
{
    EXPECT_EQ(ConsoleText::columns(QStringLiteral("答：")), 4);
    EXPECT_EQ(ConsoleText::columns(QStringLiteral("ab 1")), 4);
    // The label is two blanks and two wide characters, 2 + 2 * 2 = 6 columns, so further lines
    // start with six blanks. Counting characters would give only four.
    EXPECT_EQ(ConsoleText::labelled(QStringLiteral("  答："), QStringLiteral("主菜单\r\n1-发货\r2-尺码")),
              QStringLiteral("  答：主菜单\n      1-发货\n      2-尺码"));
    // An empty text leaves the label alone, with its trailing blank.
    EXPECT_EQ(ConsoleText::labelled(QStringLiteral("why: "), QString()), QStringLiteral("why: "));
}
