// Waiting as the program waits: in a running event loop, which goes idle (blocks) between
// events, so that what runs when the application is idle runs here too. QTest::qWaitFor on Qt
// 6.4 sleeps 10 ms between its rounds of events; with the engine's browser side on this thread
// (and a fixture server too) every step of a load then waits, and a small page takes seconds.
#pragma once

#include <functional>

// Runs the event loop until `done` holds (checked every 10 ms, never from within its own check:
// `done` may wait in turn); false when timeoutMs passed first.
bool RunUntil(const std::function<bool()>& done, int timeoutMs);
// Runs the event loop for ms milliseconds.
void RunFor(int ms);
