// The bare view's page: answers a script's prompt() at once with the prompt's text, so that the
// benchmark can time the engine's own synchronous round trip from a page to the browser
// process (the channel Quessel's `app` object rides on) without anything of Quessel's.
#pragma once

#include <QWebEnginePage>

class BarePage : public QWebEnginePage {
  Q_OBJECT

 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                        QString* result) override;
};
