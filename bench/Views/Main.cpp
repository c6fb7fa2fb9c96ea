// The views' benchmarks run in one program with one application, themed like the program.

#include "DesignSystem/DesignTheme.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace vorlane;

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    DesignTheme::install(application);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
