#include "EngineFileDialogCallback.h"

#include <QEventLoop>

#include "EngineString.h"

EngineFileDialogCallback::EngineFileDialogCallback() : FAnswer(std::make_shared<Answer>()) {}

// Released unanswered: the page's dialog was cancelled.
EngineFileDialogCallback::~EngineFileDialogCallback() { Give({}); }

void EngineFileDialogCallback::Continue(const std::vector<CefString>& file_paths) {
  QStringList files;
  for (const CefString& path : file_paths)
    if (!path.empty()) files << toQt(path);
  Give(files);
}

void EngineFileDialogCallback::Cancel() { Give({}); }

void EngineFileDialogCallback::Give(QStringList files) {
  if (FAnswer->given) return;
  FAnswer->given = true;
  FAnswer->files = std::move(files);
  if (FAnswer->waiting) FAnswer->waiting->quit();
}

void EngineFileDialogCallback::Wait(const std::shared_ptr<Answer>& answer) {
  if (answer->given) return;
  // A dialog of the page's own runs its events the same way (the engine waits inside it).
  QEventLoop loop;
  answer->waiting = &loop;
  loop.exec(QEventLoop::DialogExec);
  answer->waiting = nullptr;
}
