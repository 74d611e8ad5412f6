#pragma once

#include "cef_base.h"
#include "cef_types.h"

class CefRequest : public virtual CefBaseRefCounted {
 public:
  virtual bool IsReadOnly() = 0;
  virtual CefString GetURL() = 0;
  // Replaces the URL before the request is sent.
  virtual void SetURL(const CefString& url) = 0;
  virtual CefString GetMethod() = 0;
  virtual cef_resource_type_t GetResourceType() = 0;
  // For a navigation: how it came about; TT_LINK for any other request.
  virtual cef_transition_type_t GetTransitionType() = 0;
};
