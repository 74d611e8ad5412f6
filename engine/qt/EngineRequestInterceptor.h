// Shows every request of one page to the client before it is sent (Qt 6 calls this on the
// main thread): the client may replace its URL or block it. The page's frames' requests also
// tell its history which entries hold a form's answer.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>

class EngineBrowserLink;
class EngineFormEntries;

class EngineRequestInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  // forms: the page's, which outlives the interceptor (its child).
  EngineRequestInterceptor(EngineBrowserLink& browser, EngineFormEntries& forms, QObject* parent);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
  // Whether the latest main-frame request went out with headers the client set. The engine
  // keeps a request's first headers on every leg of a server redirect and applies none set for
  // a later leg, so such a navigation is redirected by a fresh load instead (EnginePage).
  bool MainFrameCarriedHeaders() const { return FMainFrameHeaders; }
  // Whether a frame's server redirect to url could carry headers the client set for another
  // host: a frame's request with such headers went to another host a short while ago. Qt names
  // neither the frame nor the leg a redirect came from, so recent ones all count.
  bool SubFrameMayCarryHeadersTo(const QUrl& url);

 private:
  EngineBrowserLink& FBrowser;
  EngineFormEntries& FForms;
  bool FMainFrameHeaders = false;
  // The hosts of frames' requests sent with client headers, and when (FClock's milliseconds).
  struct TSent {
    QString host;
    qint64 at;
  };
  QList<TSent> FSubFrameHeaders;
  QElapsedTimer FClock;
};
