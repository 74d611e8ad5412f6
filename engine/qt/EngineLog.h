// Silences the engine: Chromium's log, Qt WebEngine's logging categories and page console output.
#pragma once

class EngineLog {
 public:
  static void Disable();
  static bool IsDisabled();
};
