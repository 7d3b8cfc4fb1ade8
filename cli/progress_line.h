// A one-line progress note on stderr while a long call runs, rewritten in
// place; only when stderr is a terminal, so that scripts and logs get
// nothing extra.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace ruxcli {

class ProgressLine {
 public:
    explicit ProgressLine(std::string what);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The count shown after the text ("1200 addresses copied").
    void SetCount(uint64_t count, std::string unit);
    // Clears the line; the destructor does it too.
    void Stop();

 private:
    void Draw(double seconds);

    std::string what_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    uint64_t count_ = 0;
    std::string unit_;
    std::thread thread_;
};

}  // namespace ruxcli
