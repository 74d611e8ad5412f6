// The program's scheme handler factories, by scheme and domain, and which schemes the engine
// serves documents handed over as strings under.
#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "cef_scheme.h"

class EngineSchemeFactories {
 public:
  // The scheme the engine serves LoadString pages under when the program uses no other.
  static constexpr const char* kStringScheme = "source";

  // Replaces the factory for scheme (lower case) and domain; a null factory removes it.
  void Set(const QString& scheme, const QString& domain, CefRefPtr<CefSchemeHandlerFactory> factory);
  // The factory for the host, else the scheme's factory for every domain; null when none.
  CefRefPtr<CefSchemeHandlerFactory> Find(const QString& scheme, const QString& host) const;
  // True when LoadString content under this scheme is served by the engine's own handler.
  bool ServesStrings(const QString& scheme) const;
  // The schemes that have a factory.
  QStringList Schemes() const;
  void Clear() { FFactories.clear(); }

 private:
  struct Factory {
    QString Scheme;
    QString Domain;
    CefRefPtr<CefSchemeHandlerFactory> Handler;
  };
  std::vector<Factory> FFactories;
};
