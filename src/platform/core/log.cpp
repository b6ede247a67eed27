#include "platform/core/log.h"

#include <algorithm>

namespace bs {

int Log::addSink(Sink sink, SinkScope scope) {
  const std::lock_guard lock(mutex_);
  sinks_.push_back({next_, std::move(sink), scope, std::this_thread::get_id()});
  return next_++;
}

void Log::removeSink(int id) {
  const std::lock_guard lock(mutex_);
  std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
}

void Log::write(LogLevel level, std::string_view text) {
  const std::string line(text);
  // Held while the sinks run, so that a sink is never called after its removal returned.
  const std::lock_guard lock(mutex_);
  const std::thread::id here = std::this_thread::get_id();
  // A sink may add or remove sinks; iterate over a copy.
  auto sinks = sinks_;
  for (auto& e : sinks)
    if (e.scope == SinkScope::AllThreads || e.thread == here) e.sink(level, line);
}

Log& engineLog() {
  static Log log;
  return log;
}

}  // namespace bs
