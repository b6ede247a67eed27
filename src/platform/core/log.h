#pragma once
// The engine log: single lines, delivered in order to every sink.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bs {

enum class LogLevel { Info, Warning, Error };

/// Collects log lines and hands each to the registered sinks (console, script output, tests).
class Log {
 public:
  using Sink = std::function<void(LogLevel, const std::string&)>;
  /// Adds a sink; returns its id for removeSink.
  int addSink(Sink sink);
  void removeSink(int id);
  void write(LogLevel level, std::string_view text);
  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }

 private:
  struct Entry {
    int id;
    Sink sink;
  };
  std::vector<Entry> sinks_;
  int next_ = 1;
};

/// The process-wide log.
Log& engineLog();

}  // namespace bs
