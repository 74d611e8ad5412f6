#include "FakeEventObjects.h"

#include "EngineListValue.h"
#include "FakeEngine.h"
#include "FakeEngineState.h"

using FakeEngine::Log;

// --- FakeRequest --------------------------------------------------------------------------------

CefString FakeRequest::GetURL() {
  Log(QStringLiteral("GetURL"));
  return toCef(Url);
}

void FakeRequest::SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) {
  const QString key = QString::fromStdU16String(name).toLower();
  if (overwrite || !Headers.contains(key)) Headers.insert(key, QString::fromStdU16String(value));
}

void FakeRequest::SetURL(const CefString& url) {
  Url = toQt(url);
  SetUrls.append(Url);
  Log(QStringLiteral("SetURL(%1)").arg(Url));
}

// --- FakeMenuModel ------------------------------------------------------------------------------

FakeMenuModel::FakeMenuModel(int itemCount) {
  for (int i = 0; i < itemCount; ++i)
    Items.push_back({100 + i, QStringLiteral("Item %1").arg(i), MENUITEMTYPE_COMMAND});
}

bool FakeMenuModel::Clear() {
  Log(QStringLiteral("Clear"));
  Items.clear();
  return true;
}

int FakeMenuModel::GetCount() { return int(Items.size()); }

bool FakeMenuModel::AddSeparator() {
  Log(QStringLiteral("AddSeparator"));
  Items.push_back({-1, QString(), MENUITEMTYPE_SEPARATOR});
  return true;
}

bool FakeMenuModel::AddItem(int command_id, const CefString& label) {
  Log(QStringLiteral("AddItem(%1,%2)").arg(command_id).arg(toQt(label)));
  Items.push_back({command_id, toQt(label), MENUITEMTYPE_COMMAND});
  return true;
}

bool FakeMenuModel::InsertItemAt(int index, int command_id, const CefString& label) {
  Log(QStringLiteral("InsertItemAt(%1,%2,%3)").arg(index).arg(command_id).arg(toQt(label)));
  if (index < 0 || index > int(Items.size())) return false;
  Items.insert(Items.begin() + index, {command_id, toQt(label), MENUITEMTYPE_COMMAND});
  return true;
}

bool FakeMenuModel::Remove(int command_id) {
  Log(QStringLiteral("Remove(%1)").arg(command_id));
  const int index = GetIndexOf(command_id);
  if (index < 0) return false;
  Items.erase(Items.begin() + index);
  return true;
}

bool FakeMenuModel::RemoveAt(int index) {
  Log(QStringLiteral("RemoveAt(%1)").arg(index));
  if (!InRange(index)) return false;
  Items.erase(Items.begin() + index);
  return true;
}

int FakeMenuModel::GetIndexOf(int command_id) {
  for (size_t i = 0; i < Items.size(); ++i) {
    if (Items[i].commandId == command_id) return int(i);
  }
  return -1;
}

int FakeMenuModel::GetCommandIdAt(int index) { return InRange(index) ? Items[index].commandId : -1; }
CefString FakeMenuModel::GetLabelAt(int index) {
  return InRange(index) ? toCef(Items[index].label) : CefString();
}
cef_menu_item_type_t FakeMenuModel::GetTypeAt(int index) {
  return InRange(index) ? Items[index].type : MENUITEMTYPE_NONE;
}
bool FakeMenuModel::IsEnabledAt(int index) { return InRange(index); }

QStringList FakeMenuModel::Labels() const {
  QStringList labels;
  for (const Item& item : Items) labels.append(item.label);
  return labels;
}

// --- FakeContextMenuParams ----------------------------------------------------------------------

int FakeContextMenuParams::GetXCoord() {
  Log(QStringLiteral("GetXCoord"));
  return X;
}

int FakeContextMenuParams::GetYCoord() {
  Log(QStringLiteral("GetYCoord"));
  return Y;
}

// --- Downloads ----------------------------------------------------------------------------------

bool FakeDownloadItem::IsInProgress() {
  Log(QStringLiteral("IsInProgress"));
  return InProgress;
}

int FakeDownloadItem::GetPercentComplete() {
  Log(QStringLiteral("GetPercentComplete"));
  return Percent;
}

void FakeBeforeDownloadCallback::Continue(const CefString& download_path, bool show_dialog) {
  Continued.emplace_back(toQt(download_path), show_dialog);
  Log(QStringLiteral("Continue(%1,%2)").arg(toQt(download_path)).arg(show_dialog ? 1 : 0));
}

void FakeDownloadItemCallback::Cancel() {
  ++Cancels;
  Log(QStringLiteral("Cancel"));
}

void FakeCertificateCallback::Continue(bool allow) {
  Answers.push_back(allow);
  Log(QStringLiteral("Continue(%1)").arg(allow ? 1 : 0));
}

void FakeFileDialogCallback::Continue(const std::vector<CefString>& file_paths) {
  QStringList paths;
  for (const CefString& path : file_paths) paths << toQt(path);
  Continued.push_back(paths);
  Log(QStringLiteral("Continue(%1)").arg(paths.join(u',')));
}

void FakeFileDialogCallback::Cancel() {
  ++Cancels;
  Log(QStringLiteral("Cancel"));
}

// --- FakeProcessMessage -------------------------------------------------------------------------

FakeProcessMessage::FakeProcessMessage(const QString& name, const QVariantList& arguments)
    : Name(name), Arguments(new EngineListValue) {
  Arguments->SetSize(size_t(arguments.size()));
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QVariant& value = arguments[i];
    switch (value.typeId()) {
      case QMetaType::UnknownType: break;  // stays null
      case QMetaType::Bool: Arguments->SetBool(size_t(i), value.toBool()); break;
      case QMetaType::Int: Arguments->SetInt(size_t(i), value.toInt()); break;
      default: Arguments->SetString(size_t(i), toCef(value.toString()));
    }
  }
}

CefString FakeProcessMessage::GetName() {
  Log(QStringLiteral("GetName"));
  return toCef(Name);
}

CefRefPtr<CefListValue> FakeProcessMessage::GetArgumentList() {
  Log(QStringLiteral("GetArgumentList"));
  return Arguments.get();
}
