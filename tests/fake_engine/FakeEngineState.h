// What the fake engine keeps between calls; private to the library.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QMutex>
#include <QString>
#include <QStringList>

#include "EngineString.h"
#include "FakeBrowser.h"
#include "cef_app.h"
#include "cef_scheme.h"

struct FakeEngineState {
  QMutex logLock;  // engine objects may be touched off the main thread
  QStringList log;

  std::optional<FakeBrowserSetup> nextBrowser = FakeBrowserSetup{};
  std::vector<CefRefPtr<FakeBrowser>> browsers;
  CefRefPtr<FakeBrowser> created;

  std::function<void()> workHook;
  int workCalls = 0;
  int workDepth = 0;
  int maxWorkDepth = 0;

  int executeProcessResult = -1;
  int initializeResult = 1;
  CefRefPtr<CefApp> app;
  std::optional<CefSettings> settings;
  std::map<QString, CefRefPtr<CefSchemeHandlerFactory>> factories;
};

FakeEngineState& FakeState();

