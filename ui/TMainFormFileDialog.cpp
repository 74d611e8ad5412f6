// The window's handler of a page's file dialogs: open, the engine's own dialog as always;
// locked down, only the upload folder's files through Quessel's own chooser, or none.
#include "kiosk/LoggedAddress.h"
#include "app/TEventLog.h"
#include "kiosk/TLockdown.h"
#include "kiosk/TUploadChooser.h"
#include "TMainForm.h"

void TMainForm::crmFileDialog(QObject*, CefRefPtr<CefBrowser> browser, cef_file_dialog_mode_t mode,
                              const CefString&, const CefString&,
                              const std::vector<CefString>& acceptFilters,
                              CefRefPtr<CefFileDialogCallback> callback, bool& Result) {
  if (!FLockdown->Enabled() || !callback) return;
  Result = true;
  // A folder would hand the page everything below it, and saving writes to the disk.
  if (mode == FILE_DIALOG_OPEN_FOLDER) {
    RefuseFileDialog(browser, "folders are not allowed",
                     QStringLiteral("Choosing folders is not allowed on this computer."));
  } else if (mode == FILE_DIALOG_SAVE) {
    RefuseFileDialog(browser, "saving is not allowed",
                     QStringLiteral("Saving files from a page is not allowed on this computer."));
  } else if (FLockdown->UploadFolder().isEmpty()) {
    RefuseFileDialog(browser, "no upload folder",
                     QStringLiteral("Choosing files is not allowed on this computer."));
  } else {
    QStringList filters;
    for (const CefString& filter : acceptFilters) filters << QString::fromStdU16String(filter);
    TUploadChooser chooser(FLockdown->UploadFolder(), mode == FILE_DIALOG_OPEN_MULTIPLE, filters,
                           this);
    QStringList files;
    if (chooser.exec() == QDialog::Accepted) files = chooser.ChosenFiles();
    std::vector<CefString> paths;
    for (const QString& file : files) paths.push_back(file.toStdU16String());
    if (paths.empty()) {
      callback->Cancel();
    } else {
      callback->Continue(paths);
    }
    return;
  }
  callback->Cancel();
}

void TMainForm::RefuseFileDialog(CefRefPtr<CefBrowser> browser, const char* why,
                                 const QString& notice) {
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  const QString page = frame ? QString::fromStdU16String(frame->GetURL()) : QString();
  TEventLog::Event("lockdown-refused",
                   QStringLiteral("refused a file dialog of %1 (%2)")
                       .arg(page.isEmpty() ? QStringLiteral("a page") : LoggedAddress(page), QLatin1String(why)),
                   {{"KIND", QStringLiteral("file-dialog")}, {"HOST", LoggedHost(page)}});
  ShowNotice(notice);
}
