// Shared test support: a fresh working directory per test, the engine's exit
// turned into an exception, and a harness that runs the real `quird`.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quird_test {

// Thrown by the test exit handler in place of ending the process.
struct EngineExit {
    int code;
};

// Installs the throwing exit handler (idempotent).
void installExitHandler();

// Runs `body`; returns the exit code it ended the process with, or
// kNoExit when it returned normally.
constexpr int kNoExit = 12345;

int exitCodeOf(const std::function<void()>& body);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);
std::vector<std::string> readLines(const std::filesystem::path& path);
// The last line of a text (a log, a run's stderr), without its line end.
std::string lastLineOf(const std::string& text);

// A fresh temporary directory; the process works in it while the object lives.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// A full disk for the writes made while the object lives: the largest file
// the process may write is lowered to `bytes` (a write beyond it fails, the
// signal it would raise is ignored), and restored at the end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    long long old_[2];  // the soft and the hard limit
    void (*handler_)(int);
};

// Fixture for in-process tests: fresh working directory, every global back at
// its state at process start (resetEngine), then the exit handler. Tests run
// alike one per process (ctest) and all in one process in any order.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    std::unique_ptr<TempDir> dir_;
};

// End-to-end: runs the built `quird` in `dir`; returns its exit status as
// the engine passed it to exit() (so -1 comes back as -1). With `err` the
// run's stderr is returned there; `unprivileged` runs it as user and group
// 65534 when the tests run as root, wherever the build and `dir` lie (that
// user needs no way into the folders above them). kCannotRun when that user cannot run it
// here, kNotStarted when quird did not start at all (neither is a status of
// the engine); the reason is then in `err`.
int runQuird(const std::filesystem::path& dir, std::string* err = nullptr, bool unprivileged = false);
// The same with the quird at `exe`.
int runQuirdAt(const std::filesystem::path& exe, const std::filesystem::path& dir, std::string* err = nullptr,
               bool unprivileged = false);
constexpr int kCannotRun = -2000;
constexpr int kNotStarted = -2001;

// The exit status of a run that ended normally (its cycles done, or letter A)
// without a numerical failure.
constexpr int kNormalEnd = 0;

// A working directory with fixture files for one end-to-end run.
class Case {
public:
    Case();
    ~Case();
    const std::filesystem::path& dir() const { return dir_; }
    Case& file(const std::string& name, const std::string& text);
    // Copies every file of a fixture folder under tests/ (path relative to tests/).
    Case& fixture(const std::string& folder);
    int run();
    int run(std::string& err, bool unprivileged = false);  // runQuird with stderr (and another user)
    bool exists(const std::string& name) const;
    std::string read(const std::string& name) const;
    std::string boogie() const { return read("boogie"); }

private:
    std::filesystem::path dir_;
};

// How often `part` stands in `text` (a log line, a block head), overlapping
// occurrences counted.
std::size_t occurrences(const std::string& text, const std::string& part);

}  // namespace quird_test
