// The morphology benchmark: the sediment solvers and a transient morphology
// step on the flume of 160 x 32 x 11 cells (56 k), on 1 and more threads.
//
//   morphology_bench              both tables (the step table: about 3 min on 1 thread)
//   morphology_bench --solvers    the solver table alone
//   morphology_bench --smoke      both tables on a small flume, in seconds
//   options: --threads 1,8  --steps 20  --repeat 4 (calls per timed batch)
//
// The solver table: one call of the point solver of a size class (the plane
// correction and a sweep pair, as the transient driver calls it
// `iter_morph` times per class and step), of the plane correction alone and
// of a sweep pair alone (the bed-inclusive solver without its correction),
// on a random diagonally dominant sediment equation of the flume's grid, ms
// per call (the best of 25 batches).
//
// The step table: the flume (200 m x 20 m, bed falling 0.001 per metre,
// 20 m3/s, two size classes of 1 and 0.2 mm fed 20 and 50 kg/s), run string
// `WISM` with `F 37` 1 and `F 33` 10, K 1 steps; the engine runs in a child
// process per run (the library's quirdMain in a fresh folder). The seconds of
// the morphology letter S are the difference of the runs `WISM` and `WIM`
// (the same flow and set-up); per step they are divided by the steps. The
// load average before the runs is printed beside the figures: on a shared
// machine they are upper bounds.
#include <omp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "control/engine.h"
#include "control/state.h"
#include "equations/state.h"
#include "grid/state.h"
#include "run/driver.h"
#include "run/reset.h"
#include "sediment/sediment.h"
#include "sediment/state.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    std::vector<int> threads{1, 8};
    int steps = 20;
    int repeat = 4;
    bool solversOnly = false;
    bool smoke = false;
};

// The flume: cells along i, j, k.
struct Flume {
    int cx = 160, cy = 32, cz = 11;
    double length = 200.0, width = 20.0;
};

double now() { return omp_get_wtime(); }

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// ---------------------------------------------------------------------------
// The solver table.
// ---------------------------------------------------------------------------
void prepareEquation(const Flume& g) {
    resetEngine();
    const auto dir = fs::temp_directory_path() / "quird-morphology-bench";
    fs::create_directories(dir);
    fs::current_path(dir);
    xnumber = g.cx + 1;
    ynumber = g.cy + 1;
    znumber = g.cz + 1;
    lnumber = 2;
    sialloc();
    NoLoops = 1;  // the bed-inclusive solver: one sweep pair, no correction
    FlagBlockSed = 0;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coef(0.1, 1.0), value(0.0, 1.0);
    for (std::int64_t n = 0; n < conc.size(); ++n) conc.data()[n] = value(rng);
    for (std::int64_t n = 0; n < OBlok.size(); ++n) OBlok.data()[n] = 1;
    for (std::int64_t n = 0; n < kblok.size(); ++n) kblok.data()[n] = 1.0;
    for (FieldArray<double, 3>* a : {&ae, &aw, &an, &as, &source})
        for (std::int64_t n = 0; n < a->size(); ++n) a->data()[n] = coef(rng);
    for (FieldArray<double, 4>* a : {&at, &ab})
        for (std::int64_t n = 0; n < a->size(); ++n) a->data()[n] = coef(rng);
    const std::int64_t cells = ae.size();
    for (int l = 1; l <= lnumber; ++l)
        for (std::int64_t n = 0; n < cells; ++n)
            ap.data()[ap.offset(l) + n] = ae.data()[n] + aw.data()[n] + an.data()[n] + as.data()[n] +
                                          at.data()[at.offset(l) + n] + ab.data()[ab.offset(l) + n] + 0.05;
}

// The best of 25 batches of `repeat` calls (on a shared machine the other
// work slows some batches), ms per call.
double msPerCall(void (*routine)(int), int repeat) {
    routine(1);  // the threads started, the caches warm
    double best = 1e300;
    for (int batch = 0; batch < 25; ++batch) {
        const double t0 = now();
        for (int n = 0; n < repeat; ++n) routine(1 + n % 2);
        best = std::min(best, 1000.0 * (now() - t0) / repeat);
    }
    return best;
}

void solverTable(const Options& o, const Flume& g) {
    prepareEquation(g);
    std::printf("\n## Sediment solvers, %d x %d x %d cells, load average %s\n\n", g.cx, g.cy, g.cz,
                loadAverage().c_str());
    std::printf("| threads | point solver (ms per call) | plane correction | sweep pair |\n|---:|---:|---:|---:|\n");
    std::vector<int> teams{0};
    teams.insert(teams.end(), o.threads.begin(), o.threads.end());
    for (int team : teams) {
        NoProcessesSolver = team;
        omp_set_num_threads(std::max(team, 1));
        const double point = msPerCall(sole_gauseid, o.repeat);
        const double correction = msPerCall(blockSedim, o.repeat);
        const double sweeps = msPerCall(sole2_gauseid, o.repeat);
        std::printf("| %d%s | %.3f | %.3f | %.3f |\n", team, team == 0 ? " (serial)" : "", point, correction, sweeps);
        std::fflush(stdout);
    }
}

