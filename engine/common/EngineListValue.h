// The argument list of a process message: a small ordered list of simple values.
#pragma once

#include <variant>
#include <vector>

#include "cef_values.h"

class EngineListValue : public CefListValue {
 public:
  bool IsValid() override { return true; }
  size_t GetSize() override;
  bool SetSize(size_t size) override;
  cef_value_type_t GetType(size_t index) override;
  CefString GetString(size_t index) override;
  bool SetString(size_t index, const CefString& value) override;
  int GetInt(size_t index) override;
  bool SetInt(size_t index, int value) override;
  bool GetBool(size_t index) override;
  bool SetBool(size_t index, bool value) override;

 private:
  // monostate is a null item (what SetSize adds).
  using Item = std::variant<std::monostate, bool, int, CefString>;
  bool Set(size_t index, Item item);
  std::vector<Item> FItems;
};
