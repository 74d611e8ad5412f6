// The names of the native-call protocol between a page's runtime (runtime.js) and the engine.
// Each name on the wire is spelled here only: the codec uses these constants, and the runtime
// receives them by role (config.key.<role>, config.tag.<role>, config.number.<role>).
// Relies on Qt Core only.
#pragma once

#include <QLatin1String>

namespace BridgeProtocol {

// Keys of a request, a value and an object member.
namespace Key {
inline constexpr QLatin1String Document("doc");   // the document's token
inline constexpr QLatin1String Open("open");      // asks for a fresh token
inline constexpr QLatin1String Top("top");        // ... for a window's main frame
inline constexpr QLatin1String Extension("x");    // extension index of a `native function`
inline constexpr QLatin1String Name("name");      // its name; a function value's name
inline constexpr QLatin1String Function("f");     // id of a native function value
inline constexpr QLatin1String Receiver("recv");
inline constexpr QLatin1String Arguments("args");
inline constexpr QLatin1String Released("rel");   // ids the page no longer holds
inline constexpr QLatin1String Tag("t");
inline constexpr QLatin1String Value("v");
inline constexpr QLatin1String Id("id");
inline constexpr QLatin1String Members("m");
inline constexpr QLatin1String MemberKey("k");
}  // namespace Key

// Value tags.
namespace Tag {
inline constexpr QLatin1String Undefined("u");
inline constexpr QLatin1String Null("n");
inline constexpr QLatin1String Bool("b");
inline constexpr QLatin1String Int("i");
inline constexpr QLatin1String Double("d");
inline constexpr QLatin1String String("s");
inline constexpr QLatin1String Object("o");
inline constexpr QLatin1String Function("f");
inline constexpr QLatin1String Global("g");     // the global object as receiver
inline constexpr QLatin1String Exception("x");  // an answer: throw this message
inline constexpr QLatin1String Reference("r");  // an answer: the object or function of this id, again
inline constexpr QLatin1String UnknownDocument("z");  // an answer: no table under that token (any more)
}  // namespace Tag

// Doubles that JSON has no number for, sent as text.
namespace Number {
inline constexpr QLatin1String NaN("NaN");
inline constexpr QLatin1String Infinity("Infinity");
inline constexpr QLatin1String NegativeInfinity("-Infinity");
inline constexpr QLatin1String NegativeZero("-0");
}  // namespace Number

struct Name {
  const char* Role;  // how the runtime refers to it
  QLatin1String Wire;
};

inline constexpr Name kKeys[] = {
    {"document", Key::Document}, {"open", Key::Open},         {"top", Key::Top},
    {"extension", Key::Extension}, {"name", Key::Name},       {"function", Key::Function},
    {"receiver", Key::Receiver}, {"arguments", Key::Arguments}, {"released", Key::Released},
    {"tag", Key::Tag},           {"value", Key::Value},       {"id", Key::Id},
    {"members", Key::Members},   {"memberKey", Key::MemberKey}};

inline constexpr Name kTags[] = {
    {"undefined", Tag::Undefined}, {"null", Tag::Null},       {"bool", Tag::Bool},
    {"int", Tag::Int},             {"double", Tag::Double},   {"string", Tag::String},
    {"object", Tag::Object},       {"function", Tag::Function}, {"global", Tag::Global},
    {"exception", Tag::Exception}, {"reference", Tag::Reference},
    {"unknownDocument", Tag::UnknownDocument}};

inline constexpr Name kNumbers[] = {{"nan", Number::NaN},
                                    {"infinity", Number::Infinity},
                                    {"negativeInfinity", Number::NegativeInfinity},
                                    {"negativeZero", Number::NegativeZero}};

}  // namespace BridgeProtocol
