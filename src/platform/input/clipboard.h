#pragma once
// The system clipboard's text as a world service: the window puts the platform's clipboard
// behind it; without a window (headless runs, tests) the service keeps the text itself.
#include <functional>
#include <string>

namespace bs {

class World;

/// Text copied and pasted by the game (a battle's code).
class Clipboard {
 public:
  /// The world's clipboard (made on first use, holding its own text).
  static Clipboard& of(World& world);
  void setText(const std::string& text);
  std::string text() const;
  /// The platform's clipboard, when there is one; without them the text stays here.
  std::function<void(const std::string&)> writer;
  std::function<std::string()> reader;

 private:
  std::string held_;
};

}  // namespace bs
