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
};
