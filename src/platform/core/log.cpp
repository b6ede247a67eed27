#include "platform/core/log.h"

#include <algorithm>

namespace bs {

int Log::addSink(Sink sink) {
  sinks_.push_back({next_, std::move(sink)});
  return next_++;
}

void Log::removeSink(int id) {
  std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
}

void Log::write(LogLevel level, std::string_view text) {
  const std::string line(text);
  // A sink may add or remove sinks; iterate over a copy.
  auto sinks = sinks_;
  for (auto& e : sinks) e.sink(level, line);
}

Log& engineLog() {
  static Log log;
  return log;
}

}  // namespace bs
