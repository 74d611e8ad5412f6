// Waiting as the program waits: in a running event loop, which goes idle (blocks) between
// events, so that what runs when the application is idle runs here too. QTest::qWaitFor only
// processes pending events and never lets the loop block.
#pragma once

#include <functional>

// Runs the event loop until `done` holds (checked every 10 ms); false when timeoutMs passed first.
bool RunUntil(const std::function<bool()>& done, int timeoutMs);
// Runs the event loop for ms milliseconds.
void RunFor(int ms);
