// A deck across the flume's width that hangs over a quarter of its depth
// (`G 13 1 12 12 2 5 4 6`), run by the real `quird`: its water must rise some
// 1.6 m before it to pass under it, so that the steady flow on the start-up's
// surface never comes below G 6's residual C and its surface updates never
// come. The steady run says so and what helps; a transient surface continued
// from that flow says why it does not stand on its surface and starts from
// the levels read; given what helps, the steady surface follows the flow.
#include <string>
#include <vector>

#include "support/outputs.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

std::string exampleFile(const std::string& name) {
    return readFile(std::string(QUIRD_SOURCE_DIR) + "/examples/flume/" + name);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

const char kUnmoved[] = "The surface has not moved: the largest residual of the flow stayed above G 6's residual C of 1 "
                        "at each of the 20 surface updates due";
const char kUnsettled[] = "Warning: the flow read by R does not stand on its surface";

std::string steadyDeck(const std::string& g6) {
    const std::string flume = replaced(exampleFile("control"), "F 48 10", "F 48 0");
    return replaced(replaced(flume, "G 6 21 3 6 1.0 1.0", g6), "K 1 2000 20", "K 1 400 20") + "G 13 1 12 12 2 5 4 6\n";
}

std::string continued(const std::string& steady, int steps) {
    const std::string passes = replaced(replaced(steady, "K 1 400 20\n", ""), "K 1 2000 20\n", "");
    return replaced(passes, "F 2 WM", "F 2 XRWM") + "F 36 1\nF 33 0.1 5\nK 1 " + std::to_string(steps) + " 20\n";
}

TEST(DeepDeck, SteadyRunSaysItsSurfaceNeverMovedAndWhatHelps) {
    Case c;
    c.file("koordina", exampleFile("koordina")).file("control", steadyDeck("G 6 21 3 6 1.0 1.0"));
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    std::string log = c.boogie();
    const std::size_t said = log.find(kUnmoved);
    ASSERT_NE(said, std::string::npos) << lastLineOf(log);
    EXPECT_NE(log.find("Give G 6 a larger residual C (such as 10000)", said), std::string::npos);
    EXPECT_EQ(lastLineOf(log).rfind("No convergence after 400 passes", 0), 0u) << lastLineOf(log);

    // Continued under the transient surface, the pressure that asked the
    // reach before the deck to stand some 2 m higher broke the first step
    // (a largest residual of 2.5e5). The log says why and what helps, and
    // the surface starts from the levels read, each column's pressure less
    // what it asked: the reach fills as from the start-up, every step keeping
    // its water.
    c.file("control", continued(steadyDeck("G 6 21 3 6 1.0 1.0"), 20));
    EXPECT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    log = c.boogie();
    const std::size_t warned = log.find(kUnsettled);
    ASSERT_NE(warned, std::string::npos) << lastLineOf(log);
    EXPECT_NE(log.find("give its steady run G 6 a larger residual C", warned), std::string::npos);
    EXPECT_LT(warned, log.find("Flux1o = "));
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);
    const std::vector<EndFaces> faces = loggedEndFaces(log);
    ASSERT_FALSE(faces.empty());
    EXPECT_LT(faces.back().out, faces.back().in) << "the reach before the deck fills";

    // With C 10000 the updates follow the flow (it still does not converge:
    // the pond before the deck and the jet under it never settle), the
    // flow stands on its surface and the continued run goes on.
    c.file("control", steadyDeck("G 6 21 3 6 1.0 10000"));
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    EXPECT_EQ(c.boogie().find("The surface has not moved"), std::string::npos);
    c.file("control", continued(steadyDeck("G 6 21 3 6 1.0 10000"), 20));
    EXPECT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    log = c.boogie();
    EXPECT_EQ(log.find(kUnsettled), std::string::npos);
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);
}

// The same deck near the inlet: its flow comes below C once and that update
// lifts the reach before it by 2.4 m, on which the flow stays above C (1e3)
// for the rest of the run. The run says that its updates stopped; continued
// under the transient surface (which ended 3 at step 18) it goes on from
// the levels read.
TEST(DeepDeck, SteadyRunSaysItsSurfaceUpdatesStoppedAndGoesOn) {
    const std::string flume = replaced(exampleFile("control"), "F 48 10", "F 48 0");
    Case c;
    c.file("koordina", exampleFile("koordina")).file("control", flume + "G 13 1 4 4 2 5 4 6\n");
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    const std::size_t said = log.find("The surface has not settled and its updates have stopped: the largest residual "
                                      "of the flow has stayed above G 6's residual C of 1 since the update of pass ");
    ASSERT_NE(said, std::string::npos) << lastLineOf(log);
    EXPECT_NE(log.find("Give G 6 a larger residual C (such as 10000)", said), std::string::npos);
    EXPECT_EQ(log.find("The surface has not moved"), std::string::npos);

    c.file("control", continued(flume + "G 13 1 4 4 2 5 4 6\n", 20));
    EXPECT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    EXPECT_NE(c.boogie().find(kUnsettled), std::string::npos);
}

// A deck over all but the lowest cell (`G 13 1 12 12 2 5 3 6`, a gap of a
// tenth of the depth): its steady pond rises by some 1.5 m every 500 passes
// under C 10000 and its flow, 8.6 m deep after 2500 passes, is written far
// from convergence. Continued, the second step loses water whatever its
// length (the jet under the deck, 11 m/s, is more than 5 inner iterations
// carry): the line names the flow read, not the step, and what helps; 20
// inner iterations carry it.
TEST(LongDeepDeck, ContinuedFromAFlowFarFromConvergenceNamesThatFlow) {
    const std::string flume = replaced(exampleFile("control"), "F 48 10", "F 48 0");
    const std::string steady = replaced(replaced(flume, "G 6 21 3 6 1.0 1.0", "G 6 21 3 6 1.0 10000"), "K 1 2000 20",
                                        "K 1 2500 20") +
                               "G 13 1 12 12 2 5 3 6\n";
    Case c;
    c.file("koordina", exampleFile("koordina")).file("control", steady);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    ASSERT_EQ(lastLineOf(c.boogie()).rfind("No convergence after 2500 passes", 0), 0u) << lastLineOf(c.boogie());

    const std::string cont = replaced(replaced(steady, "K 1 2500 20\n", ""), "F 2 WM", "F 2 XRWM") + "F 36 1\nK 1 20 20\n";
    c.file("control", cont + "F 33 0.1 5\n");
    EXPECT_EQ(c.run(), 3);
    const std::string log = c.boogie();
    const std::size_t failed = log.find("Error, time step 2 ");
    ASSERT_NE(failed, std::string::npos) << lastLineOf(log);
    const std::string line = log.substr(failed, log.find('\n', failed) - failed);
    EXPECT_NE(line.find("(the flow read by R had not converged: it was written at a largest residual of 6.59e+03 "
                        "(equation 6), where a converged steady flow stands below F 211's 0.001"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("start from the start-up (F 2 without R)"), std::string::npos) << line;
    EXPECT_EQ(line.find("shorter time steps"), std::string::npos) << line;

    c.file("control", cont + "F 33 0.1 20\n");
    EXPECT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
}

}  // namespace
