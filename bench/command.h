#pragma once
// The subcommands of vemb10-bench.  A file in bench/commands/ registers its
// commands with VEMB_BENCH_COMMAND; nothing else needs to change to add one.
//
//   static int run(const QStringList &args) { ...; return 0; }
//   VEMB_BENCH_COMMAND("codetables", "[ROWS]  the code-table update against sqlite3", run);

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

} // namespace bench

#define VEMB_BENCH_CONCAT2(a, b) a##b
#define VEMB_BENCH_CONCAT(a, b) VEMB_BENCH_CONCAT2(a, b)
#define VEMB_BENCH_COMMAND(name, usage, fn) \
    static const ::bench::Registrar VEMB_BENCH_CONCAT(vemb_bench_command_, __LINE__)(name, usage, fn)
