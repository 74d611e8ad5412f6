#include "EngineListValue.h"

size_t EngineListValue::GetSize() { return FItems.size(); }

bool EngineListValue::SetSize(size_t size) {
  FItems.resize(size);
  return true;
}

cef_value_type_t EngineListValue::GetType(size_t index) {
  if (index >= FItems.size()) return VTYPE_INVALID;
  switch (FItems[index].index()) {
    case 0: return VTYPE_NULL;
    case 1: return VTYPE_BOOL;
    case 2: return VTYPE_INT;
    default: return VTYPE_STRING;
  }
}

CefString EngineListValue::GetString(size_t index) {
  if (index >= FItems.size()) return {};
  if (const auto* s = std::get_if<CefString>(&FItems[index])) return *s;
  return {};
}

int EngineListValue::GetInt(size_t index) {
  if (index >= FItems.size()) return 0;
  if (const auto* i = std::get_if<int>(&FItems[index])) return *i;
  if (const auto* b = std::get_if<bool>(&FItems[index])) return *b ? 1 : 0;
  return 0;
}

bool EngineListValue::GetBool(size_t index) {
  if (index >= FItems.size()) return false;
  if (const auto* b = std::get_if<bool>(&FItems[index])) return *b;
  if (const auto* i = std::get_if<int>(&FItems[index])) return *i != 0;
  return false;
}

bool EngineListValue::Set(size_t index, Item item) {
  // Setting past the end grows the list, as the engine's lists do.
  if (index >= FItems.size()) FItems.resize(index + 1);
  FItems[index] = std::move(item);
  return true;
}

bool EngineListValue::SetString(size_t index, const CefString& value) { return Set(index, value); }
bool EngineListValue::SetInt(size_t index, int value) { return Set(index, value); }
bool EngineListValue::SetBool(size_t index, bool value) { return Set(index, value); }
