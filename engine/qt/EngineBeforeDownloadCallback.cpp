#include "EngineBeforeDownloadCallback.h"

void EngineBeforeDownloadCallback::Continue(const CefString& download_path, bool show_dialog) {
  if (FClosed) return;
  FCalled = true;
  FPath = download_path;
  FShowDialog = show_dialog;
}
