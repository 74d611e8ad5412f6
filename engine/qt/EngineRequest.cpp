#include "EngineRequest.h"

#include <algorithm>

#include "EngineString.h"

EngineRequest::EngineRequest(CefString url, CefString method, cef_resource_type_t type,
                             bool readOnly, cef_transition_type_t transition)
    : FUrl(std::move(url)),
      FMethod(std::move(method)),
      FType(type),
      FTransition(transition),
      FReadOnly(readOnly) {}

void EngineRequest::SetURL(const CefString& url) {
  if (FReadOnly || url == FUrl) return;
  FUrl = url;
  FUrlChanged = true;
}

void EngineRequest::SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) {
  if (FReadOnly || name.empty()) return;
  const QString wanted = toQt(name);
  const auto same = std::find_if(FHeaders.begin(), FHeaders.end(), [&wanted](const auto& header) {
    return toQt(header.first).compare(wanted, Qt::CaseInsensitive) == 0;
  });
  if (same == FHeaders.end()) {
    FHeaders.emplace_back(name, value);
  } else if (overwrite) {
    same->second = value;
  }
}
