/*
 * Runs a Python process as a server and talks to it in lines over two pipes. Start forks it and
 * waits for the "ready" line, Round sends one request and parses one reply, and ReadLine keeps
 * bytes past a line in pending_ for the next call.
 */
#include "peer_vobject.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#ifndef RUXELAB_BENCH_DIR
#error "RUXELAB_BENCH_DIR must name the bench source folder"
#endif

namespace ruxel::bench {

VobjectPeer::~VobjectPeer() { Stop(); }

bool VobjectPeer::Start(const std::string& directory) {
    int in[2], out[2];
    if (::pipe(in) != 0) {
        error_ = "pipe failed";
        return false;
    }
    if (::pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        error_ = "pipe failed";
        return false;
    }
    std::string python = "/usr/bin/python3";  // the python3 on PATH may lack vobject
    std::string script = RUXELAB_BENCH_DIR "/vobject_read_cards.py";
    std::string dir = directory;
    std::string mode = "serve";
    // execv takes mutable pointers, so the strings are named locals that stay alive until the fork
    // has copied them.
    std::vector<char*> argv = {python.data(), script.data(), dir.data(), mode.data(), nullptr};
    pid_ = ::fork();
    if (pid_ < 0) {
        error_ = "fork failed";
        return false;
    }
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // With the child's ends closed on this side, a read sees end of file once the server is gone.
    toPeer_ = in[1];
    fromPeer_ = out[0];
    std::string line;
    // The child's stderr shares this pipe, so a Python error message ends up in line and from
    // there in error_.
    if (!ReadLine(line) || line != "ready") {
        error_ = "python3-vobject did not start: " + line;
        Stop();
        return false;
    }
    return true;
}

double VobjectPeer::Round() {
    if (pid_ < 0) return -1;
    static const char kRound[] = "round\n";
    if (::write(toPeer_, kRound, sizeof kRound - 1) != static_cast<ssize_t>(sizeof kRound - 1)) {
        error_ = "cannot reach python3";
        return -1;
    }
    std::string line;
    long long cards = 0;
    double seconds = 0;
    if (!ReadLine(line) || std::sscanf(line.c_str(), "%lld %lf", &cards, &seconds) != 2 ||
        cards <= 0 || seconds <= 0) {
        error_ = "python3-vobject round failed: " + line;
        return -1;
    }
    // A reply of "1000 2.5" gives 0.0025 seconds per card.
    return seconds / static_cast<double>(cards);
}

bool VobjectPeer::ReadLine(std::string& line) {
    for (;;) {
        const std::size_t lf = pending_.find('\n');
        if (lf != std::string::npos) {
            line = pending_.substr(0, lf);
            pending_.erase(0, lf + 1);
            return true;
        }
        char chunk[512];
        const ssize_t n = ::read(fromPeer_, chunk, sizeof chunk);
        if (n <= 0) {
            // An unfinished last line is still handed out, for the error text.
            line = pending_;
            return false;
        }
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

void VobjectPeer::Stop() {
    if (toPeer_ >= 0) ::close(toPeer_);  // the server ends at the end of its input
    if (fromPeer_ >= 0) ::close(fromPeer_);
    // Reset so that the destructor can call Stop again after a failed Start without closing a
    // descriptor twice.
    toPeer_ = fromPeer_ = -1;
    if (pid_ > 0) {
        int wstatus = 0;
        ::waitpid(pid_, &wstatus, 0);
    }
    pid_ = -1;
}

}  // namespace ruxel::bench
