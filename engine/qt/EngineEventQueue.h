// Notifications waiting for the program's work pump (cef_do_message_loop_work).
#pragma once

#include <deque>
#include <functional>

class EngineEventQueue {
 public:
  void Post(std::function<void()> event);
  // Delivers what was queued before the call; events queued meanwhile wait for the next one.
  void Deliver();
  void Clear();
  bool IsEmpty() const { return FEvents.empty(); }

 private:
  std::deque<std::function<void()>> FEvents;
};
