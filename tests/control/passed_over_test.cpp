// The warning line of what a reader passes over: the count, the first
// instance and its line, or nothing at all.
#include "control/passed_over.h"

#include <gtest/gtest.h>

TEST(PassedOver, OneLineWithTheCountAndTheFirstInstance) {
    PassedOver none("koordina", "a record outside the grid passed over", "records outside the grid passed over");
    EXPECT_EQ(none.warning(), "");

    PassedOver one = none;
    one.note(106, "0 1 0.0 0.0 0.02");
    EXPECT_EQ(one.warning(), "Warning, koordina: a record outside the grid passed over, on line 106: 0 1 0.0 0.0 0.02\n");

    PassedOver three = one;
    three.note(107, "99 99 0 0 0");
    three.note(108, "0 0 0 0 0");
    EXPECT_EQ(three.warning(),
              "Warning, koordina: 3 records outside the grid passed over, the first on line 106: 0 1 0.0 0.0 0.02\n");

    PassedOver lineless("F 7", "a letter passed over", "letters passed over");
    lineless.note(0, "'c'");
    lineless.note(0, "'x'");
    EXPECT_EQ(lineless.warning(), "Warning, F 7: 2 letters passed over, the first: 'c'\n");
}
