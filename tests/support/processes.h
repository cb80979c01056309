#pragma once
// Child processes for the tests of interrupted work: a process id that no
// process has (the owner of a stale temporary file), and a program run under
// strace, killed with SIGKILL at a chosen system call, to show what a kill at
// any point of a write leaves behind.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vtest {

// A process id that no process has: a child that has ended.
inline qint64 deadPid() {
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

// Whether strace can trace here (ptrace may be refused in a container);
// when it cannot, why gets what it said.
inline bool straceCanTrace(QByteArray *why = nullptr) {
    QProcess probe;
    probe.start(QStringLiteral("strace"), {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")});
    if (probe.waitForFinished() && probe.exitCode() == 0)
        return true;
    if (why)
        *why = probe.readAllStandardError() + probe.readAllStandardOutput();
    return false;
}

// Runs program with args under strace (following its children), killed at
// the `when`th call of syscall; with when 0 nothing is killed and the
// calls are traced into log, so that the test can count them.  env is the
// child's environment.  The exit status, 137 when it was killed, -1 when it
// did not end within a minute.
inline int runKilledAt(const QString &syscall, int when, const QString &log, const QString &program,
                       const QStringList &args, QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
    QStringList straceArgs{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log};
    if (when > 0)
        straceArgs << QStringLiteral("-e") << QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(syscall).arg(when);
    else
        straceArgs << QStringLiteral("-e") << QStringLiteral("trace=%1").arg(syscall);
    straceArgs << program << args;
    QProcess p;
    // The leak checker of a sanitizer build cannot run under a tracer.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("strace"), straceArgs);
    if (!p.waitForFinished(60000))
        return -1;
    // strace ends the way its child did: killed.
    return p.exitStatus() == QProcess::CrashExit ? 137 : p.exitCode();
}

} // namespace vtest
