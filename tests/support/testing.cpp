#include "support/testing.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "control/state.h"
#include "run/reset.h"

namespace quird_test {

namespace fs = std::filesystem;

namespace {
// Modes set whatever the umask: a run as another user enters the folder of
// an end-to-end case, reads its files and executes the copy of quird.
constexpr fs::perms kFolderMode = static_cast<fs::perms>(0755), kFileMode = static_cast<fs::perms>(0644),
                    kProgramMode = static_cast<fs::perms>(0755);

[[noreturn]] void throwExit(int code) { throw EngineExit{code}; }

fs::path makeTempDir() {
    static std::atomic<int> counter{0};
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path p = base / ("quird-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p;
        if (ec) throw std::runtime_error("cannot create " + p.string());
    }
}
}  // namespace

void installExitHandler() { setExitHandler(throwExit); }

int exitCodeOf(const std::function<void()>& body) {
    installExitHandler();
    try {
        body();
    } catch (const EngineExit& e) {
        return e.code;
    }
    return kNoExit;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::vector<std::string> readLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string lastLineOf(const std::string& text) {
    std::string s = text;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s.substr(s.rfind('\n') + 1);
}

FileSizeLimit::FileSizeLimit(long bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    old_[0] = static_cast<long long>(limit.rlim_cur);
    old_[1] = static_cast<long long>(limit.rlim_max);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    const rlimit limit{static_cast<rlim_t>(old_[0]), static_cast<rlim_t>(old_[1])};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, handler_);
}

TempDir::TempDir() : dir_(makeTempDir()), previous_(fs::current_path()) { fs::current_path(dir_); }

TempDir::~TempDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(dir_, ec);
}

void EngineTest::SetUp() {
    // A test that starts afresh calls SetUp again: the folder of its first
    // start goes first, so that the new one is not left for the folder the
    // process started in.
    dir_.reset();
    dir_ = std::make_unique<TempDir>();
    resetEngine();
    installExitHandler();
}

namespace {
// How far the child came when quird did not start: it tells the parent on a
// pipe that closes by itself once quird runs.
enum class StartStep { Enter, Output, Open, SwitchUser, Execute };
struct StartFailure {
    StartStep step;
    int error;
};

std::string reasonOf(const StartFailure& f, const fs::path& exe, const fs::path& dir, bool switched) {
    const std::string as = switched ? " as user 65534" : "";
    const char* steps[] = {"cannot enter ", "cannot redirect the output of quird", "cannot open ",
                           "cannot switch to user 65534", "cannot execute "};
    std::string s = steps[static_cast<int>(f.step)];
    if (f.step == StartStep::Enter) s += dir.string();
    if (f.step == StartStep::Open) s += exe.string();
    if (f.step == StartStep::Execute) s += exe.string() + as;
    return s + ": " + std::strerror(f.error);
}

// The environment quird starts with: the tests' own, but with the sanitizer
// options of QUIRD_CHILD_ASAN_OPTIONS where that is set. CI lets the
// address-sanitized test processes check for leaks at their end and spares
// the thousands of short sanitized runs of quird that scan at each exit.
// Built before the fork: the child only executes.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> env;
    const char* childOptions = std::getenv("QUIRD_CHILD_ASAN_OPTIONS");
    for (char** e = environ; *e; ++e)
        if (!childOptions || std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env.emplace_back(*e);
    if (childOptions) env.push_back(std::string("ASAN_OPTIONS=") + childOptions);
    return env;
}
}  // namespace

