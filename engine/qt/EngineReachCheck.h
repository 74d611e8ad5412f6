// One question whether an address answers, asked from a page's document without touching it:
// a fetch in the page's application world (its own globals, out of the page scripts' reach),
// whose outcome is read back from that world until it is known. Relies on Qt WebEngine Core.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "cef_frame.h"

class QWebEnginePage;

class EngineReachCheck : public QObject {
  Q_OBJECT

 public:
  // How long the fetch may take before the answer counts as none.
  static constexpr int kGiveUpMs = 10000;

  // Starts at once; deletes itself once callback has heard, or the document went.
  static void Start(QWebEnginePage* page, const QUrl& url, CefRefPtr<CefReachCallback> callback);

 private:
  EngineReachCheck(QWebEnginePage* page, CefRefPtr<CefReachCallback> callback);
  void Poll();

  QPointer<QWebEnginePage> FPage;
  CefRefPtr<CefReachCallback> FCallback;
  QString FKey;
  QTimer FTimer;
};
