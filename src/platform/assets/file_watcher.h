#pragma once
// Tells which files on disk were saved, for reloading data while the game runs: each file is
// reported once it was closed after writing or renamed into place and then nothing touched it
// for a settling time, so a half-written file is never read. inotify where the system has it,
// else a comparison of sizes and times at each poll.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bs {

class FileWatcher {
 public:
  /// Seconds a saved file must stay untouched before it is reported.
  static constexpr double kSettleSeconds = 0.2;

  explicit FileWatcher(double settleSeconds = kSettleSeconds);
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  /// Watches the file at `path`; false when its folder cannot be watched.
  bool watchFile(const std::string& path);
  /// Watches every file directly in `folder` (also files made later); false when it cannot.
  bool watchFolder(const std::string& folder);
  /// The watched files saved and settled by `now` (seconds of any steady clock), each once, in
  /// name order.
  std::vector<std::string> poll(double now);
  /// Whether the system's change notifications are used (else sizes and times are compared).
  bool notified() const { return fd_ >= 0; }
  /// `path` made absolute and normal, as poll names files.
  static std::string normalPath(const std::string& path);

 private:
  struct Pending {
    double last = 0;      // when it was last touched
    bool closed = false;  // closed after writing or renamed into place since
  };
  struct Seen {
    long long size = -1;
    long long mtime = 0;
  };
  bool watched(const std::string& path) const;
  int watchDirectory(const std::string& folder);
  void readEvents(double now);
  void compareStats(double now);

  double settle_;
  int fd_ = -1;
  std::map<int, std::string> folders_;  // watch descriptor -> folder
  std::set<std::string> files_;         // watched files
  std::set<std::string> wholeFolders_;  // folders whose every file is watched
  std::map<std::string, Pending> pending_;
  std::map<std::string, Seen> seen_;  // without notifications: the last sizes and times
};

}  // namespace bs
