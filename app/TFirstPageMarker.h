// The kiosk session's sign that a clean start got as far as the first page: the file
// first-page-loaded in the working folder, holding the process id of the Quessel that wrote it.
// Until the session sees it from the Quessel it started clean, a restart after a crash starts
// clean again rather than resume whatever was there before. Relies on Qt Core only.
#pragma once

#include <QString>

class TFirstPageMarker {
 public:
  static constexpr const char* kFileName = "first-page-loaded";

  // Writes the file in folder (empty: the working folder) whole or not at all; false with one
  // line on stderr when it cannot.
  static bool Write(const QString& folder = QString());
};
