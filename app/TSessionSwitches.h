// Quessel's own switches for machines that candidates share: the idle reset, the starting zoom,
// the screen, the clean start, the window that stays open, the metrics folder and the settings check that the kiosk session asks for before it starts
// Quessel. Read from the browser process's command line, which still goes to Chromium unchanged
// (Chromium ignores switches it does not know). Relies on Qt Core and the switch table for names.
#pragma once

#include <QString>
#include <QStringList>

class TSessionSwitches {
 public:
  // The longest idle time accepted: a day.
  static constexpr int kMaxIdleResetSeconds = 86400;
  // What the engine can show.
  static constexpr int kMinZoomPercent = 25;
  static constexpr int kMaxZoomPercent = 500;

  // Reads the switches from the arguments after the program's name; the last of a repeated
  // switch counts. On a bad value Error() says what is wrong in one line.
  static TSessionSwitches Parse(const QStringList& arguments);
  static TSessionSwitches Parse(int argc, char** argv);

  bool IsValid() const { return FError.isEmpty(); }
  QString Error() const { return FError; }
  // Seconds without input before the session ends; 0: never.
  int IdleResetSeconds() const { return FIdleResetSeconds; }
  // The zoom every page starts at, in percent.
  int ZoomPercent() const { return FZoomPercent; }
  // The screen the window fills, "primary" or an output's name, with the others covered;
  // empty: the window goes where the window system puts it, and nothing is covered.
  QString Screen() const { return FScreen; }
  // Whether the run starts with nothing of an earlier one.
  bool CleanStart() const { return FCleanStart; }
  // Whether the main window stays open when the window system asks it to close (the kiosk
  // session's candidate window).
  bool KeepOpen() const { return FKeepOpen; }
  // Whether the run only checks the other switches, as a start would, and then ends.
  bool CheckSettings() const { return FCheckSettings; }
  // The folder that keeps the metrics file; empty: none is kept.
  QString MetricsFolder() const { return FMetricsFolder; }
  // Whether every request to the portal's host goes over https.
  bool PortalHttps() const { return FPortalHttps; }

 private:
  int FIdleResetSeconds = 0;
  int FZoomPercent = 100;
  QString FScreen;
  bool FCleanStart = false;
  bool FKeepOpen = false;
  bool FCheckSettings = false;
  QString FMetricsFolder;
  bool FPortalHttps = false;
  QString FError;
};
