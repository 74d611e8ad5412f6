// The driven side of the closing test: inside a run of quessel's own entry routine it waits for
// the main window, puts work in flight (two pop-ups, a download writing into the run's folder,
// the developer tools in their pane, a source request of a big page) and then closes the window
// as a user does, or leaves the end to a signal from the parent (kSignalSwitch). It relies on the
// parent test's fixture answering the routes named here.
#pragma once

#include <functional>

#include <QObject>
#include <QString>

class ClosingDriver : public QObject {
  Q_OBJECT

 public:
  // On the command line of the run the parent starts.
  static constexpr const char* kSwitch = "--closing-driver";
  // With kSwitch: the driver does not close the window; the parent ends the run with a signal.
  static constexpr const char* kSignalSwitch = "--closing-driver-by-signal";
  // Written to stdout right before the close, followed by the monotonic clock in milliseconds.
  static constexpr const char* kClosingMarker = "closing at ";
  // Written to stderr, followed by the reason, when the work could not be put in flight.
  static constexpr const char* kFailureMarker = "driver failed: ";

  static constexpr const char* kPopupPath = "/popup.html";
  static constexpr const char* kDownloadPath = "/trickle.bin";
  // The file chosen in the save dialog, relative to the run's working folder.
  static constexpr const char* kDownloadFolder = "downloads";
  static constexpr const char* kDownloadName = "trickle.bin";
  // The big page sets this title once it has loaded.
  static constexpr const char* kLoadedTitle = "loaded";

  // True in the run the parent starts (not in the engine's sub-processes).
  static bool Requested(int argc, char** argv);
  // The next application object that is created gets a driver; the entry routine creates it.
  static void StartWithApplication(bool closeWindow);

  // Starts working once the application's event loop runs.
  explicit ClosingDriver(QObject* parent);

 private:
  void Run();
  // Waits for `done`; on timeout the run ends at once with the failure marker and `what`.
  void WaitFor(const QString& what, const std::function<bool()>& done);
};
