// A watchdog for tests whose failure would be a hang: the body runs on its
// own thread, and when it has not finished by the deadline the program ends
// at once with a message naming what hung, instead of waiting for CTest's
// timeout. A hung body cannot be joined, hence the hard exit.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace testsupport {

inline void finishesBeforeDeadline(const char* what, std::chrono::seconds deadline, const std::function<void()>& body)
{
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread runner([&] {
        body();
        finished.set_value();
    });
    if (done.wait_for(deadline) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: %s did not finish within %lld s: it deadlocked\n", what,
                     static_cast<long long>(deadline.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    runner.join();
}

} // namespace testsupport
