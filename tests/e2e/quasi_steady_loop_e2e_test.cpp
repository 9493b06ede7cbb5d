// The quasi-steady morphology road repeated by F 20: each cycle converges the
// flow (W), sets up the sediment on it (I), computes one bed-change step (S
// with F 37 0) and applies it to the grid (B). The flow of the next cycle
// starts from the field of the last one on the moved grid.
#include <filesystem>
#include <string>

#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kFlume = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples/sediment";

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The sediment flume ponded to 1.5 m and fed 0.5 and 2 kg/s: a settling basin.
std::string basin(int cycles) {
    return "T settling basin\nF 2 WISB\nF 20 " + std::to_string(cycles) +
           "\nG 1 21 5 6 2\nG 3 0.0 10.0 25.0 45.0 70.0 100.0\nG 6 21 3 6 1.0 1.0\n"
           "G 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\n"
           "W 1 40.0 1.0 1.5\nW 2 3 1 11 21\nK 1 2000 20\nK 2 0 1\n"
           "S 1 0.001 0.1\nS 2 0.0002 0.02\nN 0 1 0.3\nN 0 2 0.7\nB 0 0 0 0 0\nI 1 0.5\nI 2 2.0\n";
}

// Letter B moved the bed under the converged flow; the flow of the next
// cycle used to start from boundary cells of the old face areas and stop at
// its first pass with "Error in continuity".
TEST(QuasiSteadyLoop, EveryCycleConvergesOnTheBedTheLastOneMoved) {
    Case c;
    c.file("control", basin(3)).file("koordina", readFile(kFlume / "koordina"));
    const int status = c.run();
    const std::string log = c.boogie();
    EXPECT_EQ(status, kNormalEnd) << log;
    EXPECT_EQ(log.find("Error in continuity"), std::string::npos) << log;
    EXPECT_EQ(count(log, "Solution converged\n"), 3u) << log;
    EXPECT_EQ(count(log, "Total change in bed levels: "), 3u) << log;
    // One block of bed changes per letter B, each opened by its time line.
    EXPECT_EQ(count(c.read("loggfil"), "T  "), 3u);
}

}  // namespace
