#pragma once
// What every benchmark measures with: the process's memory from
// /proc/self/status, wall-clock timings of work in this process and of the
// standard tools run beside it, a connection to a generated SQLite
// installation, and a throwaway PostgreSQL server started as the tests
// start theirs.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace rt {
class Transaction;
}

namespace bench {

// A figure of /proc/self/status ("VmRSS:", "VmHWM:", …) in bytes; -1 when
// it cannot be read.
qint64 procStatus(const char *key);
// Resets the peak resident size (VmHWM) to the present one.
void resetPeak();

// Seconds the work took; ok is cleared when it failed.
double seconds(const std::function<bool()> &work, bool *ok);
// The best of `runs` timings of the work; -1 with ok cleared when a run failed.
double bestOf(int runs, const std::function<bool()> &work, bool *ok);
// Keeps the shorter of best and x (a negative x, a failed run, is passed
// over; a negative best has no figure yet).
inline void keepBest(double &best, double x) {
    if (x >= 0 && (best < 0 || x < best))
        best = x;
}
// Our work and the tools' work taken in turns `runs` times, so that a
// change of the machine's load falls on both; the best time of each.  Stops
// after the round in which either failed, ok then cleared.
void bestInTurns(int runs, const std::function<bool()> &ours, const std::function<bool()> &tools, double *bestOurs,
                 double *bestTools, bool *ok);

// Seconds a program took to run to a clean end (in dir when given, waiting
// at most timeoutMs, -1 for no limit); -1 when it failed, its error output
// then on stderr.
double toolSeconds(const QString &program, const QStringList &args, const QString &dir = {}, int timeoutMs = -1);
// Runs a program with its output into a file, or two chained, waiting.
bool runPipe(const QString &prog1, const QStringList &args1, const QString &prog2, const QStringList &args2,
             const QString &outFile);

// Connects to the SQLite database file.
bool connectTo(rt::Transaction &tr, const QString &file);
// The start of a child command that takes `count` arguments, the first the
// SQLite database file: connects tr to it.  0 when connected, else the
// command's exit code (2 for other arguments, 1 when it cannot connect).
int connectChild(const QStringList &args, int count, rt::Transaction &tr);

// A port nobody listens on, for the benchmark's own server.
int freePort();

// A throwaway PostgreSQL server started as the tests start theirs (on
// VEMB10_BENCH_PGPORT, or a free port); stopped and removed when the object
// goes.
class PgServer {
public:
    PgServer() = default;
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;
    ~PgServer();

    bool start(QString *err);
    // PGHOST, PGPORT, PGUSER, PGDATABASE, VEMB10_PGDATA as the script said.
    QString value(const char *key) const { return m_env.value(QString::fromLatin1(key)); }
    // psql on a database of the server, with the script on its input.
    bool psql(const QString &db, const QString &sql, QString *err = nullptr) const;
    bool connect(rt::Transaction &tr, const QString &db) const;

private:
    QHash<QString, QString> m_env;
};

} // namespace bench
