#include "EngineReachCheck.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

constexpr int kPollMs = 200;

// %1: the key the outcome is kept under, %2: the address as a JSON string, %3: the time limit.
// No-cors: any host; HEAD: nothing is sent or changed; no cookies: no session is touched.
const char kStart[] = R"((function () {
  var key = %1;
  window[key] = '';
  var stop = new AbortController();
  setTimeout(function () { stop.abort(); }, %3);
  fetch(%2, { method: 'HEAD', mode: 'no-cors', cache: 'no-store', credentials: 'omit',
              signal: stop.signal })
    .then(function () { window[key] = 'yes'; }, function () { window[key] = 'no'; });
})())";

QString Json(const QString& text) {
  return QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

}  // namespace

EngineReachCheck::EngineReachCheck(QWebEnginePage* page, CefRefPtr<CefReachCallback> callback)
    : QObject(page), FPage(page), FCallback(std::move(callback)),
      FKey(QStringLiteral("quesselReach") + QUuid::createUuid().toString(QUuid::Id128)) {
  FTimer.setInterval(kPollMs);
  connect(&FTimer, &QTimer::timeout, this, &EngineReachCheck::Poll);
}

void EngineReachCheck::Start(QWebEnginePage* page, const QUrl& url, CefRefPtr<CefReachCallback> callback) {
  if (!page || !callback) return;
  auto* check = new EngineReachCheck(page, std::move(callback));
  page->runJavaScript(QString::fromLatin1(kStart).arg(Json(check->FKey), Json(url.toString()),
                                                       QString::number(kGiveUpMs)),
                      QWebEngineScript::ApplicationWorld);
  check->FTimer.start();
}

void EngineReachCheck::Poll() {
  if (!FPage) return deleteLater();
  FTimer.stop();
  const QPointer<EngineReachCheck> self(this);
  FPage->runJavaScript(QStringLiteral("window[%1]").arg(Json(FKey)), QWebEngineScript::ApplicationWorld,
                       [self](const QVariant& value) {
                         if (!self) return;
                         // Another document: its world never heard of the question.
                         if (!value.isValid() || value.isNull()) return self->deleteLater();
                         const QString outcome = value.toString();
                         if (outcome.isEmpty()) return self->FTimer.start();
                         CefRefPtr<CefReachCallback> callback = std::move(self->FCallback);
                         self->deleteLater();
                         callback->OnReached(outcome == u"yes");
                       });
}
