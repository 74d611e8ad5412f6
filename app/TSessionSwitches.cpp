#include "TSessionSwitches.h"

#include <algorithm>

TSessionSwitches TSessionSwitches::Parse(const QStringList& arguments) {
  TSessionSwitches switches;
  const QString idleReset = QLatin1String(kIdleReset);
  const QString cleanStart = QLatin1String(kCleanStart);
  const QString checkSettings = QLatin1String(kCheckSettings);
  for (const QString& argument : arguments) {
    if (argument == cleanStart) {
      switches.FCleanStart = true;
      continue;
    }
    if (argument == checkSettings) {
      switches.FCheckSettings = true;
      continue;
    }
    if (argument != idleReset && !argument.startsWith(idleReset + u'=')) continue;
    const QString value = argument.mid(idleReset.size() + 1);
    bool number = false;
    const qlonglong seconds = value.toLongLong(&number);
    // Only plain digits: no sign, blanks or base prefixes.
    const bool digits = !value.isEmpty() &&
                        std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    if (!number || !digits || seconds < 1 || seconds > kMaxIdleResetSeconds) {
      switches.FError = QStringLiteral("%1=%2: expected the idle time as a whole number of seconds from 1 to %3")
                            .arg(idleReset, value)
                            .arg(kMaxIdleResetSeconds);
      switches.FIdleResetSeconds = 0;
      continue;
    }
    switches.FIdleResetSeconds = int(seconds);
    switches.FError.clear();
  }
  return switches;
}

TSessionSwitches TSessionSwitches::Parse(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc && argv; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return Parse(arguments);
}
