// Shows every request of one page to the client before it is sent (Qt 6 calls this on the
// main thread): the client may replace its URL or block it.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

class EngineBrowserLink;

class EngineRequestInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  EngineRequestInterceptor(EngineBrowserLink& browser, QObject* parent);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  EngineBrowserLink& FBrowser;
};
