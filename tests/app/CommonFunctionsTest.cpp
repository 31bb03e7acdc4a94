/*
 * Checks that a text of two Chinese characters is recognised as Chinese.
 */
#include "app/CommonFunctions.h"

#include <gtest/gtest.h>

TEST(CommonFunctions, Placeholder)
{
    EXPECT_TRUE(IsChineseStr(QStringLiteral("你好")));
}
