#pragma once

#include "cef_base.h"
#include "cef_types.h"

// The items of a context menu before it is shown; separators count as items.
class CefMenuModel : public virtual CefBaseRefCounted {
 public:
  virtual bool Clear() = 0;
  virtual int GetCount() = 0;
  virtual bool AddSeparator() = 0;
  virtual bool AddItem(int command_id, const CefString& label) = 0;
  virtual bool InsertItemAt(int index, int command_id, const CefString& label) = 0;
  virtual bool Remove(int command_id) = 0;
  // False (and no change) when index is out of range.
  virtual bool RemoveAt(int index) = 0;
  virtual int GetIndexOf(int command_id) = 0;
  virtual int GetCommandIdAt(int index) = 0;
  virtual CefString GetLabelAt(int index) = 0;
  virtual cef_menu_item_type_t GetTypeAt(int index) = 0;
  virtual bool IsEnabledAt(int index) = 0;
};
