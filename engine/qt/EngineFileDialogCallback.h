// The answer to one file dialog of a page. The page's call into the engine waits for it:
// answered within the handler's call it returns at once, else Wait runs events until the
// client answers or lets the callback go (which cancels).
#pragma once

#include <memory>

#include <QStringList>

#include "cef_dialog_handler.h"

class QEventLoop;

class EngineFileDialogCallback : public CefFileDialogCallback {
 public:
  // What the page gets, kept apart from the callback so that the page can still read it once
  // the client has released the callback.
  struct Answer {
    bool given = false;
    QStringList files;
    QEventLoop* waiting = nullptr;
  };

  EngineFileDialogCallback();
  ~EngineFileDialogCallback() override;

  void Continue(const std::vector<CefString>& file_paths) override;
  void Cancel() override;

  std::shared_ptr<Answer> State() const { return FAnswer; }
  // The engine decided instead of the client; later answers are ignored.
  void Drop() { FAnswer->given = true; }
  // Runs events until answer is given; an answer given already returns at once.
  static void Wait(const std::shared_ptr<Answer>& answer);

 private:
  void Give(QStringList files);

  std::shared_ptr<Answer> FAnswer;
};
