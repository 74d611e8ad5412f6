// `quessel --version`: what this program is and what it runs on, without starting the engine and
// without a display. Relies on the loader (CefOpenLib), the build settings and the switch table.
#pragma once

#include <cstdio>

// True for a user's start that asks for the report: an argument `--version`, and no role switch
// (the engine's sub-processes never get one, but their command lines pass through here too).
bool IsVersionRequest(int argc, char** argv);

// Writes the report to `out`: Quessel's version and build settings, the kiosk proof's key
// (`proofKey`: its id only, or "none"), then Qt's and the engine's versions read from the engine
// library `libraryName`. Returns the exit code: 0, or 1 (and why
// on stderr) when the library cannot be used; Quessel's own lines are written either way.
int WriteVersionReport(std::FILE* out, const char* libraryName, const char* proofKey = "none");
