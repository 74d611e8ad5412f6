#include "VersionReport.h"

#include <cstring>

#include <QtGlobal>

#include "CefLib.h"
#include "TSwitchTable.h"
#include "quessel_config.h"

bool IsVersionRequest(int argc, char** argv) {
  bool asked = false;
  for (int i = 1; i < argc && argv[i]; ++i) {
    if (std::strncmp(argv[i], "--type=", 7) == 0) return false;
    if (std::strcmp(argv[i], TSwitchTable::Entry(TSwitch::Version).name) == 0) asked = true;
  }
  return asked;
}

int WriteVersionReport(std::FILE* out, const char* libraryName, const char* proofKey) {
  std::fprintf(out, "Quessel %s\n", QUESSEL_VERSION);
  std::fprintf(out, "  portal host: %s\n", QUESSEL_PORTAL_HOST);
  std::fprintf(out, "  search host: %s\n", QUESSEL_SEARCH_HOST);
  if (QUESSEL_DEVTOOLS_PORT > 0)
    std::fprintf(out, "  DevTools: 127.0.0.1:%d\n", QUESSEL_DEVTOOLS_PORT);
  else
    std::fprintf(out, "  DevTools: none\n");
  std::fprintf(out, "  documentation: %s\n", QUESSEL_DOC_URL);
  std::fprintf(out, "  discussion group: %s\n", QUESSEL_GROUP_URL);
  std::fprintf(out, "  proof key: %s\n", proofKey);
  // The Qt in use can be newer than the one built against (a distribution's point release).
  std::fprintf(out, "Qt %s (built with %s)\n", qVersion(), QT_VERSION_STR);
  std::fflush(out);

  try {
    CefOpenLib(libraryName);
  } catch (const ECefError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  const auto text = [](int entry) {
    const char* value = CefApi().cef_version_text(entry);
    return value && *value ? value : "unknown";
  };
  std::fprintf(out, "Qt WebEngine %s\n", text(CEF_VERSION_ENGINE));
  std::fprintf(out, "Chromium %s, security patches up to Chromium %s\n", text(CEF_VERSION_CHROMIUM),
               text(CEF_VERSION_SECURITY_PATCH));
  std::fflush(out);
  return 0;
}
