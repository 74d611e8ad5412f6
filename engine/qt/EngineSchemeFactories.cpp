#include "EngineSchemeFactories.h"

#include <algorithm>

void EngineSchemeFactories::Set(const QString& scheme, const QString& domain,
                                CefRefPtr<CefSchemeHandlerFactory> factory) {
  std::erase_if(FFactories, [&](const Factory& f) {
    return f.Scheme == scheme && f.Domain.compare(domain, Qt::CaseInsensitive) == 0;
  });
  if (factory) FFactories.push_back({scheme, domain, factory});
}

CefRefPtr<CefSchemeHandlerFactory> EngineSchemeFactories::Find(const QString& scheme,
                                                               const QString& host) const {
  CefRefPtr<CefSchemeHandlerFactory> any;
  for (const Factory& f : FFactories) {
    if (f.Scheme != scheme) continue;
    if (f.Domain.compare(host, Qt::CaseInsensitive) == 0) return f.Handler;
    if (f.Domain.isEmpty()) any = f.Handler;
  }
  return any;
}

bool EngineSchemeFactories::ServesStrings(const QString& scheme) const {
  return scheme == QLatin1String(kStringScheme) ||
         std::any_of(FFactories.begin(), FFactories.end(), [&](const Factory& f) { return f.Scheme == scheme; });
}

QStringList EngineSchemeFactories::Schemes() const {
  QStringList schemes;
  for (const Factory& f : FFactories)
    if (!schemes.contains(f.Scheme)) schemes << f.Scheme;
  return schemes;
}
