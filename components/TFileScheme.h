#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

#include "cef_resource_handler.h"

// Serves one request of the `local` scheme: a file, a folder listing or a "not found" page.
//
// Which file an address names, and which addresses are refused with 404 before the file system
// is touched, is TLocalPlace's business; the generated pages are TFileSchemePages'.
//
// Only regular files and folders are served. Anything else (a pipe, a device, a socket, a path
// that cannot be opened or listed) is 404; a file is opened without blocking, so a pipe swapped
// in under the name cannot stall the request.
//
// A file's bytes are streamed from the open file, chunk by chunk, never read whole. The status
// lives in the response object and in the page text: Qt WebEngine's scheme handlers cannot send
// an HTTP status code, so a page never sees 404 as a network status.
//
// The engine calls a handler on the main thread. One handler serves one request and shares
// nothing with other handlers or with the window.
class TFileScheme : public CefResourceHandler {
 public:
  TFileScheme();
  ~TFileScheme() override;

  bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override;
  void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& response_length,
                          CefString& redirectUrl) override;
  bool ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                    CefRefPtr<CefCallback> callback) override;
  void Cancel() override;

 private:
  void Serve(const QString& url);
  bool ServeFile(const QString& path, const QString& urlPath);
  bool ServeFolder(const QString& path, const QString& urlPath);
  void ServeNotFound(const QString& url);
  void ServePage(const QString& html);

  int FStatus = 0;
  QString FStatusText;
  QString FMimeType;
  // Exactly one of these carries the body: an open file or a generated page.
  std::unique_ptr<QFile> FFile;
  qint64 FFileLeft = 0;  // bytes still to send; the size when the file was opened
  QByteArray FPage;
  qsizetype FPageOffset = 0;
};
