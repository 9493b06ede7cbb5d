// A transient sediment run refused at the start of its letter S (a movable
// bed thinner than 1e-20 m: the lowest erodible level of F 42 above the bed)
// writes no line of `timeo`, and leaves the `timeo` of an earlier run as it
// was; its sound twin begins `timeo` anew with its own lines.
#include <filesystem>
#include <string>

#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kExample = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples/transient";

TEST(RefusedStart, LeavesTheTimeoOfAnEarlierRun) {
    const std::string earlier = "0.000000e+00 earlier run\n";
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "sound");
        Case c;
        std::string control = readFile(kExample / "control");
        control.replace(control.find("K 1 20 1000"), 11, "K 1 2 1000");
        c.file("control", control + (refused ? "F 42 100\n" : ""));
        c.file("koordina", readFile(kExample / "koordina"));
        c.file("timei", readFile(kExample / "timei"));
        c.file("timeo", earlier);
        const int status = c.run();
        if (refused) {
            EXPECT_EQ(status, 1) << c.boogie();
            EXPECT_EQ(c.read("timeo"), earlier);
        } else {
            EXPECT_EQ(status, kNormalEnd) << c.boogie();
            EXPECT_EQ(c.read("timeo").find("earlier run"), std::string::npos) << c.read("timeo");
        }
    }
}

}  // namespace
