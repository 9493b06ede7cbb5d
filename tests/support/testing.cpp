#include "support/testing.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "control/state.h"
#include "run/reset.h"

namespace quird_test {

namespace fs = std::filesystem;

namespace {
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

int runQuird(const fs::path& dir, std::string* err, bool unprivileged) {
    int pipeFds[2] = {-1, -1};
    if (err && pipe(pipeFds) != 0) return kCannotRun;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        // The engine writes nothing useful to the terminal; keep test output clean.
        if (!freopen("/dev/null", "w", stdout)) _exit(121);
        if (err) {
            close(pipeFds[0]);
            if (dup2(pipeFds[1], 2) < 0) _exit(121);
        }
        if (unprivileged && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(122);
        execl(QUIRD_EXE, "quird", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (err) {
        close(pipeFds[1]);
        err->clear();
        char buffer[4096];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) err->append(buffer, static_cast<size_t>(n));
        close(pipeFds[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return -1000 - (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == 122 && unprivileged) return kCannotRun;
    return static_cast<signed char>(WEXITSTATUS(status));
}

Case::Case() : dir_(makeTempDir()) {}

Case::~Case() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

Case& Case::file(const std::string& name, const std::string& text) {
    writeFile(dir_ / name, text);
    return *this;
}

Case& Case::fixture(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(fs::path(QUIRD_SOURCE_DIR) / "tests" / folder))
        fs::copy_file(entry.path(), dir_ / entry.path().filename(), fs::copy_options::overwrite_existing);
    return *this;
}

int Case::run() { return runQuird(dir_); }

int Case::run(std::string& err, bool unprivileged) { return runQuird(dir_, &err, unprivileged); }

bool Case::exists(const std::string& name) const { return fs::exists(dir_ / name); }

std::string Case::read(const std::string& name) const { return readFile(dir_ / name); }

}  // namespace quird_test
