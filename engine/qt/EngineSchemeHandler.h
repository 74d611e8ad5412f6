// Serves the custom schemes: documents handed over as strings, and otherwise the program's
// resource handlers made by the factory registered for the scheme and host.
#pragma once

#include <QWebEngineUrlSchemeHandler>

class EngineSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  explicit EngineSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};
