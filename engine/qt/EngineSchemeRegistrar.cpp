#include "EngineSchemeRegistrar.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>

#include "EngineString.h"

bool EngineSchemeRegistrar::AddCustomScheme(const CefString& scheme_name, bool is_standard,
                                            bool is_local, bool /*is_display_isolated*/) {
  const QByteArray name = toQt(scheme_name).toLower().toLatin1();
  // Qt WebEngine reads its schemes once, when its context starts; later ones would be lost.
  if (name.isEmpty() || QCoreApplication::instance()) return false;
  if (QWebEngineUrlScheme::schemeByName(name).name() == name) return true;
  QWebEngineUrlScheme scheme(name);
  scheme.setSyntax(is_standard ? QWebEngineUrlScheme::Syntax::Host
                               : QWebEngineUrlScheme::Syntax::Path);
  QWebEngineUrlScheme::Flags flags;
  if (is_local) flags |= QWebEngineUrlScheme::LocalScheme;
  scheme.setFlags(flags);
  QWebEngineUrlScheme::registerScheme(scheme);
  return true;
}