int runQuirdAt(const fs::path& exe, const fs::path& dir, std::string* err, bool unprivileged) {
    const bool switched = unprivileged && geteuid() == 0;
    // The other user runs quird from a handle that is opened before the
    // switch, so it needs no way into the folders above the build; a build
    // that only its owner may execute is copied with mode 755 first.
    fs::path copyDir, program = exe;
    std::error_code ec;
    if (switched && fs::exists(exe, ec) &&
        (fs::status(exe, ec).permissions() & fs::perms::others_exec) == fs::perms::none) {
        copyDir = makeTempDir();
        program = copyDir / "quird";
        fs::copy_file(exe, program, ec);
        if (!ec) fs::permissions(program, kProgramMode, ec);
        if (ec) {
            const std::string reason = "cannot copy " + exe.string() + " for user 65534: " + ec.message();
            fs::remove_all(copyDir, ec);
            if (err) *err = reason;
            return kCannotRun;
        }
    }
    std::vector<std::string> env = childEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int report[2] = {-1, -1}, output[2] = {-1, -1};
    const pid_t pid = pipe2(report, O_CLOEXEC) == 0 && (!err || pipe2(output, O_CLOEXEC) == 0) ? fork() : -1;
    if (pid < 0) {
        const std::string reason = std::string("cannot start quird: ") + std::strerror(errno);
        for (const int fd : {report[0], report[1], output[0], output[1]})
            if (fd >= 0) close(fd);
        if (!copyDir.empty()) fs::remove_all(copyDir, ec);
        if (err) *err = reason;
        return kNotStarted;
    }
    if (pid == 0) {
        const auto fail = [&](StartStep step) {
            const StartFailure f{step, errno};
            if (write(report[1], &f, sizeof f) < 0) _exit(126);
            _exit(127);
        };
        if (chdir(dir.c_str()) != 0) fail(StartStep::Enter);
        // The engine writes nothing useful to the terminal; keep test output clean.
        if (!freopen("/dev/null", "w", stdout)) fail(StartStep::Output);
        if (err && dup2(output[1], 2) < 0) fail(StartStep::Output);
        const int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) fail(StartStep::Open);
        if (switched && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            fail(StartStep::SwitchUser);
        char* const argv[] = {const_cast<char*>("quird"), nullptr};
        fexecve(fd, argv, envp.data());
        fail(StartStep::Execute);
    }
    close(report[1]);
    if (err) {
        close(output[1]);
        err->clear();
        char buffer[4096];
        for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) err->append(buffer, static_cast<size_t>(n));
        close(output[0]);
    }
    StartFailure failure{};
    const bool failed = read(report[0], &failure, sizeof failure) == static_cast<ssize_t>(sizeof failure);
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!copyDir.empty()) fs::remove_all(copyDir, ec);
    if (failed) {
        const std::string reason = reasonOf(failure, exe, dir, switched);
        if (err) *err = reason;
        else std::fprintf(stderr, "%s\n", reason.c_str());
        // The other user's part, and only that, is beyond the tests' control.
        const bool theUsersPart = failure.step == StartStep::SwitchUser || (switched && failure.step == StartStep::Execute);
        return theUsersPart ? kCannotRun : kNotStarted;
    }
    if (!WIFEXITED(status)) return -1000 - (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return static_cast<signed char>(WEXITSTATUS(status));
}

int runQuird(const fs::path& dir, std::string* err, bool unprivileged) {
    return runQuirdAt(QUIRD_EXE, dir, err, unprivileged);
}

Case::Case() : dir_(makeTempDir()) { fs::permissions(dir_, kFolderMode); }

Case::~Case() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

Case& Case::file(const std::string& name, const std::string& text) {
    writeFile(dir_ / name, text);
    std::error_code ec;
    fs::permissions(dir_ / name, kFileMode, ec);
    return *this;
}

Case& Case::fixture(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(fs::path(QUIRD_SOURCE_DIR) / "tests" / folder)) {
        fs::copy_file(entry.path(), dir_ / entry.path().filename(), fs::copy_options::overwrite_existing);
        fs::permissions(dir_ / entry.path().filename(), kFileMode);
    }
    return *this;
}

int Case::run() { return runQuird(dir_); }

int Case::run(std::string& err, bool unprivileged) { return runQuird(dir_, &err, unprivileged); }

bool Case::exists(const std::string& name) const { return fs::exists(dir_ / name); }

std::string Case::read(const std::string& name) const { return readFile(dir_ / name); }

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace quird_test
