#pragma once
// What the ad framework did lately, kept for the ad debugger and a script's `print ads`: the
// facade's calls, the callbacks and SDK messages that came back, each refused raise with its
// reason, the delayed requests under way and the banners up. The log lines stay as they are:
// reasons appear only here.
#include <deque>
#include <map>
#include <set>
#include <string>

namespace bs {

/// The ad manager's journal (one per manager).
struct VykAdJournal {
  /// Why a raise showed nothing.
  static constexpr const char* kCoolDown = "cool-down";
  static constexpr const char* kInterval = "interval";
  static constexpr const char* kFirstLock = "first-time lock";
  static constexpr const char* kNotReady = "not ready";
  /// Entries kept: the last calls and callbacks, and per key the last refusals.
  static constexpr size_t kEvents = 30;
  static constexpr size_t kRefusals = 10;

  struct Event {
    double time = 0;  // game seconds since the world started
    std::string text;
  };
  std::deque<Event> events;                             // oldest first
  std::map<std::string, std::deque<Event>> refused;     // key -> reasons, oldest first
  std::map<std::string, std::multiset<double>> delays;  // key -> game times requests run
  std::set<int> bannersUp;                              // slots showing a banner

  void event(double time, std::string text);
  void refuse(const std::string& key, double time, std::string reason);
  /// A delayed request of `key` is due at game time `due`; `ran` takes it off again.
  void delayed(const std::string& key, double due) { delays[key].insert(due); }
  void ran(const std::string& key, double due);
  /// Game seconds until the next delayed request of `key` runs, 0 when none waits.
  double delayLeft(const std::string& key, double now) const;
  /// Forgets `key`'s refusals (a reset of its counters).
  void forget(const std::string& key);
};

}  // namespace bs
