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
  // Sends the request with this header (replacing one of the same name when overwrite is true).
  // Only headers set here reach the network: the request shows none of the page's.
  virtual void SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) = 0;
};
