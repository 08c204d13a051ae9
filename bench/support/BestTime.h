// The timing rule every benchmark driver uses: the best of a few rounds, so
// that a busy machine distorts the figures as little as possible.
#pragma once

#include <chrono>
#include <functional>

namespace benchsupport {

// setup runs untimed before each round.
inline double bestSeconds(const std::function<void()>& setup, const std::function<void()>& work,
                          int rounds = 3)
{
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        if (setup) setup();
        auto t0 = std::chrono::steady_clock::now();
        work();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best) best = s;
    }
    return best;
}

inline double bestSeconds(const std::function<void()>& work, int rounds = 3)
{
    return bestSeconds(nullptr, work, rounds);
}

} // namespace benchsupport
