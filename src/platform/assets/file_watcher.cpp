/*
 * Gathers touches to watched files in pending_ and lets poll() hand a path out once it counts as
 * closed and settle_ seconds have passed since its last touch. Touches come from inotify events
 * when the constructor got a descriptor, otherwise from comparing sizes and times with seen_. Both
 * routes fill the same pending_ map, so the settling step does not care which one ran.
 */
#include "platform/assets/file_watcher.h"

#include <filesystem>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace bs {

namespace fs = std::filesystem;

std::string FileWatcher::normalPath(const std::string& path) {
  // Works on the text of the path, so the file need not exist and symbolic links stay unresolved.
  // If the absolute path cannot be formed, the given path is normalised as it is.
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return (ec ? fs::path(path) : p).lexically_normal().string();
}

FileWatcher::FileWatcher(double settleSeconds) : settle_(settleSeconds) {
#ifdef __linux__
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
#endif
}

FileWatcher::~FileWatcher() {
#ifdef __linux__
  if (fd_ >= 0) close(fd_);
#endif
}

int FileWatcher::watchDirectory(const std::string& folder) {
  // Files in one folder share a single watch; asking again returns the number already held.
  for (const auto& [wd, f] : folders_)
    if (f == folder) return wd;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return -1;
#ifdef __linux__
  if (fd_ >= 0) {
    const int wd = inotify_add_watch(
        fd_, folder.c_str(),
        IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM);
    if (wd < 0) return -1;
    folders_[wd] = folder;
    return wd;
  }
#endif
  // Here the number is only a map key. Folders are never removed, so size plus one is always new:
  // with two folders held, the next gets 3.
  const int pseudo = static_cast<int>(folders_.size()) + 1;
  folders_[pseudo] = folder;
  return pseudo;
}

bool FileWatcher::watchFile(const std::string& path) {
  const std::string file = normalPath(path);
  // The folder is watched rather than the file, because a save that renames a new file over the
  // old one would leave a file watch on the replaced inode.
  if (watchDirectory(fs::path(file).parent_path().string()) < 0) return false;
  files_.insert(file);
  if (fd_ < 0) compareStats(0);  // the sizes and times the first poll compares with
  return true;
}

bool FileWatcher::watchFolder(const std::string& folder) {
  const std::string dir = normalPath(folder);
  if (watchDirectory(dir) < 0) return false;
  wholeFolders_.insert(dir);
  if (fd_ < 0) compareStats(0);
  return true;
}

bool FileWatcher::watched(const std::string& path) const {
  return files_.count(path) || wholeFolders_.count(fs::path(path).parent_path().string());
}

void FileWatcher::readEvents(double now) {
#ifdef __linux__
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    // The descriptor is non-blocking, so an emptied queue ends the loop here instead of stalling
    // the caller.
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      // Records vary in length, the name following the struct. Advance before the checks below, or
      // a skipped event would be read again forever.
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      auto folder = folders_.find(e->wd);
      if (folder == folders_.end() || e->len == 0) continue;
      const std::string path = (fs::path(folder->second) / e->name).string();
      if (!watched(path)) continue;
      // The newest event decides: a write after a close sets closed back to false and restarts the
      // wait.
      Pending& p = pending_[path];
      p.last = now;
      // Written but still open: wait for the close. Closed, renamed in or removed: settle.
      p.closed = (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) != 0;
    }
  }
#else
  (void)now;
#endif
}

void FileWatcher::compareStats(double now) {
  std::set<std::string> paths = files_;
  std::error_code ec;
  for (const std::string& dir : wholeFolders_)
    for (const auto& entry : fs::directory_iterator(dir, ec)) paths.insert(entry.path().string());
  for (const std::string& path : paths) {
    // A missing file keeps size -1 and time 0, so a file registered by name counts as changed when
    // it appears or vanishes.
    Seen now_seen;
    if (fs::is_regular_file(path, ec)) {
      now_seen.size = static_cast<long long>(fs::file_size(path, ec));
      now_seen.mtime =
          static_cast<long long>(fs::last_write_time(path, ec).time_since_epoch().count());
    }
    auto [it, fresh] = seen_.try_emplace(path, now_seen);
    if (fresh || (it->second.size == now_seen.size && it->second.mtime == now_seen.mtime)) continue;
    it->second = now_seen;
    // Without notifications a file counts as closed once it stops changing.
    pending_[path] = Pending{now, true};
  }
}

std::vector<std::string> FileWatcher::poll(double now) {
  if (fd_ >= 0)
    readEvents(now);
  else
    compareStats(now);
  std::vector<std::string> out;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // With a settling time of 0.2, a file last touched at 10.0 stays pending at 10.1 and is
    // reported at 10.3.
    if (it->second.closed && now - it->second.last >= settle_) {
      out.push_back(it->first);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  return out;
}

}  // namespace bs
