// The build links and the test harness runs.
#include <gtest/gtest.h>

#include "position/position.h"

TEST(Smoke, SquareNumbering) {
    EXPECT_EQ(square_of[0], A8);
    EXPECT_EQ(sq64[H1], 63);
    EXPECT_EQ(attack_vector[128 + 1], 0x70);
    EXPECT_EQ(attack_vector[128 + 17], 0x68);
    EXPECT_EQ(attack_vector[128 + 33], 0x04);
    EXPECT_EQ(step_toward[128 - 16 * 3], -16);
    EXPECT_EQ(step_toward[128 + 15 * 2], 15);
}
