#pragma once

#include "cef_base.h"
#include "cef_types.h"

// An ordered list of simple values (the arguments of a process message).
class CefListValue : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual size_t GetSize() = 0;
  virtual bool SetSize(size_t size) = 0;
  virtual cef_value_type_t GetType(size_t index) = 0;
  // Text of the item; empty when missing or not a string.
  virtual CefString GetString(size_t index) = 0;
  virtual bool SetString(size_t index, const CefString& value) = 0;
  virtual int GetInt(size_t index) = 0;
  virtual bool SetInt(size_t index, int value) = 0;
  virtual bool GetBool(size_t index) = 0;
  virtual bool SetBool(size_t index, bool value) = 0;
};
