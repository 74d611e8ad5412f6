#include "EngineRequestContext.h"

#include "EngineOwner.h"

// Qt WebEngine can clear cookies, the HTTP cache and visited links of a live profile, but not
// its storage (local, session, IndexedDB, service workers) nor its permissions: only a new
// profile starts with none of them.
void EngineRequestContext::ClearBrowsingData() { FOwner.StartNewSession(); }
