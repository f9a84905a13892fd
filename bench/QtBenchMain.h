#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include "core/model/Edition.h"

// The shared main of the window benchmarks: English edition (eight channels), headless Qt. Sessions
// and parameter blocks are made after the edition is set, so they have its sizes.
inline int RunQtBenchmarks(int argc, char** argv) {
    SetEdition(Edition::English);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
