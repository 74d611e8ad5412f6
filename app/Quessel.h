#pragma once

#include "CefLib.h"

// The program's entry routine, for every process role; returns the process exit code. A user's
// `--help` gets the list of Quessel's switches instead (TSwitchTable.h), `--version` the version
// report (VersionReport.h); `--quessel-check-settings` only the check of Quessel's own switches:
// exit code 0 and no output, or 1 and the one error line. A `--quessel-…` switch that Quessel
// does not know ends the start, as a bad value does.
int RunQuessel(int argc, char** argv, const char* libraryName = kCefLibraryName);

// The engine's start settings as the entry routine makes them: the main arguments, the cache
// folder, the `local` scheme declaration, separate processes, the DevTools port and the
// render-process handler of the static initialisation.
TCefStartSettings QuesselStartSettings(int argc, char** argv);

// The one render-process handler, made by the static initialisation in every process; a test may
// put its own in its place before the engine starts.
CefRefPtr<CefRenderProcessHandler>& QuesselRenderProcessHandler();
