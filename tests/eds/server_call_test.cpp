// The time limit of calls into the server: work that ends in time gives its
// result; work that does not is left to end on its own thread, which then
// destroys what it returns; work that fails gives nothing at once.
#include "server_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/env_scope.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sets a flag when destroyed.
struct Marker {
    explicit Marker(std::shared_ptr<std::atomic<bool>> gone) : gone(std::move(gone)) {}
    Marker(Marker&&) = default;
    Marker& operator=(Marker&&) = default;
    ~Marker() {
        if (gone) *gone = true;
    }
    std::shared_ptr<std::atomic<bool>> gone;
};

TEST(ServerCall, WorkThatEndsInTimeGivesItsResult) {
    const auto start = Clock::now();
    const std::optional<int> result =
        edsprov::CallWithin<int>(10, [](GCancellable* c) { return c != nullptr ? 42 : 0; });
    EXPECT_EQ(result, 42);
    EXPECT_LT(SecondsSince(start), 5.0);
}

TEST(ServerCall, LateWorkIsCancelledAndItsResultDestroyedOnItsOwnThread) {
    auto gone = std::make_shared<std::atomic<bool>>(false);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    const auto start = Clock::now();
    const std::optional<Marker> result =
        edsprov::CallWithin<Marker>(1, [gone, cancelled](GCancellable* c) {
            // Waits for the cancellable, then a little longer, as the
            // client library does when a wait ignores it.
            while (!g_cancellable_is_cancelled(c)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            *cancelled = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return Marker(gone);
        });
    const double waited = SecondsSince(start);
    EXPECT_FALSE(result.has_value());
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 5.0);
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!*gone && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(*cancelled);
    EXPECT_TRUE(*gone) << "the late work's result was not destroyed";
}

TEST(ServerCall, WorkThatThrowsGivesNothingWithoutWaitingForTheLimit) {
    const auto start = Clock::now();
    const std::optional<int> result = edsprov::CallWithin<int>(
        30, [](GCancellable*) -> int { throw std::runtime_error("no server"); });
    EXPECT_FALSE(result.has_value());
    EXPECT_LT(SecondsSince(start), 5.0);
}

TEST(ServerCall, TheLimitIsThirtySecondsUnlessTheVariableNamesOneToThreeHundred) {
    const struct {
        const char* value;  // nullptr: unset
        int seconds;
    } cases[] = {{nullptr, 30}, {"", 30},   {"2", 2},   {"300", 300}, {"301", 30},
                 {"0", 30},     {"-5", 30}, {"5s", 30}, {"1e2", 30},  {"99999999999", 30}};
    for (const auto& c : cases) {
        ruxel::test::EnvScope env;
        if (c.value != nullptr) {
            env.Set("RUXELAB_EDS_TIMEOUT", std::string(c.value));
        } else {
            env.Unset("RUXELAB_EDS_TIMEOUT");
        }
        EXPECT_EQ(edsprov::ServerTimeoutSeconds(), c.seconds) << (c.value ? c.value : "(unset)");
    }
}

}  // namespace
