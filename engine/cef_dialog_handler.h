#pragma once

#include <vector>

#include "cef_browser.h"

// What a page wants from a file dialog.
typedef enum {
  FILE_DIALOG_OPEN = 0,           // one existing file
  FILE_DIALOG_OPEN_MULTIPLE = 1,  // one or more existing files
  FILE_DIALOG_OPEN_FOLDER = 2,    // a folder, whose files the page then gets
  FILE_DIALOG_SAVE = 3,           // a file to write, new or not
} cef_file_dialog_mode_t;

// The answer to one file dialog, given at most once; later calls are ignored.
class CefFileDialogCallback : public virtual CefBaseRefCounted {
 public:
  // file_paths: absolute paths; an empty list is the same as Cancel.
  virtual void Continue(const std::vector<CefString>& file_paths) = 0;
  virtual void Cancel() = 0;
};

class CefDialogHandler : public virtual CefBaseRefCounted {
 public:
  // A page wants files chosen (a file input, a script's file picker). title may be empty;
  // default_file_path is a proposed name or folder, possibly empty; accept_filters holds the
  // page's accepted types as it gave them: MIME types ("image/png", "image/*") and endings
  // (".pdf"). True when the handler answers through callback, now or later (the page waits);
  // a callback released unanswered cancels. False leaves the engine's own dialog.
  virtual bool OnFileDialog(CefRefPtr<CefBrowser> browser, cef_file_dialog_mode_t mode,
                            const CefString& title, const CefString& default_file_path,
                            const std::vector<CefString>& accept_filters,
                            CefRefPtr<CefFileDialogCallback> callback) {
    return false;
  }
};
