/*
 * Runs a thread that redraws the line until Stop sets stopping_ and joins it. mutex_ guards the
 * count, the unit and stopping_. The thread holds it except while it waits, so a new count shows
 * at the next redraw.
 */
#include "progress_line.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "visible_text.h"

namespace ruxcli {

ProgressLine::ProgressLine(std::string what) : what_(Visible(what)) {
    // Without a terminal no thread starts, so Stop returns at once and SetCount only stores its
    // values.
    if (isatty(STDERR_FILENO) == 0) return;
    thread_ = std::thread([this] {
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(mutex_);
        // At once, then four times a second.
        do {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            Draw(elapsed.count());
        } while (
            !wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; }));
    });
}

ProgressLine::~ProgressLine() { Stop(); }

void ProgressLine::SetCount(uint64_t count, std::string unit) {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = count;
    unit_ = std::move(unit);
}

void ProgressLine::Draw(double seconds) {
    std::string line = "\r" + what_ + "... " + std::to_string(static_cast<int>(seconds)) + " s";
    if (!unit_.empty()) line += ", " + std::to_string(count_) + " " + unit_;
    // Clears what a longer earlier line left behind.
    line += "\x1b[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressLine::Stop() {
    // A second Stop, such as the destructor's, ends here because join leaves the thread
    // unjoinable.
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
}

}  // namespace ruxcli
