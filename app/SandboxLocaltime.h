// The libc localtime family, defined in the quessel executable so that they take the place of
// libc's in every process role. Chromium's sandboxed processes (zygotes, renderers) cannot read
// the system's zone files and would keep, or lose, the zone they started with; Chromium inside
// Qt WebEngine exports sandbox-safe replacements that ask the browser process instead, and these
// definitions forward to them once libQt6WebEngineCore is in the process, to libc before that.
// Nothing here needs calling: the executable exports the four names (see app/CMakeLists.txt).
#pragma once

#include <time.h>

// libc declares the 64-bit variants only where time_t is 32 bits; Chromium calls them by name.
extern "C" {
struct tm* localtime64(const time_t* time) noexcept;
struct tm* localtime64_r(const time_t* time, struct tm* result) noexcept;
}
