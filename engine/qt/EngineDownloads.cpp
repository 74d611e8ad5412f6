#include "EngineDownloads.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>

#include "EngineBeforeDownloadCallback.h"
#include "EngineBrowser.h"
#include "EngineView.h"
#include "EngineBrowsers.h"
#include "EngineDownloadItem.h"
#include "EngineDownloadItemCallback.h"
#include "EngineString.h"
#include "EngineView.h"

void EngineDownloads::OnDownloadRequested(QWebEngineDownloadRequest* download) {
  CefRefPtr<EngineBrowser> browser = FBrowsers.ForPage(download->page());
  CefRefPtr<CefClient> client = browser ? browser->Client() : nullptr;
  CefRefPtr<CefDownloadHandler> handler = client ? client->GetDownloadHandler() : nullptr;
  if (!handler) {
    download->cancel();
    return;
  }
  CefRefPtr<EngineBeforeDownloadCallback> callback = new EngineBeforeDownloadCallback;
  handler->OnBeforeDownload(browser, new EngineDownloadItem(*download),
                            toCef(download->suggestedFileName()), callback);
  callback->Close();
  if (!callback->Called()) {
    download->cancel();
    return;
  }
  QString path = toQt(callback->Path());
  if (path.isEmpty())
    path = QDir(download->downloadDirectory()).filePath(download->suggestedFileName());
  if (callback->ShowDialog()) {
    QWidget* parent = browser->View() ? browser->View()->window() : nullptr;
    path = AskForPath(path, parent);
    if (path.isEmpty() || browser->IsClosed()) {
      download->cancel();
      return;
    }
  }
  const QFileInfo target(path);
  download->setDownloadDirectory(target.absolutePath());
  download->setDownloadFileName(target.fileName());

  download->accept();
  FAccepted.removeAll(nullptr);
  FAccepted << download;
  // Qt learns the size only after the start; reported at once, a download of known size would
  // read as one of unknown size. Its first change of size or state reports it instead.
  if (download->totalBytes() >= 0) PostUpdate(browser, download);
  auto update = [browser, download] { PostUpdate(browser, download); };
  connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, update);
  connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this, update);
  connect(download, &QWebEngineDownloadRequest::stateChanged, this, update);
}

QString EngineDownloads::AskForPath(const QString& path, QWidget* parent) {
  QFileDialog dialog(parent, QObject::tr("Save File"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QFileInfo proposed(path);
  dialog.setDirectory(proposed.absolutePath());
  dialog.selectFile(proposed.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void EngineDownloads::PostUpdate(CefRefPtr<EngineBrowser> browser,
                                 QWebEngineDownloadRequest* download) {
  CefRefPtr<CefDownloadItem> item = new EngineDownloadItem(*download);
  CefRefPtr<CefDownloadItemCallback> callback = new EngineDownloadItemCallback(download);
  browser->Post([browser, item, callback](CefClient& c) {
    if (auto h = c.GetDownloadHandler()) h->OnDownloadUpdated(browser, item, callback);
  });
}

void EngineDownloads::CancelAll() {
  for (const QPointer<QWebEngineDownloadRequest>& download : std::as_const(FAccepted))
    if (download && !download->isFinished()) download->cancel();
  FAccepted.clear();
}
