#include "TOnScreenKeyboard.h"

#include <dlfcn.h>

#include <QString>

namespace {

// The keyboard's settings object, shared by its QML, has no public C++ interface; its exported
// members are reached in the library the input method plugin has loaded.
using InstanceFunction = void* (*)();
using SetLocaleFunction = void (*)(void*, const QString&);
using SetLocalesFunction = void (*)(void*, const QList<QString>&);
constexpr const char* kLibrary = "libQt6VirtualKeyboard.so.6";
constexpr const char* kInstance = "_ZN17QtVirtualKeyboard8Settings8instanceEv";
constexpr const char* kSetLocale = "_ZN17QtVirtualKeyboard8Settings9setLocaleERK7QString";
constexpr const char* kSetActiveLocales = "_ZN17QtVirtualKeyboard8Settings16setActiveLocalesERK5QListI7QStringE";

}  // namespace

void TOnScreenKeyboard::ChooseInputMethod() { qputenv("QT_IM_MODULE", QByteArrayLiteral("qtvirtualkeyboard")); }

bool TOnScreenKeyboard::SetLayouts(const QStringList& layouts) {
  if (layouts.isEmpty()) return true;
  // Only the copy the input method loaded counts: nothing is loaded here.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (!library) return false;
  const auto instance = reinterpret_cast<InstanceFunction>(dlsym(library, kInstance));
  const auto setLocale = reinterpret_cast<SetLocaleFunction>(dlsym(library, kSetLocale));
  const auto setActiveLocales = reinterpret_cast<SetLocalesFunction>(dlsym(library, kSetActiveLocales));
  void* settings = instance ? instance() : nullptr;
  const bool reached = settings && setLocale && setActiveLocales;
  if (reached) {
    setActiveLocales(settings, layouts);
    setLocale(settings, layouts.first());
  }
  dlclose(library);
  return reached;
}
