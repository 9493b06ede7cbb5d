// Hand-over between the threads of one parallel region, for the sweeps that
// keep the serial order on a team: the cells are cut into ordered shares
// (one per thread), and a share's step may start only when the share before
// it in the sweep order has finished the same step. Each thread counts the
// steps it has finished in a slot of its own; the thread after it waits for
// that count. No barrier: a thread waits for its one predecessor only.
//
// The count is stored with (at least) release and read with acquire, so the
// waiting thread sees every value its predecessor wrote before it finished
// the step, and the predecessor has read every value of the waiting thread's
// share that it needed before the waiting thread writes it. The thread
// sanitizer follows these atomics.
#pragma once

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <thread>

#include "equations/parallel.h"

namespace par {

// The contiguous share t of T of the indices lo..hi (empty when first > last):
// the first hi-lo+1 mod T shares one longer.
inline void share(int lo, int hi, int t, int T, int& first, int& last) {
    const int n = hi - lo + 1, base = n / T, extra = n % T;
    first = lo + t * base + std::min(t, extra);
    last = first + base + (t < extra ? 1 : 0) - 1;
}

// How an ordered sweep over `planes` planes of `rows` rows (`cellsPerRow`
// cells each) is cut for a team of at most `threads` threads: `bands` shares
// of the rows (1: the calling thread alone, no region), `planesPerStep`
// planes per hand-over. The result does not depend on the cut, so the cut is
// free to follow the work: the one of least modelled time, in cell updates,
// of a half-sweep, (steps + bands - 1) x (the cells of a band's step + the
// cost of a hand-over), plus the cost of a region when there is one. A
// hand-over (one count passed from core to core, and the rows next to a band
// with it) takes some 0.2 us, the time of 25 to 60 point updates; a cost of
// 64 gave shorter sweeps on 4 to 8 threads than 32, 256 or 1024.
struct Cut {
    int bands = 1, planesPerStep = 1;
};
inline Cut orderedCut(int planes, int rows, int cellsPerRow, int threads) {
    constexpr double kHandover = 64.0, kRegion = 4096.0;
    Cut best;
    double bestTime = double(planes) * rows * cellsPerRow;
    for (int bands = 2; bands <= std::min(threads, rows); ++bands) {
        const double band = double((rows + bands - 1) / bands) * cellsPerRow;
        for (int B = 1; B <= planes; ++B) {
            const int steps = (planes + B - 1) / B;
            if (B > 1 && (planes + B - 2) / (B - 1) == steps) continue;  // the same steps, longer
            const double time = (steps + bands - 1) * (B * band + kHandover) + kRegion;
            if (time < bestTime) best = {bands, B}, bestTime = time;
        }
    }
    return best;
}

class Handover {
public:
    // Counts of `threads` threads, all 0. Made on the main thread before the
    // region opens.
    explicit Handover(int threads) : slots_(new Slot[static_cast<std::size_t>(std::max(threads, 1))]) {}

    // Thread t has finished its steps up to `step`. The store is sequentially
    // consistent, so that it is seen before the notification looks for
    // sleeping threads (a release store could still wait in the store buffer
    // while a thread goes to sleep on the old count).
    void finished(int t, int step) {
        std::atomic<int>& c = slots_[t].count;
        c.store(step, std::memory_order_seq_cst);
        c.notify_all();
    }

    // Returns once thread t has finished `step`: spinning first, for a few
    // hundred microseconds (the predecessor is usually a step ahead; a step
    // is some thousand cell updates), giving the processor up now and then
    // to a thread that waits for it, then asleep until notified.
    void waitFor(int t, int step) const {
        const std::atomic<int>& c = slots_[t].count;
        int seen = c.load(std::memory_order_acquire);
        for (int spin = 1; seen < step && spin <= kSpins; ++spin) {
            pause();
            if (spin % kSpinsPerYield == 0) std::this_thread::yield();
            seen = c.load(std::memory_order_acquire);
        }
        while (seen < step) {
            c.wait(seen, std::memory_order_acquire);
            seen = c.load(std::memory_order_acquire);
        }
    }

    // The steps one region can count.
    static constexpr int kMaxSteps = INT_MAX / 2;

private:
    static constexpr int kSpins = 1 << 15, kSpinsPerYield = 1 << 8;
    struct alignas(64) Slot {
        std::atomic<int> count{0};
    };
    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    std::unique_ptr<Slot[]> slots_;
};

// The ordered walk: `halves` halves over the i-planes 2..lastPlane, each
// plane's rows 2..lastRow (`cellsPerRow` cell updates each); an even half
// walks the planes ascending, an odd half descending. body(i, j1, j2,
// forward) updates the rows j1..j2 of plane i in the half's order (ascending
// when forward). On a team of up to `threads` threads (0: this thread) the
// rows are cut into bands (orderedCut) and the planes into steps; a band
// starts a step once the band before it in the half's order (the band below
// going forward, the band above going backward) has finished that step. A
// cell that reads the cells of its own column, of its own rows in the
// planes before and after it and of the rows next to its band in its own
// plane (any number of rows away) thus reads what the serial walk (planes,
// then rows, in the half's order) gives it: the new values of the planes and
// rows before it, the values of the half before of those after it. The
// result is that of the serial walk to the bit, for every team. The last
// band to finish a half is the first of the next, so the halves of a call
// run in one region without a barrier. A walk too small to share runs on
// the calling thread.
template <typename Body>
void orderedWalk(int threads, int lastPlane, int lastRow, int cellsPerRow, int halves, Body&& body) {
    const int planes = lastPlane - 1;
    if (planes < 1 || lastRow < 2 || halves < 1) return;
    const Cut cut = orderedCut(planes, lastRow - 1, cellsPerRow, threads);
    if (cut.bands == 1) {
        for (int h = 0; h < halves; ++h) {
            const bool forward = h % 2 == 0;
            for (int n = 0; n < planes; ++n) body(forward ? 2 + n : lastPlane - n, 2, lastRow, forward);
        }
        return;
    }
    const int B = cut.planesPerStep, steps = (planes + B - 1) / B;
    // Steps counted per region: the halves of a call in as few regions as
    // the count allows, each region starting with a forward half.
    const int perRegion = std::max(2, Handover::kMaxSteps / steps / 2 * 2);
    for (int done = 0; done < halves; done += perRegion) {
        const int run = std::min(perRegion, halves - done);
        Handover progress(cut.bands);
        region(threads, [&] {
            const int bands = std::min(omp_get_num_threads(), cut.bands), t = omp_get_thread_num();
            if (t >= bands) return;
            int j1, j2;
            share(2, lastRow, t, bands, j1, j2);
            int step = 0;
            for (int h = 0; h < run; ++h) {
                const bool forward = h % 2 == 0;
                const int before = forward ? t - 1 : t + 1;  // the band this one follows
                for (int s = 0; s < steps; ++s) {
                    ++step;
                    if (before >= 0 && before < bands) progress.waitFor(before, step);
                    if (forward)
                        for (int i = 2 + s * B; i <= std::min(lastPlane, 1 + (s + 1) * B); ++i) body(i, j1, j2, true);
                    else
                        for (int i = lastPlane - s * B; i >= std::max(2, lastPlane + 1 - (s + 1) * B); --i)
                            body(i, j1, j2, false);
                    progress.finished(t, step);
                }
            }
        });
    }
}

}  // namespace par
