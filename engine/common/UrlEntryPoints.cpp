// The engine library's URL entry points, apart from the others: they need nothing but Qt Core,
// so they can be built and checked without the browser engine.
#pragma GCC visibility push(default)
#include "cef_capi.h"
#pragma GCC visibility pop

#include "EngineUrl.h"

extern "C" {

int cef_parse_url(const cef_string_t* url, cef_urlparts_t* parts) {
  if (!url || !parts) return 0;
  return EngineUrl::Parse(*url, *parts) ? 1 : 0;
}

int cef_create_url(const cef_urlparts_t* parts, cef_string_t* url) {
  if (!parts || !url) return 0;
  return EngineUrl::Create(*parts, *url) ? 1 : 0;
}

}  // extern "C"
