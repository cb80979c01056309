/*
 * Times work and outside programs, reads this process's memory figures and runs a throwaway
 * PostgreSQL server for benchmarks. Work is passed in as functions that return success; times come
 * back in seconds, and failure shows as -1 or in a bool that is set to false but not back to true,
 * so one flag can cover a chain of calls. A PgServer has to be started before psql or connect,
 * which need the host, port and user that start collects, and its destructor stops the server.
 */
#include "bench/measure.h"

#include "runtime/transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace bench {

namespace {

// The macro must be a string literal set by the build, as it is joined to the path at compile
// time.
QString pgScript() { return QStringLiteral(VEMB10_SOURCE_DIR "/tools/pg-test-server"); }

// False also when the program could not be started or ran out of time; a timeout of -1 waits
// without limit. The exit status is tested because the exit code means nothing after a crash.
bool finishedCleanly(QProcess &p, int timeoutMs) {
    return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// The key includes its colon: for "VmHWM:" a line "VmHWM:  1234 kB" gives 1234 * 1024 = 1263616
// bytes. Returns -1 if the file cannot be opened or no line starts with the key.
qint64 procStatus(const char *key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Has the kernel lower the recorded peak of resident memory to the present use, so that a later
// VmHWM covers only what follows. If the file cannot be opened, the old peak stays without notice.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Returns the elapsed time even when the work fails, so the caller has to look at ok, which must
// be true beforehand.
double seconds(const std::function<bool()> &work, bool *ok) {
    QElapsedTimer t;
    t.start();
    if (!work())
        *ok = false;
    return t.nsecsElapsed() / 1e9;
}

// Runs of 2.1, 1.9 and 2.0 s give 1.9. The first failure ends the series with -1, whatever was
// measured before; runs of 0 also gives -1 but leaves ok alone.
double bestOf(int runs, const std::function<bool()> &work, bool *ok) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        if (!work()) {
            *ok = false;
            return -1;
        }
        const double s = t.nsecsElapsed() / 1e9;
        if (best < 0 || s < best)
            best = s;
    }
    return best;
}

void bestInTurns(int runs, const std::function<bool()> &ours, const std::function<bool()> &tools, double *bestOurs,
                 double *bestTools, bool *ok) {
    *bestOurs = *bestTools = -1;
    // Taking turns lets a change in the machine's load fall on both sides. If ok is already false
    // nothing runs and both results stay -1.
    for (int i = 0; i < runs && *ok; ++i) {
        const double a = seconds(ours, ok);
        const double b = seconds(tools, ok);
        keepBest(*bestOurs, a);
        keepBest(*bestTools, b);
    }
}

// The time includes starting the process. An empty dir keeps the present working directory.
double toolSeconds(const QString &program, const QStringList &args, const QString &dir, int timeoutMs) {
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

bool runPipe(const QString &prog1, const QStringList &args1, const QString &prog2, const QStringList &args2,
             const QString &outFile) {
    QProcess a, b;
    if (prog2.isEmpty()) {
        a.setStandardOutputFile(outFile);
    } else {
        // The pipe has to be set up before either process starts.
        a.setStandardOutputProcess(&b);
        b.setStandardOutputFile(outFile);
        b.start(prog2, args2);
    }
    a.start(prog1, args1);
    // The first program is waited for first, as the second sees the end of its input only when the
    // first has ended.
    if (!finishedCleanly(a, -1)) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(prog1), a.readAllStandardError().constData());
        return false;
    }
    if (!prog2.isEmpty() && !finishedCleanly(b, -1)) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(prog2), b.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool connectTo(rt::Transaction &tr, const QString &file) {
    tr.DBMS = QStringLiteral("SQLite");
    tr.Database = QFileInfo(file).absoluteFilePath();
    return tr.Connect() == 0;
}

// Returns a child command's exit code: 2 for a wrong number of arguments, 1 for a failed
// connection, 0 when connected. The first argument is the database file, so count must be at least
// 1.
int connectChild(const QStringList &args, int count, rt::Transaction &tr) {
    if (args.size() != count)
        return 2;
    return connectTo(tr, args[0]) ? 0 : 1;
}

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back; the socket is
    // closed so that the server can bind the port itself.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool PgServer::start(QString *err) {
    QString port = qEnvironmentVariable("VEMB10_BENCH_PGPORT");
    if (port.isEmpty())
        port = QString::number(freePort());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEMB10_PGPORT"), port);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {pgScript(), QStringLiteral("start")});
    if (!finishedCleanly(p, 120000)) {
        *err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    // "export PGHOST=… PGPORT=… PGUSER=… PGDATABASE=… VEMB10_PGDATA=…"
    const QString line = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    // The word export has no equals sign and is passed over; PGPORT=5433 is stored as 5433 under
    // PGPORT. Only the first equals sign splits, so a value may contain more.
    for (const QString &kv : line.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = kv.indexOf(u'=');
        if (eq > 0)
            m_env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    // Without the data directory the destructor could not stop the server, so its absence counts
    // as a failed start.
    if (!m_env.contains(QStringLiteral("VEMB10_PGDATA"))) {
        *err = QStringLiteral("tools/pg-test-server said: %1").arg(line);
        return false;
    }
    return true;
}

PgServer::~PgServer() {
    if (m_env.contains(QStringLiteral("VEMB10_PGDATA")))
        QProcess::execute(QStringLiteral("bash"),
                          {pgScript(), QStringLiteral("stop"), m_env.value(QStringLiteral("VEMB10_PGDATA"))});
}

// ON_ERROR_STOP turns an error in the script into a failing exit code, and -X keeps the user's
// psqlrc from changing the run. The script goes through standard input, where \copy lines can
// stand among the SQL.
bool PgServer::psql(const QString &db, const QString &sql, QString *err) const {
    QProcess p;
    p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                     QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), value("PGHOST"),
                                     QStringLiteral("-p"), value("PGPORT"), QStringLiteral("-U"), value("PGUSER"),
                                     QStringLiteral("-d"), db});
    p.write(sql.toUtf8());
    // Marks the end of the script; without it psql would wait for more input and the unlimited
    // wait below would not return.
    p.closeWriteChannel();
    const bool ok = finishedCleanly(p, -1);
    if (!ok) {
        const QString e = QString::fromLocal8Bit(p.readAllStandardError());
        if (err)
            *err = e;
        std::fprintf(stderr, "psql: %s\n", qPrintable(e));
    }
    return ok;
}

bool PgServer::connect(rt::Transaction &tr, const QString &db) const {
    tr.DBMS = QStringLiteral("PostgreSQL");
    tr.ServerName = value("PGHOST") + u':' + value("PGPORT");
    tr.Database = db;
    tr.UserID = value("PGUSER");
    return tr.Connect() == 0;
}

} // namespace bench
