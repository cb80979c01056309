#pragma once
// The subcommands of vemb10-bench.  A file in bench/commands/ registers its
// commands with VEMB_BENCH_COMMAND; nothing else needs to change to add one.
//
//   static int run(const QStringList &args) { ...; return 0; }
//   VEMB_BENCH_COMMAND("codetables", "[ROWS]  the code-table update against sqlite3", run);

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <vector>

namespace bench {

using CommandFn = int (*)(const QStringList &args);

struct Command {
    const char *name;
    const char *usage;   // arguments and a short description; empty: not listed
    CommandFn run;
};

const std::vector<Command> &commands();

struct Registrar {
    Registrar(const char *name, const char *usage, CommandFn run);
};

// The path of this program, for commands that measure in a child process.
QString selfPath();

// Runs this program with args in a child process and gives its output's
// lines; false, with "our WHAT failed: " and its error output on stderr,
// when it does not finish with 0.
bool runSelf(const QStringList &args, const char *what, QList<QByteArray> *lines);

// The value of the line "NAME VALUE" among a child's lines; missing when
// there is none.
double figure(const QList<QByteArray> &lines, const char *name, double missing = -1);

} // namespace bench

#define VEMB_BENCH_CONCAT2(a, b) a##b
#define VEMB_BENCH_CONCAT(a, b) VEMB_BENCH_CONCAT2(a, b)
#define VEMB_BENCH_COMMAND(name, usage, fn) \
    static const ::bench::Registrar VEMB_BENCH_CONCAT(vemb_bench_command_, __LINE__)(name, usage, fn)
