// The one QApplication of a benchmark of the forms: offscreen unless a platform is chosen,
// with the program's font substitutes.
#pragma once

#include "kit/fonts.h"

#include <QApplication>

namespace bench {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_forms";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        kit::InstallFontSubstitutes();
        return a;
    }();
    return *app;
}

}  // namespace bench
