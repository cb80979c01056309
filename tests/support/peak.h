#pragma once
// The peak memory a piece of work takes, measured in a child process: the
// work runs in a fork of the test, which reports how far its resident size
// rose above where it started (VmHWM, reset at the start) and what the work
// returned.  The test's own memory is untouched by the work.
//
// Under AddressSanitizer the figures include its shadow memory and
// quarantine, so the bounds are not checked there (kPeakMeasured).

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace vtest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPeakMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPeakMeasured = false;
#else
inline constexpr bool kPeakMeasured = true;
#endif
#else
inline constexpr bool kPeakMeasured = true;
#endif

struct ChildPeak {
    bool ran = false;        // the child ran to its end
    bool result = false;     // what the work returned
    qint64 peakBytes = -1;   // resident growth at its highest
};

inline qint64 procStatusKb(const char *key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(qstrlen(key))).trimmed().split(' ').front().toLongLong();
    return -1;
}

inline ChildPeak peakInChild(const std::function<bool()> &work) {
    ChildPeak out;
    int fds[2];
    if (::pipe(fds) != 0)
        return out;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return out;
    if (pid == 0) {
        ::close(fds[0]);
        if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);   // resets VmHWM to the present size
            std::fclose(f);
        }
        const qint64 before = procStatusKb("VmRSS:");
        bool result = false;
        // Nothing of the work may reach the test runner in the child: an
        // exception ends the child as a crash would.
        try {
            result = work();
        } catch (...) {
            ::_exit(3);
        }
        const qint64 peak = std::max(procStatusKb("VmHWM:"), procStatusKb("VmRSS:"));
        const qint64 report[2] = {result ? 1 : 0, (peak - before) * 1024};
        (void)!::write(fds[1], report, sizeof report);
        ::_exit(0);
    }
    ::close(fds[1]);
    qint64 report[2] = {0, -1};
    const bool got = ::read(fds[0], report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    out.ran = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    out.result = report[0] != 0;
    out.peakBytes = report[1];
    return out;
}

} // namespace vtest
