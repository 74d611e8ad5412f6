#include "EngineLog.h"

#include <cstdio>

#include <QLoggingCategory>
#include <QString>

namespace {

bool GDisabled = false;
QtMessageHandler GPrevious = nullptr;

// Lines Qt WebEngine writes through the default category.
bool isEngineMessage(const QString& msg) {
  static const char* const kPrefixes[] = {
      "Remote debugging server started successfully",
      "Couldn't start the inspector server",
      "Sandboxing disabled by user",
      "Path override failed for key",
  };
  for (const char* prefix : kPrefixes)
    if (msg.startsWith(QLatin1String(prefix))) return true;
  return false;
}

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
  const QLatin1String category(context.category ? context.category : "");
  if (category.startsWith(QLatin1String("qt.webengine")) || category == QLatin1String("js"))
    return;
  if (isEngineMessage(msg)) return;
  if (GPrevious) {
    GPrevious(type, context, msg);
    return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, msg)));
  if (type == QtFatalMsg) std::abort();
}

}  // namespace

void EngineLog::Disable() {
  if (GDisabled) return;
  GDisabled = true;
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webengine*=false\njs=false"));
  GPrevious = qInstallMessageHandler(filterMessages);
}

bool EngineLog::IsDisabled() { return GDisabled; }
