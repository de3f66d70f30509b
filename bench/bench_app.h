// The application object of the benchmarks that draw or build widgets.
#pragma once

#include <QApplication>

#include <memory>

// An offscreen QApplication for one benchmark run, or nothing when an application already exists;
// it lives as long as the run so that nothing of Qt outlives main.
inline std::unique_ptr<QApplication> benchApplication() {
    if (QCoreApplication::instance() != nullptr) return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fermalux_bench";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}
