// The harness that runs the real `quird`: as another user it needs no way
// into the folder that holds the build, and a quird that did not start is
// told apart from every status of the engine.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/testing.h"

using namespace quird_test;
namespace fs = std::filesystem;

namespace {

struct HiddenBuild {
    const char* name;
    friend void PrintTo(const HiddenBuild& c, std::ostream* os) { *os << c.name; }
    mode_t exeMode;  // the copy of quird in a folder of mode 700
};

class AnotherUser : public ::testing::TestWithParam<HiddenBuild> {};

// In a folder it may not write, the engine run as user 65534 ends with its
// own -3 for `boogie` (root would have written it).
TEST_P(AnotherUser, GetsTheEnginesOwnStatusFromABuildItCannotReach) {
    if (geteuid() != 0) GTEST_SKIP() << "the tests run as another user only when they run as root";
    Case build;
    const fs::path exe = build.dir() / "quird";
    fs::copy_file(QUIRD_EXE, exe);
    chmod(exe.c_str(), GetParam().exeMode);
    chmod(build.dir().c_str(), 0700);
    const fs::path flume = fs::path(QUIRD_SOURCE_DIR) / "examples" / "flume";
    Case c;
    c.file("control", readFile(flume / "control")).file("koordina", readFile(flume / "koordina"));
    chmod(c.dir().c_str(), 0555);
    std::string err;
    const int status = runQuirdAt(exe, c.dir(), &err, true);
    chmod(c.dir().c_str(), 0755);
    if (status == kCannotRun) GTEST_SKIP() << err;
    EXPECT_EQ(status, -3) << err;
    EXPECT_NE(err.find("Error, cannot open file 'boogie'"), std::string::npos) << err;
    EXPECT_FALSE(c.exists("boogie"));
}

INSTANTIATE_TEST_SUITE_P(Table, AnotherUser,
                         ::testing::Values(HiddenBuild{"executable_by_all", 0755},
                                           // a build made under umask 077
                                           HiddenBuild{"executable_by_its_owner_only", 0700}),
                         [](const auto& info) { return std::string(info.param.name); });

// A quird that cannot be started is none of the engine's statuses, as the
// user of the tests and as another user alike; the reason names the file.
TEST(RunQuird, ThatDidNotStartIsNoStatusOfTheEngine) {
    Case c;
    for (const bool unprivileged : {false, true}) {
        std::string err;
        EXPECT_EQ(runQuirdAt(c.dir() / "no-quird", c.dir(), &err, unprivileged), kNotStarted) << unprivileged;
        EXPECT_NE(err.find("no-quird"), std::string::npos) << err;
    }
}

}  // namespace
