#include "TSessionSwitches.h"

#include <algorithm>

#include <QRegularExpression>

#include "TSwitchTable.h"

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
  const QString idleReset = TSwitchTable::Name(TSwitch::IdleReset);
  const QString zoom = TSwitchTable::Name(TSwitch::Zoom);
  const QString screen = TSwitchTable::Name(TSwitch::Screen);
  const QString cleanStart = TSwitchTable::Name(TSwitch::CleanStart);
  const QString checkSettings = TSwitchTable::Name(TSwitch::CheckSettings);
  const QString keepOpen = TSwitchTable::Name(TSwitch::KeepOpen);
  const QString metricsFolder = TSwitchTable::Name(TSwitch::MetricsFolder);
  const QString portalHttps = TSwitchTable::Name(TSwitch::PortalHttps);
  // Per switch, so that a later good value mends an earlier bad one of the same switch only.
  QString idleError;
  QString zoomError;
  QString screenError;
  QString metricsError;
  // A value given to a switch that takes none; "=no" would otherwise pass unnoticed.
  QString valueError;
  for (const QString& argument : arguments) {
    QString value;
    if (argument == cleanStart) {
      switches.FCleanStart = true;
    } else if (argument == checkSettings) {
      switches.FCheckSettings = true;
    } else if (argument == keepOpen) {
      switches.FKeepOpen = true;
    } else if (argument == portalHttps) {
      switches.FPortalHttps = true;
    } else if (ValueOf(argument, cleanStart, &value) || ValueOf(argument, checkSettings, &value) ||
               ValueOf(argument, keepOpen, &value) || ValueOf(argument, portalHttps, &value)) {
      if (valueError.isEmpty()) valueError = QStringLiteral("%1 takes no value").arg(argument.section(u'=', 0, 0));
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
    } else if (ValueOf(argument, metricsFolder, &value)) {
      switches.FMetricsFolder = value;
      metricsError = value.isEmpty() ? QStringLiteral("%1 needs a folder").arg(metricsFolder) : QString();
    } else if (ValueOf(argument, screen, &value)) {
      // Output names as X reports them (HDMI-1, DP-2, eDP-1, Virtual-1).
      static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._:-]{1,64}$"));
      const bool valid = name.match(value).hasMatch();
      switches.FScreen = valid ? value : QString();
      screenError = valid ? QString()
                          : QStringLiteral("%1=%2: expected primary or the name of a screen's output").arg(screen, value);
    }
  }
  for (const QString& error : {valueError, idleError, zoomError, screenError, metricsError})
    if (switches.FError.isEmpty()) switches.FError = error;
  return switches;
}

TSessionSwitches TSessionSwitches::Parse(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc && argv; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return Parse(arguments);
}
