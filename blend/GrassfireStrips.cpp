// Each pass of the grassfire is, row by row, a running minimum along the row:
// v[x] = covered ? min(v[x - 1] + 1, local[x]) : 0, where local comes from
// the row before (and, backwards, from the forward value) and the first pixel
// is offered a carry from the rectangle's edge or, in a closed panorama, from
// the row's far end. With whole numbers that is exact min-plus arithmetic, so
// a row can be cut into strips: each strip runs its part with no carry,
// publishes what it does to a carry passing through (min(a, in + b)), and
// lowers its first pixels once the true carry is known from the strips
// before it. A strip needs only its own columns of the row before, so the
// strips run down the rows together, each a little behind its neighbour; in a
// closed panorama a row's carry also depends on the row's far end, so there
// the strips stay within about a row of each other.
#include "blend/GrassfireStrips.h"

#include "blend/StreamRow.h"
#include "core/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kvl::ZTRenderer {

namespace {

constexpr float kNoCarry = std::numeric_limits<float>::infinity();
// Rows of a pass between two calls of the keep-alive.
constexpr int kBandRows = 256;
// Polls of a waiting strip before it starts yielding its core: the pool may
// have more workers than the machine lets us run at once.
constexpr int kSpinsBeforeYield = 200;
// Strips of one image: both images' strips run at once and a loop has at
// most 32 workers.
constexpr int kMaxStrips = 16;
// Whole numbers below this are exact in a float; above it, adding a strip's
// width at once could round differently from adding 1 pixel by pixel.
constexpr double kExactInFloat = 16777216.0;

inline float cand(float v) { return v > 0.f ? v + 1.f : 1.f; }

// What one strip's row does to the carry offered to its first pixel: the
// carry out is min(a, in + b); b is the strip's width when it is covered
// throughout, infinite when an uncovered pixel starts the carry over.
struct Transfer {
    float a = kNoCarry;
    float b = kNoCarry;
};

// Thrown inside a strip that waits for a neighbour when another strip failed.
struct Abandoned {};

// A strip's count of published rows, alone on its cache line: the other
// strips poll it while its owner writes it.
struct alignas(64) Published {
    std::atomic<int> rows{0};
};

struct StripImage {
    StreamImage* depth = nullptr;
    // Per pass (0 forward, 1 backward), by row in pass order: the transfers
    // by position along the carry, the raw value of the row's far pixel
    // (published with the last position's transfer), and per position the
    // rows published so far.
    std::vector<Transfer> transfers[2];
    std::vector<float> farPixel[2];
    std::unique_ptr<Published[]> published[2];
};

class StripRun {
public:
    StripRun(const GrassfireJob& job, int strips)
        : rect(job.rect), wrap(job.wrap360), n(strips), rows(job.rect.bottom - job.rect.top),
          far(float(std::max(job.rect.right - job.rect.left, job.rect.bottom - job.rect.top)))
    {
        const int64_t w = rect.right - rect.left;
        for (int s = 0; s <= n; ++s)
            edges.push_back(rect.left + int(w * s / n));
        images[0].depth = job.resultDepth;
        images[1].depth = job.imageDepth;
        for (StripImage& im : images)
            for (int pass = 0; pass < 2; ++pass) {
                im.transfers[pass].resize(size_t(rows) * size_t(n));
                im.farPixel[pass].resize(size_t(rows));
                im.published[pass].reset(new Published[size_t(n)]);
            }
    }

    // Rows [first, last) of a pass (in pass order) of both images, one worker
    // per strip, or every strip in turn on this thread when the workers are
    // not all free.
    void band(int pass, int first, int last, bool inTurn, SeamProgress keepAlive)
    {
        if (inTurn) {
            if (keepAlive)
                keepAlive(-1, -1);
            bandInTurn(pass, first, last);
            return;
        }
        const std::thread::id caller = std::this_thread::get_id();
        ComputeParallel::forInterleaved(
            0, 2 * n, 2 * n,
            [&](int item, void*) {
                // A loop that found the pool taken runs every item here, one
                // after the other: strips waiting for each other would hang.
                if (std::this_thread::get_id() == caller) {
                    if (item == 0)
                        bandInTurn(pass, first, last);
                    return;
                }
                try {
                    strip(pass, images[item / n], item % n, first, last);
                } catch (const Abandoned&) {
                } catch (...) {
                    std::lock_guard<std::mutex> lock(failureMutex);
                    if (!failure)
                        failure = std::current_exception();
                    failed.store(true);
                }
            },
            nullptr,
            [keepAlive](int, int) {
                if (keepAlive)
                    keepAlive(-1, -1);
            },
            1);
        if (failure)
            std::rethrow_exception(failure);
    }

