#include "BarePage.h"

bool BarePage::javaScriptPrompt(const QUrl&, const QString& msg, const QString&, QString* result) {
  if (result) *result = msg;
  return true;
}
