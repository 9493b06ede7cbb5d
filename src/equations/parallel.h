// Parallel regions of the solvers and generators.
//
// Nothing inside a region ends the process: a fault found there is recorded
// (regionFault, faultf in control/log.h), every thread leaves the region
// normally, and region() ends the run from the main thread after the region
// when a fault was recorded.
//
// GCC's OpenMP runtime is not instrumented for the thread sanitizer, which
// therefore cannot see the ordering that a region's start, its barriers and
// its end give. In a thread-sanitizer build these helpers state that ordering
// to the sanitizer; in every other build they are the plain OpenMP
// constructs.
#pragma once

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <type_traits>

#include "control/log.h"
#include "equations/state.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace par {

#if defined(__SANITIZE_THREAD__)
inline char syncTokens[3];  // fork, join, barrier
inline void release(int n) { __tsan_release(&syncTokens[n]); }
inline void acquire(int n) { __tsan_acquire(&syncTokens[n]); }
#else
inline void release(int) {}
inline void acquire(int) {}
#endif

namespace detail {
// The body of the region being opened is handed over through the globals
// regionBody and regionContext (equations/state.h) rather than through the
// region's shared variables, so that every datum that the threads read is
// written before the fork is marked.

inline void openRegion(int threads) {
#pragma omp parallel num_threads(threads)
    {
        acquire(0);
        ::regionBody(::regionContext);
        release(1);
    }
}
}  // namespace detail

// Runs body() on every thread of a team of `threads` threads. Opened from
// the main thread outside any region. When a thread recorded a fault, the
// run ends after the region, on the main thread, with its text and code
// (endRegionFault).
template <typename Body>
void region(int threads, Body&& body) {
    using B = std::remove_reference_t<Body>;
    ::regionBody = [](void* context) { (*static_cast<B*>(context))(); };
    ::regionContext = const_cast<void*>(static_cast<const void*>(&body));
    release(0);
    detail::openRegion(threads);
    acquire(1);
    endRegionFault();
}

// A barrier of all threads of the enclosing region.
inline void barrier() {
    release(2);
#pragma omp barrier
    acquire(2);
}

// The progress of one thread of a pipeline: the count of the steps it has
// finished, published after each step (release) and read by the thread
// that waits for it (acquire), so that everything the step wrote is seen by
// the reader. On a cache line of its own; an int, which the kernel's futex
// waits on directly.
struct alignas(64) Progress {
    std::atomic<int> done{0};
    void publish(int n) {
        done.store(n, std::memory_order_release);
        done.notify_all();
    }
};

// Waits until `p` has finished at least `steps` steps: a short spin, then
// asleep until the count moves (a team may share the cores with other work,
// and a waiting thread then leaves the core to the thread it waits for).
inline void waitFor(const Progress& p, int steps) {
    for (int spin = 0; spin < 4000; ++spin) {
        if (p.done.load(std::memory_order_acquire) >= steps) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    for (int seen = p.done.load(std::memory_order_acquire); seen < steps;
         seen = p.done.load(std::memory_order_acquire))
        p.done.wait(seen, std::memory_order_acquire);
}

// body(i) for every interior i-plane 2..xnumber: on this thread when `team`
// is 0, else the planes dealt in contiguous chunks to a team of `team`
// threads (a region of its own). For loops whose planes are independent:
// every cell gets the same arithmetic whatever the team.
template <typename Body>
void forPlanes(int team, Body&& body) {
    const int n = xnumber - 1;
    if (team <= 0) {
        for (int p = 0; p < n; ++p) body(2 + p);
        return;
    }
    region(team, [&] {
        const int T = omp_get_num_threads(), t = omp_get_thread_num();
        const int per = (n + T - 1) / T, first = std::min(t * per, n), last = std::min(first + per, n);
        for (int p = first; p < last; ++p) body(2 + p);
    });
}

// The rows first..last of thread t of `active` threads in a pipeline: a
// contiguous share of the rows 2..ynumber (the first (ynumber-1) % active
// shares one row longer).
inline void pipelineRows(int t, int active, int& first, int& last) {
    const int n = ynumber - 1, base = n / active, extra = n % active;
    first = 2 + t * base + std::min(t, extra);
    last = first + base + (t < extra ? 1 : 0) - 1;
}

// A pipeline of `team` threads (a region of its own) over the i-planes
// 2..xnumber, the rows 2..ynumber of every plane dealt to the threads in
// contiguous shares (min(team, ynumber-1) threads have rows). The halves
// 0..halves-1 run in turn: an even half walks the planes ascending, a thread
// starting on a plane once the thread of the rows below it has finished
// that plane; an odd half walks them descending, a thread waiting for the
// thread of the rows above. body(i, j0, j1, forward) updates the rows
// j0..j1 of plane i in the half's order (ascending when forward). A cell
// whose update reads the cells of its own column, of its own rows in the
// planes before and after it and of the rows next to its share in its own
// plane (any number of rows away) then reads what the serial walk (planes,
// then rows, in the half's order) gives it: the new values of the planes
// and rows before it, the values of the half before of those after it. The
// result is that of the serial walk to the bit, for every team.
//
// A thread publishes its count after every `block` planes (and at the end
// of a half): fewer hand-overs for a pipeline that fills over (threads - 1)
// blocks, which block = planes / (20 (threads - 1)) (at least 1) keeps to
// about a twentieth of a half. The block changes when a thread may start,
// never what a cell reads.
template <typename Body>
void pipeline(int team, int halves, Body&& body) {
    const int planes = xnumber - 1;
    if (team < 1 || ynumber < 2 || planes < 1) return;
    std::vector<Progress> progress(static_cast<std::size_t>(team));
    region(team, [&] {
        // The team as it came: threads that the runtime did not start have
        // no rows.
        const int active = std::min(omp_get_num_threads(), ynumber - 1);
        const int block = std::max(1, planes / (20 * std::max(1, active - 1)));
        const int t = omp_get_thread_num();
        if (t >= active) return;
        int j0, j1;
        pipelineRows(t, active, j0, j1);
        int done = 0;
        for (int h = 0; h < halves; ++h) {
            const bool forward = h % 2 == 0;
            const int before = forward ? t - 1 : t + 1;  // the thread this one follows
            const bool follows = before >= 0 && before < active;
            int seen = 0;  // the count of `before` last read
            for (int n = 0; n < planes; ++n) {
                const int need = h * planes + n + 1;
                if (follows && seen < need) {
                    waitFor(progress[before], need);
                    seen = progress[before].done.load(std::memory_order_acquire);
                }
                body(forward ? 2 + n : xnumber - n, j0, j1, forward);
                ++done;
                if ((n + 1) % block == 0 || n == planes - 1) progress[t].publish(done);
            }
        }
    });
}

// Whether a fault of the region is recorded, the same answer on every
// thread, so that the team leaves together and no thread waits at a barrier
// that the others skip. Called by every thread of the team: the first
// barrier lets every thread finish the checks before it, the second keeps
// any thread from recording a later fault before all have read. Outside a
// region it is one read.
inline bool faulted() {
    barrier();
    const bool seen = regionFaulted();
    barrier();
    return seen;
}

}  // namespace par
