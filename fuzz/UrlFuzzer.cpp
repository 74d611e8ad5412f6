// Fuzzes the engine library's URL entry points: whatever cef_parse_url accepts must be rebuilt by
// cef_create_url, from its whole-address field and from its parts, into an address that parses
// to the same parts; with another host (the window's "home" rewrite) only the host and origin
// may change.
//
// Input: the first byte picks how the rest becomes text: UTF-8, or raw UTF-16 (lone surrogates
// included, as page script can make them).
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cef_capi.h"

namespace {

QString Show(const CefURLParts& p) {
  auto q = [](const CefString& s) { return QString::fromStdU16String(s); };
  return QStringList{q(p.spec), q(p.scheme), q(p.username), q(p.password), q(p.host), q(p.port),
                     q(p.origin), q(p.path), q(p.query)}
      .join(QStringLiteral(" | "));
}

[[noreturn]] void Fail(const char* what, const CefString& input, const CefURLParts& first,
                       const CefURLParts& again) {
  std::fprintf(stderr, "URL round trip broken: %s\n  input:  %s\n  parsed: %s\n  again:  %s\n", what,
               QString::fromStdU16String(input).toUtf8().constData(),
               Show(first).toUtf8().constData(), Show(again).toUtf8().constData());
  std::abort();
}

bool SameParts(const CefURLParts& a, const CefURLParts& b, bool withHost) {
  return a.scheme == b.scheme && a.username == b.username && a.password == b.password &&
         (!withHost || (a.host == b.host && a.origin == b.origin)) && a.port == b.port &&
         a.path == b.path && a.query == b.query;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const char* rest = reinterpret_cast<const char*>(data) + 1;
  const qsizetype n = qsizetype(size - 1);
  CefString input;
  if (data[0] & 1) {
    input.resize(size_t(n) / 2);
    std::memcpy(input.data(), rest, input.size() * sizeof(char16_t));
  } else {
    input = QString::fromUtf8(rest, n).toStdU16String();
  }
  CefURLParts parts;
  if (!cef_parse_url(&input, &parts)) return 0;

  // From the whole-address field: the canonical address comes back unchanged.
  CefString url;
  if (!cef_create_url(&parts, &url)) Fail("spec not rebuilt", input, parts, {});
  if (url != parts.spec) {
    CefURLParts again;
    again.spec = url;
    Fail("spec changed", input, parts, again);
  }

  // From the parts alone, and with another host when there is one.
  for (bool rehost : {false, true}) {
    if (rehost && parts.host.empty()) continue;
    CefURLParts built = parts;
    built.spec.clear();
    if (rehost) built.host = u"www.search.example";
    CefString rebuilt;
    if (!cef_create_url(&built, &rebuilt)) Fail("parts not rebuilt", input, parts, built);
    CefURLParts again;
    if (!cef_parse_url(&rebuilt, &again)) {
      again.spec = rebuilt;
      Fail("rebuilt address does not parse", input, parts, again);
    }
    if (!SameParts(parts, again, !rehost) || (rehost && again.host != built.host))
      Fail(rehost ? "parts changed with another host" : "parts changed", input, parts, again);
  }
  return 0;
}
