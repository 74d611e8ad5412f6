#include "ScriptedResourceHandler.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

std::mutex CallsLock;
QStringList CallsMade;

class Factory : public CefSchemeHandlerFactory {
 public:
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       const CefString&, CefRefPtr<CefRequest>) override {
    return new ScriptedResourceHandler;
  }
};

}  // namespace

CefRefPtr<CefSchemeHandlerFactory> ScriptedResourceHandler::Factory() { return new ::Factory; }

QStringList ScriptedResourceHandler::Calls() {
  std::lock_guard l(CallsLock);
  return CallsMade;
}

void ScriptedResourceHandler::ClearCalls() {
  std::lock_guard l(CallsLock);
  CallsMade.clear();
}

void ScriptedResourceHandler::Note(const char* call) const {
  const bool main = QThread::currentThread() == QCoreApplication::instance()->thread();
  std::lock_guard l(CallsLock);
  CallsMade << QStringLiteral("%1 %2 %3").arg(FPath, QLatin1String(call), main ? "main" : "other");
}

void ScriptedResourceHandler::ContinueLater(CefRefPtr<CefCallback> callback, int delayMs,
                                            bool otherThread) const {
  if (otherThread) {
    std::thread([callback, delayMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      callback->Continue();
    }).detach();
  } else {
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [callback] { callback->Continue(); });
  }
}

bool ScriptedResourceHandler::ProcessRequest(CefRefPtr<CefRequest> request,
                                             CefRefPtr<CefCallback> callback) {
  FPath = QUrl(QString::fromStdU16String(request->GetURL())).path();
  Note("request");
  FBody = QStringLiteral("<!DOCTYPE html><title>%1</title><p>%2")
              .arg(FPath.mid(1), QString(100 * 1024, u'x'))
              .toUtf8();
  if (FPath == u"/pending") return true;  // never answers: only a cancel ends it
  if (FPath == u"/late" || FPath == u"/thread")
    ContinueLater(callback, 200, FPath == u"/thread");
  else
    callback->Continue();
  return true;
}

void ScriptedResourceHandler::GetResponseHeaders(CefRefPtr<CefResponse> response,
                                                 int64_t& response_length,
                                                 CefString& redirectUrl) {
  Note("headers");
  response->SetMimeType(u"text/html");
  response_length = FBody.size();
  if (FPath == u"/redirect") redirectUrl = u"local://scripted.test/now";
}

bool ScriptedResourceHandler::ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                                           CefRefPtr<CefCallback> callback) {
  Note("read");
  bytes_read = 0;
  if (FPath == u"/stalled") return true;  // the body never comes: only a cancel ends it
  if (FPath == u"/failing") {
    bytes_read = -1;  // the handler cannot go on
    return true;
  }
  if ((FPath == u"/late" || FPath == u"/thread") && !FBodyWaited) {
    FBodyWaited = true;
    ContinueLater(callback, 100, FPath == u"/thread");
    return true;
  }
  const qsizetype n = std::min<qsizetype>(bytes_to_read, FBody.size() - FSent);
  if (n <= 0) return false;
  std::memcpy(data_out, FBody.constData() + FSent, size_t(n));
  FSent += n;
  bytes_read = int(n);
  return true;
}

void ScriptedResourceHandler::Cancel() { Note("cancel"); }