// ---------------------------------------------------------------------------
// The step table.
// ---------------------------------------------------------------------------
void writeCase(const Flume& g, const fs::path& dir, const std::string& letters, int threads, int steps) {
    std::ofstream k(dir / "koordina");
    char line[160];
    for (int i = 1; i <= g.cx + 1; ++i)
        for (int j = 1; j <= g.cy + 1; ++j) {
            const double x = g.length * (i - 1) / g.cx, y = g.width * (j - 1) / g.cy;
            std::snprintf(line, sizeof line, "%d %d %.6f %.6f %.6f\n", i, j, x, y, 0.001 * (g.length - x));
            k << line;
        }
    std::ostringstream c;
    c << "T morphology benchmark flume\n"
      << "F 2 " << letters << "\nF 33 10\nF 37 1\nF 41 0.3\nF 206 " << threads << "\n"
      << "G 1 " << g.cx + 1 << " " << g.cy + 1 << " " << g.cz + 1 << " 2\n"
      << "G 3 0.0";
    for (int k2 = 1; k2 <= g.cz; ++k2) c << " " << 100.0 * k2 / g.cz;
    c << "\nG 6 " << g.cx + 1 << " 3 " << g.cz + 1 << " 1.0 1.0\n"
      << "G 7 0 1 2 " << g.cy + 1 << " 2 " << g.cz + 1 << " 0 0 20.0 1.0 0.0 0.0\n"
      << "G 7 1 -1 2 " << g.cy + 1 << " 2 " << g.cz + 1 << " 0 0 20.0 1.0 0.0 0.0\n"
      << "W 1 40.0 20.0 1.0\nW 2 3 1 " << g.cx / 2 + 1 << " " << g.cx + 1 << "\n"
      << "K 1 " << steps << " 1000\nK 2 0 1\n"
      << "S 1 0.001 0.1\nS 2 0.0002 0.02\nN 0 1 0.3\nN 0 2 0.7\nB 0 0 0 0 0\nI 1 20.0\nI 2 50.0\n";
    std::ofstream(dir / "control") << c.str();
}

// Seconds of one run in a child process; a failed run ends the benchmark.
double runCase(const Flume& g, const std::string& letters, int threads, int steps) {
    char pattern[] = "/tmp/quird-morphology-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    const fs::path dir = pattern;
    writeCase(g, dir, letters, threads, steps);
    std::fflush(nullptr);
    const double t0 = now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(121);
        resetEngine();
        std::exit(quirdMain());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = now() - t0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the run %s on %d threads in %s ended with status %d\n", letters.c_str(), threads,
                     dir.c_str(), status);
        std::exit(1);
    }
    fs::remove_all(dir);
    return seconds;
}

void stepTable(const Options& o, const Flume& g) {
    std::printf("\n## Transient morphology step, %d x %d x %d cells, F 37 1, F 33 10, %d steps, load average %s\n\n",
                g.cx, g.cy, g.cz, o.steps, loadAverage().c_str());
    std::printf("| threads | WISM (s) | WIM (s) | S per step (s) | speed-up |\n|---:|---:|---:|---:|---:|\n");
    double first = 0.0;
    for (int team : o.threads) {
        const double all = runCase(g, "WISM", team, o.steps);
        const double without = runCase(g, "WIM", team, o.steps);
        const double perStep = (all - without) / o.steps;
        if (first == 0.0) first = perStep;
        std::printf("| %d | %.2f | %.2f | %.3f | %.2f |\n", team, all, without, perStep, first / perStep);
        std::fflush(stdout);
    }
    std::printf("\nload average after: %s\n", loadAverage().c_str());
}

std::vector<int> listOf(const char* text) {
    std::vector<int> v;
    std::stringstream s(text);
    for (std::string item; std::getline(s, item, ',');) v.push_back(std::atoi(item.c_str()));
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int n = 1; n < argc; ++n) {
        const std::string a = argv[n];
        const bool more = n + 1 < argc;
        if (a == "--threads" && more)
            o.threads = listOf(argv[++n]);
        else if (a == "--steps" && more)
            o.steps = std::atoi(argv[++n]);
        else if (a == "--repeat" && more)
            o.repeat = std::atoi(argv[++n]);
        else if (a == "--solvers")
            o.solversOnly = true;
        else if (a == "--smoke")
            o.smoke = true;
        else {
            std::fprintf(stderr, "usage: morphology_bench [--threads 1,8] [--steps N] [--repeat N] [--solvers] [--smoke]\n");
            return 2;
        }
    }
    Flume g;
    if (o.smoke) {
        g = Flume{20, 8, 5, 25.0, 5.0};
        o.steps = std::min(o.steps, 2);
        o.repeat = std::min(o.repeat, 3);
    }
    std::printf("# morphology_bench: %d processors\n", omp_get_num_procs());
    std::fflush(stdout);
    // The solver table in a child process: the OpenMP runtime does not
    // survive a fork, and the step table forks a child per run.
    const pid_t pid = fork();
    if (pid == 0) {
        solverTable(o, g);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!o.solversOnly) stepTable(o, g);
    return 0;
}