    int rowCount() const { return rows; }

private:
    const _trect rect;
    const bool wrap;
    const int n;
    const int rows;
    const float far;
    std::vector<int> edges; // strip s holds columns [edges[s], edges[s + 1])
    StripImage images[2];
    std::atomic<bool> failed{false};
    std::mutex failureMutex;
    std::exception_ptr failure;

    // The forward carry runs left to right, the backward one right to left.
    int position(int pass, int s) const { return pass == 0 ? s : n - 1 - s; }
    int rowAt(int pass, int i) const { return pass == 0 ? rect.top + i : rect.bottom - 1 - i; }

    void strip(int pass, StripImage& im, int s, int first, int last)
    {
        StreamRow near;
        if (first > 0)
            near = StreamRow(im.depth, rowAt(pass, first - 1), true);
        for (int i = first; i < last; ++i) {
            StreamRow cur(im.depth, rowAt(pass, i), false);
            float* row = cur.as<float>();
            scan(pass, im, s, i, row, near.as<float>());
            lower(pass, s, row, carryInto(pass, im, position(pass, s), i));
            near = std::move(cur);
        }
    }

    void bandInTurn(int pass, int first, int last)
    {
        for (int i = first; i < last; ++i)
            for (StripImage& im : images) {
                StreamRow near;
                if (i > 0)
                    near = StreamRow(im.depth, rowAt(pass, i - 1), true);
                StreamRow cur(im.depth, rowAt(pass, i), false);
                float* row = cur.as<float>();
                for (int s = 0; s < n; ++s)
                    scan(pass, im, s, i, row, near.as<float>());
                for (int s = 0; s < n; ++s)
                    lower(pass, s, row, carryInto(pass, im, position(pass, s), i));
            }
    }

    // The strip's part of row i with no carry coming in; publishes its
    // transfer. near is the row before in pass order (null on the first).
    void scan(int pass, StripImage& im, int s, int i, float* row, const float* near)
    {
        const int pos = position(pass, s);
        float carry = kNoCarry;
        bool covered = true;
        if (pass == 0) {
            if (pos == n - 1)
                im.farPixel[0][size_t(i)] = row[rect.right - 1];
            for (int x = edges[size_t(s)]; x < edges[size_t(s) + 1]; ++x) {
                if (!(row[x] > 0.f)) {
                    carry = 1.f;
                    covered = false;
                    continue;
                }
                const float v = std::min(carry, near ? cand(near[x]) : far);
                row[x] = v;
                carry = v + 1.f;
            }
        } else {
            if (pos == n - 1)
                im.farPixel[1][size_t(i)] = row[rect.left];
            for (int x = edges[size_t(s) + 1] - 1; x >= edges[size_t(s)]; --x) {
                if (!(row[x] > 0.f)) {
                    carry = 1.f;
                    covered = false;
                    continue;
                }
                const float v = std::min(row[x], std::min(carry, near ? cand(near[x]) : far));
                row[x] = v;
                carry = v + 1.f;
            }
        }
        const float width = float(edges[size_t(s) + 1] - edges[size_t(s)]);
        im.transfers[pass][size_t(i) * size_t(n) + size_t(pos)] = {carry, covered ? width : kNoCarry};
        im.published[pass][pos].rows.store(i + 1, std::memory_order_release);
    }

