// vemb10-bench COMMAND [ARGS...]: the benchmarks of vemb10.  Each command
// does its work and the same work with a standard tool in the same run and
// prints the ratio.  Run without arguments for the list.

#include "bench/command.h"
#include "certificates/installationfiles.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <cstring>

namespace bench {
namespace {
std::vector<Command> &registry() {
    static std::vector<Command> all;
    return all;
}
} // namespace

const std::vector<Command> &commands() { return registry(); }

Registrar::Registrar(const char *name, const char *usage, CommandFn run) { registry().push_back({name, usage, run}); }

QString selfPath() { return QCoreApplication::applicationFilePath(); }

bool runSelf(const QStringList &args, const char *what, QList<QByteArray> *lines) {
    QProcess child;
    child.start(selfPath(), args);
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "our %s failed: %s\n", what, child.readAllStandardError().constData());
        return false;
    }
    *lines = child.readAllStandardOutput().split('\n');
    return true;
}

double figure(const QList<QByteArray> &lines, const char *name, double missing) {
    const QByteArray prefix = QByteArray(name) + ' ';
    for (const QByteArray &line : lines)
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).toDouble();
    return missing;
}

} // namespace bench

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Installations are made as the program makes them.
    vemb::registerCertificateInstallationFiles();
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty()) {
        for (const bench::Command &c : bench::commands())
            if (args.front() == QLatin1String(c.name))
                return c.run(args.mid(1));
    }
    std::fprintf(stderr, "usage: vemb10-bench COMMAND [ARGS...]\n");
    for (const bench::Command &c : bench::commands())
        if (c.usage[0])
            std::fprintf(stderr, "  %s %s\n", c.name, c.usage);
    return 2;
}
