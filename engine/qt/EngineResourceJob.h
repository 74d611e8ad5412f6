// One request of a custom scheme, served by a resource handler from the program: its headers
// once the handler has them, then its body through an EngineResourceDevice.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWebEngineUrlRequestJob>

#include "cef_resource_handler.h"

class EngineResourceJob : public QObject {
  Q_OBJECT

 public:
  EngineResourceJob(QWebEngineUrlRequestJob* job, CefRefPtr<CefResourceHandler> handler,
                    CefRefPtr<CefRequest> request);
  ~EngineResourceJob() override;
  void Start();

 private:
  void HeadersReady();
  void Fail(QWebEngineUrlRequestJob::Error error);

  QPointer<QWebEngineUrlRequestJob> FJob;
  CefRefPtr<CefResourceHandler> FHandler;
  CefRefPtr<CefRequest> FRequest;
  bool FReplied = false;
};
