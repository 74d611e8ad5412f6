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

QStringList EngineCommandLine::Split(const QString& flags) {
  QStringList arguments;
  QString argument;
  bool inArgument = false;
  bool quoted = false;
  for (const QChar c : flags) {
    if (c == u'"') {
      quoted = !quoted;
      inArgument = true;
    } else if (c == u' ' && !quoted) {
      if (inArgument) arguments << argument;
      argument.clear();
      inArgument = false;
    } else {
      argument += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments << argument;
  return arguments;
}

bool EngineCommandLine::IsDevToolsSwitch(const QString& argument) {
  QStringView name(argument);
  if (name.startsWith(u"--")) name = name.mid(2);
  else if (name.startsWith(u'-')) name = name.mid(1);
  else return false;
  name = name.left(name.indexOf(u'='));
  // remote-debugging-port, -pipe, -address, -socket-name …: none is wanted without a server.
  return name.startsWith(u"remote-debugging", Qt::CaseInsensitive);
}
