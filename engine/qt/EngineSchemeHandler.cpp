#include "EngineSchemeHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

#include "EngineRequest.h"
#include "EngineResourceJob.h"
#include "EngineSchemeFactories.h"
#include "EngineString.h"
#include "EngineStringStore.h"

void EngineSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (const auto content = FStrings.Take(url)) {
    auto* buffer = new QBuffer;
    buffer->setData(*content);
    buffer->open(QIODevice::ReadOnly);
    connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
    job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
    return;
  }
  const QString scheme = url.scheme();
  CefRefPtr<CefSchemeHandlerFactory> factory = FFactories.Find(scheme, url.host());
  if (!factory) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  CefRefPtr<CefRequest> request =
      new EngineRequest(toCef(url), toCef(QString::fromLatin1(job->requestMethod())),
                        RT_SUB_RESOURCE, true);
  CefRefPtr<CefResourceHandler> handler = factory->Create(nullptr, nullptr, toCef(scheme), request);
  if (!handler) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  (new EngineResourceJob(job, handler, request))->Start();
}
