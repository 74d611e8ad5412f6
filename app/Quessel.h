#pragma once

// The program's entry routine, for every process role; returns the process exit code.
int RunQuessel(int argc, char** argv);

// Declares the `local` scheme to the engine (every process asks for it).
class CefSchemeRegistrar;
template <class T>
class CefRefPtr;
void RegisterLocalScheme(CefRefPtr<CefSchemeRegistrar> registrar);
