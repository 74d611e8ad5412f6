// The items of a context menu, editable by the client before the menu is shown.
// Items of the engine's standard menu carry the interface's MENU_ID_* for the actions it names,
// else kStandardCommandBase + the QWebEnginePage::WebAction they stand for; separators count
// as items.
#pragma once

#include <vector>

#include <QPointer>
#include <QString>
#include <QWebEnginePage>

#include "cef_menu_model.h"

class QAction;

class EngineMenuModel : public CefMenuModel {
 public:
  static constexpr int kStandardCommandBase = 1000;
  // The command id of a standard item standing for action.
  static int CommandId(QWebEnginePage::WebAction action);

  struct Item {
    int CommandId = 0;
    QString Label;
    cef_menu_item_type_t Type = MENUITEMTYPE_COMMAND;
    bool Enabled = true;
    bool Checkable = false;
    bool Checked = false;
    QPointer<QAction> Action;  // the engine's own action behind a standard item
  };

  bool Clear() override;
  int GetCount() override { return static_cast<int>(FItems.size()); }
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

  void AddAction(QAction* action, int commandId);
  const std::vector<Item>& Items() const { return FItems; }
  const Item* Find(int commandId) const;

 private:
  bool InRange(int index) const { return index >= 0 && index < static_cast<int>(FItems.size()); }
  std::vector<Item> FItems;
};
