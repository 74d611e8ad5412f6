#pragma once

#include "CefLib.h"

// The program's entry routine, for every process role; returns the process exit code.
int RunQuessel(int argc, char** argv, const char* libraryName = kCefLibraryName);

// The entry routine's engine settings (main arguments, cache folder, the `local` scheme
// declaration, separate processes), made before the engine starts.
void SetEngineStartSettings(int argc, char** argv);
