#include "EngineCommandLine.h"

#include <QFileInfo>

bool EngineCommandLine::IsSubProcess(int argc, char** argv) {
  for (int i = 1; i < argc && argv; ++i)
    if (argv[i] && QByteArray(argv[i]).startsWith("--type=")) return true;
  return false;
}

QString EngineCommandLine::ExecutablePath() {
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString EngineCommandLine::Quote(const QString& argument) {
  QString plain = argument;
  plain.remove(QLatin1Char('"'));
  if (!plain.isEmpty() && !plain.contains(QLatin1Char(' '))) return plain;
  return QLatin1Char('"') + plain + QLatin1Char('"');
}

QString EngineCommandLine::Join(const QStringList& arguments) {
  QStringList quoted;
  for (const QString& a : arguments) quoted << Quote(a);
  return quoted.join(QLatin1Char(' '));
}
