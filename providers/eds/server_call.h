// Runs one piece of work that talks to the session bus on a thread of its
// own and waits for it no longer than a time limit. The client library has
// waits that no cancellable reaches (the source registry connects to the bus
// inside its constructor), so the caller cannot rely on cancelling alone:
// when the limit passes, the work's cancellable is cancelled and the work is
// left to end on its own thread; whatever it returns then is destroyed
// there. The work must therefore own every object it uses (take its own
// references), never borrow the caller's.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace edsprov {

// The time limit of each call into the server, in seconds: 30, or the
// value of RUXELAB_EDS_TIMEOUT (read with secure_getenv) when it is a whole
// number from 1 to 300.
int ServerTimeoutSeconds();

template <class Result>
std::optional<Result> CallWithin(int seconds, std::function<Result(GCancellable*)> work) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool over = false;
        std::optional<Result> result;  // none: the work failed with an exception
        GCancellable* cancellable = g_cancellable_new();
        ~Shared() { g_object_unref(cancellable); }
    };
    auto shared = std::make_shared<Shared>();
    std::thread worker([shared, work = std::move(work)] {
        std::optional<Result> result;
        try {
            result.emplace(work(shared->cancellable));
        } catch (...) {
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->result = std::move(result);
        shared->over = true;
        shared->done.notify_all();
    });
    std::unique_lock<std::mutex> lock(shared->mutex);
    const bool finished =
        shared->done.wait_for(lock, std::chrono::seconds(seconds), [&] { return shared->over; });
    if (!finished) {
        lock.unlock();
        g_cancellable_cancel(shared->cancellable);
        worker.detach();
        return std::nullopt;
    }
    std::optional<Result> result = std::move(shared->result);
    lock.unlock();
    worker.join();
    return result;
}

}  // namespace edsprov
