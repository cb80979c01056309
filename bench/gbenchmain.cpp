// The entry of the Google Benchmark programs that work on installations:
// installations are made as the program makes them, then the benchmarks
// named on the command line run.

#include "certificates/installationfiles.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    vemb::registerCertificateInstallationFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
