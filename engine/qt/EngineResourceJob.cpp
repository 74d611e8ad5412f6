#include "EngineResourceJob.h"

#include "EngineResourceCallback.h"
#include "EngineResourceDevice.h"
#include "EngineResponse.h"
#include "EngineString.h"

EngineResourceJob::EngineResourceJob(QWebEngineUrlRequestJob* job,
                                     CefRefPtr<CefResourceHandler> handler,
                                     CefRefPtr<CefRequest> request)
    : QObject(job), FJob(job), FHandler(std::move(handler)), FRequest(std::move(request)) {}

EngineResourceJob::~EngineResourceJob() {
  if (!FReplied && FHandler) FHandler->Cancel();
}

void EngineResourceJob::Start() {
  // The handler may continue from any thread; the callback brings it back to this one, where
  // the job may be gone by then.
  QPointer<EngineResourceJob> self(this);
  CefRefPtr<CefCallback> callback = new EngineResourceCallback(
      [self] {
        if (self) self->HeadersReady();
      },
      [self] {
        if (self) self->Fail(QWebEngineUrlRequestJob::RequestAborted);
      });
  if (!FHandler->ProcessRequest(FRequest, callback)) Fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void EngineResourceJob::Fail(QWebEngineUrlRequestJob::Error error) {
  if (FReplied) return;
  FReplied = true;
  if (FJob) FJob->fail(error);
}

void EngineResourceJob::HeadersReady() {
  if (FReplied || !FJob) return;
  CefRefPtr<EngineResponse> response = new EngineResponse;
  int64_t length = -1;
  CefString redirect;
  FHandler->GetResponseHeaders(response, length, redirect);
  FReplied = true;
  if (!redirect.empty()) {
    FJob->redirect(QUrl(toQt(redirect)));
    return;
  }
  // Qt WebEngine sends no status of a custom scheme: the handler's body goes out as it is,
  // an error page included.
  QString mime = toQt(response->GetMimeType());
  if (mime.isEmpty()) mime = QStringLiteral("application/octet-stream");
  auto* device = new EngineResourceDevice(FHandler);
  device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  connect(FJob, &QObject::destroyed, device, &QObject::deleteLater);
  FJob->reply(mime.toUtf8(), device);
}
