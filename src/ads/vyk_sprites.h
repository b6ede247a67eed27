#pragma once
// The ad framework's own pictures, drawn in code: notice panels, close buttons, the toast plate
// and the test harness's placeholder ads. Nothing is loaded from disk.
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace bs {

class World;

/// Names of the framework's sprites.
namespace VykSprites {
/// The notice panel background of a look ("Light", "Dark", "Warm", ...; see panelLooks()).
std::string panel(const std::string& look);
/// The looks a panel sprite exists for.
const std::vector<std::string>& panelLooks();
inline constexpr const char* kCloseDark = "VykCloseDark";    // dark disc (white mark)
inline constexpr const char* kCloseLight = "VykCloseLight";  // light disc (dark mark)
inline constexpr const char* kToast = "VykToast";            // rounded dark plate
inline constexpr const char* kMask = "VykMask";              // white rounded inner area
/// The colour an image showing `sprite` is tinted with (white for pictures with their own colours).
Vec4 tint(const std::string& sprite);
/// The placeholder ad pictures of the test harness, "VykTestAd0" to "VykTestAd3".
std::vector<std::string> testAds();
}  // namespace VykSprites

/// Adds every framework sprite (size and pixels) to the world's Sprites service, made on first
/// use. The pixels are drawn once per process and shared.
void registerAdSprites(World& world);

}  // namespace bs