    // Lowers the strip's first pixels (in pass order) to the carry coming in;
    // where the carry no longer lowers a pixel it lowers none after it.
    void lower(int pass, int s, float* row, float carry) const
    {
        if (pass == 0) {
            for (int x = edges[size_t(s)]; x < edges[size_t(s) + 1] && row[x] > 0.f && carry < row[x]; ++x) {
                row[x] = carry;
                carry += 1.f;
            }
        } else {
            for (int x = edges[size_t(s) + 1] - 1; x >= edges[size_t(s)] && row[x] > 0.f && carry < row[x]; --x) {
                row[x] = carry;
                carry += 1.f;
            }
        }
    }

    const Transfer& transfer(int pass, StripImage& im, int pos, int i) const
    {
        const std::atomic<int>& done = im.published[pass][pos].rows;
        for (int spins = 0; done.load(std::memory_order_acquire) <= i; ++spins) {
            if (failed.load(std::memory_order_relaxed))
                throw Abandoned{};
            if (spins >= kSpinsBeforeYield)
                std::this_thread::yield();
        }
        return im.transfers[pass][size_t(i) * size_t(n) + size_t(pos)];
    }

    // The carry out of positions [0, end) of row i, given the carry into
    // position 0 (computed only when it matters): after the last strip
    // with an uncovered pixel, only the strips behind it count.
    template <class Start>
    float carryThrough(int pass, StripImage& im, int end, int i, const Start& start) const
    {
        int k = end - 1;
        while (k >= 0 && transfer(pass, im, k, i).b != kNoCarry)
            --k;
        float carry = k >= 0 ? transfer(pass, im, k, i).a : start();
        for (int j = k + 1; j < end; ++j) {
            const Transfer& t = transfer(pass, im, j, i);
            carry = std::min(t.a, carry + t.b);
        }
        return carry;
    }

    float carryInto(int pass, StripImage& im, int pos, int i) const
    {
        return carryThrough(pass, im, pos, i, [&] { return rowStart(pass, im, i); });
    }

    // The carry offered to the first pixel of row i in pass order. Without
    // wrap the edge counts as far away. With wrap the row was swept twice:
    // the first sweep started from the far pixel's raw value, the second
    // from the far pixel as the first sweep left it. Forward the second sweep
    // overwrites; backward it only lowers, but there the far pixel (the
    // row's first) can only have come down in the first sweep, so the second
    // start is the lower one anyway.
    float rowStart(int pass, StripImage& im, int i) const
    {
        if (!wrap)
            return far;
        transfer(pass, im, n - 1, i);
        const float raw = im.farPixel[pass][size_t(i)];
        const float first = pass == 0 ? cand(raw) : raw + 1.f;
        if (!(raw > 0.f))
            return first;
        return carryThrough(pass, im, n, i, [first] { return first; });
    }
};

} // namespace

int grassfireStripCount(int columns)
{
    const int workers = ThreadPool::pool.threadCount();
    return std::max(1, std::min({workers / 2, columns / kMinGrassfireStripColumns, kMaxStrips}));
}

void grassfireInStrips(const GrassfireJob& job, int strips, SeamProgress keepAlive)
{
    const _trect r = job.rect;
    const int columns = r.right - r.left;
    const int rows = r.bottom - r.top;
    if (columns <= 0 || rows <= 0)
        return;
    strips = std::clamp(strips, 1, std::min(columns, kMaxStrips));
    const double largest = double(std::max(columns, rows)) + 2.0 * (double(columns) + double(rows)) + 2.0;
    if (largest >= kExactInFloat) {
        GrassfireJob copy = job;
        ComputeParallel::forInterleaved(
            0, 2, 0, grassfireDistanceFunc, &copy,
            [keepAlive](int, int) {
                if (keepAlive)
                    keepAlive(-1, -1);
            },
            1);
        return;
    }
    StripRun run(job, strips);
    // Every strip needs a worker of its own at the same time.
    const bool inTurn = 2 * strips > ThreadPool::pool.threadCount();
    for (int pass = 0; pass < 2; ++pass)
        for (int first = 0; first < run.rowCount(); first += kBandRows)
            run.band(pass, first, std::min(run.rowCount(), first + kBandRows), inTurn, keepAlive);
}

} // namespace kvl::ZTRenderer
