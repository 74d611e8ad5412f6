#include "TSessionSwitches.h"

#include <algorithm>

namespace {

// The value of `name=value`; false when argument is another switch.
bool ValueOf(const QString& argument, const QString& name, QString* value) {
  if (argument != name && !argument.startsWith(name + u'=')) return false;
  *value = argument.mid(name.size() + 1);
  return true;
}

// A whole number from low to high in plain digits (no sign, blanks or base prefixes); -1 if not.
int WholeNumber(const QString& value, int low, int high) {
  const bool digits = !value.isEmpty() && value.size() <= 9 &&
                      std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
  if (!digits) return -1;
  const int number = value.toInt();
  return number >= low && number <= high ? number : -1;
}

}  // namespace

TSessionSwitches TSessionSwitches::Parse(const QStringList& arguments) {
  TSessionSwitches switches;
  const QString idleReset = QLatin1String(kIdleReset);
  const QString zoom = QLatin1String(kZoom);
  const QString cleanStart = QLatin1String(kCleanStart);
  const QString checkSettings = QLatin1String(kCheckSettings);
  // Per switch, so that a later good value mends an earlier bad one of the same switch only.
  QString idleError;
  QString zoomError;
  for (const QString& argument : arguments) {
    QString value;
    if (argument == cleanStart) {
      switches.FCleanStart = true;
    } else if (argument == checkSettings) {
      switches.FCheckSettings = true;
    } else if (ValueOf(argument, idleReset, &value)) {
      const int seconds = WholeNumber(value, 1, kMaxIdleResetSeconds);
      switches.FIdleResetSeconds = std::max(seconds, 0);
      idleError = seconds < 0 ? QStringLiteral("%1=%2: expected the idle time as a whole number of seconds from 1 to %3")
                                    .arg(idleReset, value)
                                    .arg(kMaxIdleResetSeconds)
                              : QString();
    } else if (ValueOf(argument, zoom, &value)) {
      const int percent = WholeNumber(value, kMinZoomPercent, kMaxZoomPercent);
      switches.FZoomPercent = percent < 0 ? 100 : percent;
      zoomError = percent < 0 ? QStringLiteral("%1=%2: expected the zoom as a whole number of percent from %3 to %4")
                                    .arg(zoom, value)
                                    .arg(kMinZoomPercent)
                                    .arg(kMaxZoomPercent)
                              : QString();
    }
  }
  switches.FError = !idleError.isEmpty() ? idleError : zoomError;
  return switches;
}

TSessionSwitches TSessionSwitches::Parse(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc && argv; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return Parse(arguments);
}
