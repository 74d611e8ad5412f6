// Where the client wants a download saved; only honoured while the handler runs.
#pragma once

#include "cef_download_handler.h"

class EngineBeforeDownloadCallback : public CefBeforeDownloadCallback {
 public:
  void Continue(const CefString& download_path, bool show_dialog) override;

  bool Called() const { return FCalled; }
  const CefString& Path() const { return FPath; }
  bool ShowDialog() const { return FShowDialog; }
  // After the handler has returned the decision is made; later calls change nothing.
  void Close() { FClosed = true; }

 private:
  bool FCalled = false;
  bool FClosed = false;
  bool FShowDialog = false;
  CefString FPath;
};
