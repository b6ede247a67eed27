#pragma once
// Audio clips: named sounds with a length, registered per world.
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace bs {

class World;

/// A sound: its name, its length in seconds and (for real backends) the file it comes from.
struct AudioClip {
  std::string name;
  float length = 0;
  std::string file;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

/// The world's clips by name (a world service, made on first use).
class AudioClips {
 public:
  static AudioClips& of(World& world);
  /// Adds (or replaces) a clip and returns it.
  AudioClipPtr add(std::string name, float lengthSeconds, std::string file = {});
  /// The clip with that name, or nullptr.
  AudioClipPtr find(std::string_view name) const;

 private:
  std::map<std::string, AudioClipPtr, std::less<>> byName_;
};

}  // namespace bs
