#include "EngineMenuModel.h"

#include <QAction>

#include "EngineString.h"

bool EngineMenuModel::Clear() {
  FItems.clear();
  return true;
}

bool EngineMenuModel::AddSeparator() {
  Item item;
  item.CommandId = -1;
  item.Type = MENUITEMTYPE_SEPARATOR;
  FItems.push_back(item);
  return true;
}

bool EngineMenuModel::AddItem(int command_id, const CefString& label) {
  return InsertItemAt(GetCount(), command_id, label);
}

bool EngineMenuModel::InsertItemAt(int index, int command_id, const CefString& label) {
  if (index < 0 || index > GetCount()) return false;
  Item item;
  item.CommandId = command_id;
  item.Label = toQt(label);
  FItems.insert(FItems.begin() + index, item);
  return true;
}

bool EngineMenuModel::Remove(int command_id) { return RemoveAt(GetIndexOf(command_id)); }

bool EngineMenuModel::RemoveAt(int index) {
  if (!InRange(index)) return false;
  FItems.erase(FItems.begin() + index);
  return true;
}

int EngineMenuModel::GetIndexOf(int command_id) {
  for (int i = 0; i < GetCount(); ++i)
    if (FItems[i].Type != MENUITEMTYPE_SEPARATOR && FItems[i].CommandId == command_id) return i;
  return -1;
}

int EngineMenuModel::GetCommandIdAt(int index) {
  return InRange(index) ? FItems[index].CommandId : -1;
}

CefString EngineMenuModel::GetLabelAt(int index) {
  return InRange(index) ? toCef(FItems[index].Label) : CefString();
}

cef_menu_item_type_t EngineMenuModel::GetTypeAt(int index) {
  return InRange(index) ? FItems[index].Type : MENUITEMTYPE_NONE;
}

bool EngineMenuModel::IsEnabledAt(int index) { return InRange(index) && FItems[index].Enabled; }

void EngineMenuModel::AddAction(QAction* action, int commandId) {
  if (action->isSeparator()) {
    AddSeparator();
    return;
  }
  Item item;
  item.CommandId = commandId;
  item.Label = action->text();
  item.Type = action->isCheckable() ? MENUITEMTYPE_CHECK : MENUITEMTYPE_COMMAND;
  item.Enabled = action->isEnabled();
  item.Checkable = action->isCheckable();
  item.Checked = action->isChecked();
  item.Action = action;
  FItems.push_back(item);
}

const EngineMenuModel::Item* EngineMenuModel::Find(int commandId) const {
  for (const Item& item : FItems)
    if (item.Type != MENUITEMTYPE_SEPARATOR && item.CommandId == commandId) return &item;
  return nullptr;
}

int EngineMenuModel::CommandId(QWebEnginePage::WebAction action) {
  switch (action) {
    case QWebEnginePage::Back: return MENU_ID_BACK;
    case QWebEnginePage::Forward: return MENU_ID_FORWARD;
    case QWebEnginePage::Reload: return MENU_ID_RELOAD;
    case QWebEnginePage::ReloadAndBypassCache: return MENU_ID_RELOAD_NOCACHE;
    case QWebEnginePage::Stop: return MENU_ID_STOPLOAD;
    case QWebEnginePage::Undo: return MENU_ID_UNDO;
    case QWebEnginePage::Redo: return MENU_ID_REDO;
    case QWebEnginePage::Cut: return MENU_ID_CUT;
    case QWebEnginePage::Copy: return MENU_ID_COPY;
    case QWebEnginePage::Paste: return MENU_ID_PASTE;
    case QWebEnginePage::SelectAll: return MENU_ID_SELECT_ALL;
    case QWebEnginePage::PasteAndMatchStyle: return MENU_ID_PASTE_AND_MATCH_STYLE;
    case QWebEnginePage::ViewSource: return MENU_ID_VIEW_SOURCE;
    default: return kStandardCommandBase + int(action);
  }
}
