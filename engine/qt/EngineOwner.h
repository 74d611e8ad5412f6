// What a browser and its parts use of the engine that owns them (EngineContext): the profile
// its pages live in, the queue its events wait in for the work pump, the strings and scheme
// factories that serve generated pages, the application's render-process handler and the
// script extensions. The parts know their owner only through this.
#pragma once

#include "cef_render_process_handler.h"

class QWebEngineProfile;
class EngineBrowser;
class EngineEventQueue;
class EngineSchemeFactories;
class EngineScriptBridge;
class EngineStringStore;

class EngineOwner {
 public:
  // The one profile; null without a QApplication and after shutdown.
  virtual QWebEngineProfile* Profile() = 0;
  virtual EngineEventQueue& Events() = 0;
  virtual EngineStringStore& Strings() = 0;
  virtual const EngineSchemeFactories& Factories() const = 0;
  virtual CefRefPtr<CefRenderProcessHandler> RenderHandler() const = 0;
  // The script extensions, which pages call through their prompts.
  virtual EngineScriptBridge& Bridge() = 0;

  // Runs the render-process handler's start-up once, before the first page exists.
  virtual void BeforeFirstPage() = 0;
  virtual int NextBrowserId() = 0;
  // The owner keeps a browser from its creation until its view has gone.
  virtual void BrowserCreated(const CefRefPtr<EngineBrowser>& browser) = 0;
  virtual void BrowserClosed(const EngineBrowser* browser) = 0;
  // A new, empty profile in place of the current one; every open browser gets a blank page on
  // it, and the old profile goes with everything it stored.
  virtual void StartNewSession() = 0;

 protected:
  ~EngineOwner() = default;
};
