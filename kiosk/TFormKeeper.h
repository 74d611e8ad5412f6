// What the candidate typed into each window's page, kept in the browser process's memory only,
// so that a page whose render process dies comes back with it: per browser, the latest state of
// its page's fields with the page's address (the page sends it; the keeper does not read it).
// A new page drops it; a render process's end, or a form's send that failed where no cache
// can show the form's page again, sets it aside until the page of the same address has loaded
// again, which then gets it. Nothing of it is ever written anywhere; the session's end drops
// all. Relies on Qt Core and the retry page's address.
#pragma once

#include <map>
#include <optional>

#include <QString>

class TFormKeeper {
 public:
  struct TState {
    QString Url;
    QString Fields;
  };

  // The most state text kept for one page.
  static constexpr qsizetype kMaxFieldsChars = 1 << 20;

  // The page of browser sent the state of its fields.
  void Keep(int browser, const QString& url, const QString& fields);
  // The main frame of browser starts a load: what was typed into the page before it is set
  // aside as the page left, until a document loads (unless it waits to come back).
  void LoadStarted(int browser);
  // The page left at url could not be shown again (a form's send failed and no cache holds the
  // page): what was typed into it waits for that page to load again.
  void PageLost(int browser, const QString& url);
  // The page's render process ended: its state waits for the page to come back.
  void RenderProcessEnded(int browser);
  // The main frame of browser loaded url (loaded: a document came); the state to put back into
  // it, if any. A page of another address drops what waited.
  std::optional<TState> LoadEnded(int browser, const QString& url, bool loaded);
  // The browser has gone.
  void Forget(int browser);
  // Everything goes (the session ends).
  void Clear();

  bool Holds(int browser) const { return FKept.count(browser) || FLeft.count(browser) || FWaiting.count(browser); }

 private:
  std::map<int, TState> FKept;
  std::map<int, TState> FLeft;
  std::map<int, TState> FWaiting;
};
