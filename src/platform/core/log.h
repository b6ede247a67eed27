#pragma once
// The engine log: single lines, delivered in order to every sink.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bs {

enum class LogLevel { Info, Warning, Error };

/// Which lines a sink hears.
enum class SinkScope {
  AllThreads,  // every line
  ThisThread,  // lines written on the thread that added the sink (one game run per thread)
};

/// Collects log lines and hands each to the registered sinks (console, script output, tests).
/// Safe to use from several threads: sinks are called one line at a time.
class Log {
 public:
  using Sink = std::function<void(LogLevel, const std::string&)>;
  /// Adds a sink; returns its id for removeSink.
  int addSink(Sink sink, SinkScope scope = SinkScope::AllThreads);
  void removeSink(int id);
  void write(LogLevel level, std::string_view text);
  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }

 private:
  struct Entry {
    int id;
    Sink sink;
    SinkScope scope;
    std::thread::id thread;
  };
  // Recursive: a sink may write lines or add and remove sinks.
  std::recursive_mutex mutex_;
  std::vector<Entry> sinks_;
  int next_ = 1;
};

/// The process-wide log.
Log& engineLog();

}  // namespace bs
