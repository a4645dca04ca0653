#include <gtest/gtest.h>

#include "uLib.h"

TEST(GetToken, Smoke) { EXPECT_EQ(lib::GetToken("a;b;c", 2, ';'), "b"); }
