// The sub-process entry of Qt WebEngine: the one function its own helper program calls to run a
// renderer, zygote or utility process. Qt exports it from libQt6WebEngineCore (every 6.x release)
// but declares it only in a private header; declaring it here keeps the engine library off Qt's
// private headers and targets, whose layout changes with every minor release. Relies on nothing
// but that exported name and signature, unchanged since Qt 6.0.
#pragma once

#include <QtGlobal>

namespace QtWebEngineCore {
Q_DECL_IMPORT int processMain(int argc, const char** argv);
}  // namespace QtWebEngineCore
