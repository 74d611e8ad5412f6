// Serves the custom schemes: documents handed over as strings, and otherwise the program's
// resource handlers made by the factory registered for the scheme and host.
#pragma once

#include <QWebEngineUrlSchemeHandler>

class EngineSchemeFactories;
class EngineStringStore;

class EngineSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  // Both outlive the handler (the engine's owner drops the profile, and the handler with it,
  // first).
  EngineSchemeHandler(const EngineSchemeFactories& factories, EngineStringStore& strings, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), FFactories(factories), FStrings(strings) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const EngineSchemeFactories& FFactories;
  EngineStringStore& FStrings;
};
