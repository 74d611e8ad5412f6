#include "TCefRTTIExtension.h"

#include <QString>

#include "app/CefWrappers.h"

namespace {

// Native data of the objects built by `$g`: which handler and class they belong to.
class TClassData : public CefBaseRefCounted {
 public:
  explicit TClassData(const CefV8Handler* owner) : Owner(owner) {}
  const CefV8Handler* const Owner;
};

CefRefPtr<CefV8Value> ToScriptValue(const TScriptResult& result) {
  struct Convert {
    CefRefPtr<CefV8Value> operator()(std::monostate) { return CefV8ValueCreateUndefined(); }
    CefRefPtr<CefV8Value> operator()(bool v) { return CefV8ValueCreateBool(v); }
    CefRefPtr<CefV8Value> operator()(int v) { return CefV8ValueCreateInt(v); }
    CefRefPtr<CefV8Value> operator()(double v) { return CefV8ValueCreateDouble(v); }
    CefRefPtr<CefV8Value> operator()(const CefString& v) { return CefV8ValueCreateString(v); }
  };
  return std::visit(Convert{}, result);
}

}  // namespace

TCefRTTIExtension::TCefRTTIExtension(TScriptClass exposedClass)
    : FClass(std::move(exposedClass)) {}

CefString TCefRTTIExtension::ExtensionSource(const CefString& name) {
  // The classic template: %s and %0:s both stand for the extension name.
  const QString source =
      QStringLiteral(
          "__defineSetter__('%1', function(v){native function $s();$s(v)});"
          "__defineGetter__('%1', function(){native function $g();return $g()});")
          .arg(QString::fromStdU16String(name));
  return source.toStdU16String();
}

bool TCefRTTIExtension::Register(const CefString& name, const TScriptClass& exposedClass) {
  return CefRegisterExtension(name, ExtensionSource(name), new TCefRTTIExtension(exposedClass));
}

CefRefPtr<CefV8Value> TCefRTTIExtension::NewClassObject() {
  CefRefPtr<CefV8Value> object = CefV8ValueCreateObject(new TClassData(this));
  if (!object) return nullptr;
  for (const auto& function : FClass.Functions)
    object->SetValue(function.Name, CefV8ValueCreateFunction(function.Name, this));
  return object;
}

bool TCefRTTIExtension::IsOwnObject(CefRefPtr<CefV8Value> object) {
  auto* data = dynamic_cast<TClassData*>(object->GetUserData().get());
  return data && data->Owner == this;
}

bool TCefRTTIExtension::Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                                const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                                CefString& exception) {
  if (!object) return false;

  if (!IsOwnObject(object)) {
    // Calls from the extension source itself, whose receiver is the global object.
    if (name == u"$g") {
      CefRefPtr<CefV8Value> created = NewClassObject();
      if (!created) return false;
      retval = created;
      return true;
    }
    // Assigning to the global accepts and ignores the value: the class stays exposed.
    return name == u"$s";
  }

  const TScriptFunction* function = FClass.Find(name);
  if (!function || static_cast<int>(arguments.size()) != function->ParameterCount) return false;
  CefRefPtr<CefV8Value> result = ToScriptValue(function->Invoke());
  if (!result) return false;
  retval = result;
  return true;
}
