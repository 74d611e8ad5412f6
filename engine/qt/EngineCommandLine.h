// The engine's view of the process command line: its role and the switches handed to Chromium.
#pragma once

#include <QString>
#include <QStringList>

class EngineCommandLine {
 public:
  // A process started by the engine carries a role switch (--type=renderer, --type=zygote …).
  static bool IsSubProcess(int argc, char** argv);
  // The program's own executable file, symbolic links resolved.
  static QString ExecutablePath();
  // Qt WebEngine takes Chromium's switches from QTWEBENGINE_CHROMIUM_FLAGS, which it splits at
  // blanks outside double quotes and from which it drops the quotes; arguments are quoted so
  // that blanks inside them survive. A double quote inside an argument cannot be passed.
  static QString Quote(const QString& argument);
  static QString Join(const QStringList& arguments);
  // The arguments Qt WebEngine reads from QTWEBENGINE_CHROMIUM_FLAGS, split as it splits them.
  static QStringList Split(const QString& flags);
  // A switch that makes Chromium serve the DevTools protocol (a port or a pipe), in any of the
  // spellings Chromium accepts ("--" or "-", with or without a value).
  static bool IsDevToolsSwitch(const QString& argument);
};
