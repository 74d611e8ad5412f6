// Downloads of the profile: the client chooses the target (with a save dialog if it asks for
// one) and hears of the progress.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "cef_base.h"

class QWebEngineDownloadRequest;
class EngineBrowser;
class EngineBrowsers;

class EngineDownloads : public QObject {
  Q_OBJECT

 public:
  // The browsers outlive this object (the engine's owner drops the profile, and this with it,
  // first).
  EngineDownloads(const EngineBrowsers& browsers, QObject* parent) : QObject(parent), FBrowsers(browsers) {}
  // Runs inside Qt's signal: the download must be accepted or cancelled before it returns.
  void OnDownloadRequested(QWebEngineDownloadRequest* download);
  // Cancels every download still running (the browsing session ends).
  void CancelAll();

 private:
  // The save dialog, proposing path; empty when the user cancels.
  static QString AskForPath(const QString& path, QWidget* parent);
  static void PostUpdate(CefRefPtr<EngineBrowser> browser, QWebEngineDownloadRequest* download);

  const EngineBrowsers& FBrowsers;
  QList<QPointer<QWebEngineDownloadRequest>> FAccepted;
};
