// An X server of a test's own (Xvfb on a free display number), empty: no window manager and no
// other client, as a display manager hands it to a session. Ended with this object.
#pragma once

#include <memory>

#include <QString>

class QProcess;

class PrivateDisplay {
 public:
  // size: Xvfb's screen, WIDTHxHEIGHTxDEPTH.
  explicit PrivateDisplay(const QString& size = QStringLiteral("1280x1024x24"));
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // Starts the server; false with errorString() when it does not come up.
  bool start();
  QString errorString() const { return FError; }
  // ":<number>", for DISPLAY.
  QString name() const { return FName; }

 private:
  std::unique_ptr<QProcess> FServer;
  const QString FSize;
  QString FName;
  QString FError;
};
