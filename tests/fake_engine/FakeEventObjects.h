// The engine objects that come with an event: each one is plain scripted state and records
// what a handler did to it.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "cef_context_menu_handler.h"
#include "cef_dialog_handler.h"
#include "cef_download_handler.h"
#include "cef_process_message.h"
#include "cef_request_handler.h"

class FakeRequest : public CefRequest {
 public:
  explicit FakeRequest(const QString& url, const QString& method = QStringLiteral("GET"),
                       cef_resource_type_t type = RT_MAIN_FRAME,
                       cef_transition_type_t transition = TT_LINK)
      : Url(url), Method(method), Type(type), Transition(transition) {}

  bool IsReadOnly() override { return false; }
  CefString GetURL() override;
  void SetURL(const CefString& url) override;
  CefString GetMethod() override { return Method.toStdU16String(); }
  cef_resource_type_t GetResourceType() override { return Type; }
  cef_transition_type_t GetTransitionType() override { return Transition; }
  void SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) override;

  QString Url;
  QString Method;
  cef_resource_type_t Type;
  cef_transition_type_t Transition;
  QStringList SetUrls;  // every SetURL, in order
  QHash<QString, QString> Headers;  // by lower-case name
};

class FakeMenuModel : public CefMenuModel {
 public:
  struct Item {
    int commandId;
    QString label;
    cef_menu_item_type_t type;
  };

  // itemCount command items with identifiers 100, 101, ... and labels "Item 0", "Item 1", ...
  explicit FakeMenuModel(int itemCount);

  bool Clear() override;
  int GetCount() override;
  bool AddSeparator() override;
  bool AddItem(int command_id, const CefString& label) override;
  bool InsertItemAt(int index, int command_id, const CefString& label) override;
  bool Remove(int command_id) override;
  bool RemoveAt(int index) override;
  int GetIndexOf(int command_id) override;
  int GetCommandIdAt(int index) override;
  CefString GetLabelAt(int index) override;
  cef_menu_item_type_t GetTypeAt(int index) override;
  bool IsEnabledAt(int index) override;

  QStringList Labels() const;

  std::vector<Item> Items;

 private:
  bool InRange(int index) const { return index >= 0 && index < int(Items.size()); }
};

class FakeContextMenuParams : public CefContextMenuParams {
 public:
  FakeContextMenuParams(int x, int y) : X(x), Y(y) {}

  int GetXCoord() override;
  int GetYCoord() override;
  int GetTypeFlags() override { return CM_TYPEFLAG_PAGE; }
  CefString GetLinkUrl() override { return {}; }
  CefString GetPageUrl() override { return {}; }
  CefString GetSelectionText() override { return {}; }
  bool IsEditable() override { return false; }

  int X;
  int Y;
};

class FakeDownloadItem : public CefDownloadItem {
 public:
  FakeDownloadItem(bool inProgress, int percent) : InProgress(inProgress), Percent(percent) {}

  bool IsValid() override { return true; }
  bool IsInProgress() override;
  bool IsComplete() override { return Complete; }
  bool IsCanceled() override { return Canceled; }
  int GetPercentComplete() override;
  int64_t GetTotalBytes() override { return Total; }
  int64_t GetReceivedBytes() override { return Received >= 0 ? Received : Percent < 0 ? 0 : Percent; }
  CefString GetFullPath() override { return FullPath.toStdU16String(); }
  uint32_t GetId() override { return Id; }
  CefString GetURL() override { return Url.toStdU16String(); }
  CefString GetSuggestedFileName() override { return {}; }
  CefString GetMimeType() override { return {}; }

  bool InProgress;
  int Percent;
  bool Complete = false;
  bool Canceled = false;
  int64_t Total = 100;     // negative: unknown
  int64_t Received = -1;   // negative: Percent of Total's 100
  uint32_t Id = 1;
  QString Url;
  QString FullPath;
};

class FakeBeforeDownloadCallback : public CefBeforeDownloadCallback {
 public:
  void Continue(const CefString& download_path, bool show_dialog) override;

  std::vector<std::pair<QString, bool>> Continued;  // (path, show_dialog) of every call
};

class FakeDownloadItemCallback : public CefDownloadItemCallback {
 public:
  void Cancel() override;

  int Cancels = 0;
};

class FakeCertificateCallback : public CefAllowCertificateErrorCallback {
 public:
  void Continue(bool allow) override;

  std::vector<bool> Answers;
};

class FakeFileDialogCallback : public CefFileDialogCallback {
 public:
  void Continue(const std::vector<CefString>& file_paths) override;
  void Cancel() override;

  std::vector<QStringList> Continued;  // the paths of every Continue
  int Cancels = 0;
};

// Its arguments are the real engine's list: strings, ints, bools, and null for a null QVariant.
class FakeProcessMessage : public CefProcessMessage {
 public:
  FakeProcessMessage(const QString& name, const QVariantList& arguments = {});

  bool IsValid() override { return true; }
  CefString GetName() override;
  CefRefPtr<CefListValue> GetArgumentList() override;

  QString Name;
  CefRefPtr<CefListValue> Arguments;
};
