#pragma once
// The ad framework's vocabulary: enumerations (stored as 32-bit integers) and small value records.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bs::VykType {

/// The build's distribution channel; its name is also the folder of the channel's ad records.
enum class Channel : int32_t { NONE = 0, OPPO = 1, VIVO = 2, XIAOMI = 3, HUAWEI = 4, TOPON = 5, P_233 = 6, P_4399 = 7 };

/// How an ad slot is registered with the SDK.
enum class InitAdType : int32_t {
  initBanner = 0,
  initInterstitialAd = 1,
  initNativeBanner = 2,
  initNativeInterstitialAd = 3,
  initRewardVideo = 4,
  initNativePatch = 5,
  initNativeInterstitialTemplate = 6,
  initNativeBannerTemplate = 7,
  initIcon = 8,
  initFullVideo = 9,
  initInterstitialVideoAd = 10,
};

/// What one request does.
enum class ShowAdType : int32_t {
  showBanner = 0,
  closeBanner = 1,
  showNativeBanner = 2,
  showNativeBannerTemplate = 3,
  closeNativeBanner = 4,
  closeNativeBannerTemplate = 5,
  showInterstitialAd = 6,
  showRewardVideo = 7,
  showNativeInterstitialAd = 8,
  showInterstitialVideoAd = 9,
  showSplashAd = 10,
  showNativePatch = 11,
  closeNativePatch = 12,
  showNativeInterstitialTemplate = 13,
  showIcon = 14,
  showFullVideo = 15,
};

/// Screen corner or edge of an ad view.
enum class AlignAdType : int32_t { TOP_LEFT = 0, TOP_RIGHT = 1, TOP_CENTER = 2, BOTTOM_LEFT = 3, BOTTOM_RIGHT = 4, BOTTOM_CENTER = 5 };

/// Kind of banner.
enum class BannerType : int32_t { NORMAL = 0, NATIVE = 1 };

/// Ad kinds of the editor tools.
enum class EditorAdType : int32_t { BANNER = 0, NATIVEBANNER = 1, NATIVEPATCH = 2 };

/// The value names of an enumeration, indexed by value.
template <class E>
std::span<const std::string_view> names();
template <>
std::span<const std::string_view> names<Channel>();
template <>
std::span<const std::string_view> names<InitAdType>();
template <>
std::span<const std::string_view> names<ShowAdType>();
template <>
std::span<const std::string_view> names<AlignAdType>();
template <>
std::span<const std::string_view> names<BannerType>();
template <>
std::span<const std::string_view> names<EditorAdType>();

/// The name of `value`, or its number as text when it has none.
template <class E>
std::string nameOf(E value) {
  const auto n = names<E>();
  const auto i = static_cast<int32_t>(value);
  if (i >= 0 && static_cast<size_t>(i) < n.size()) return std::string(n[static_cast<size_t>(i)]);
  return std::to_string(i);
}

/// The value named `name`, if any.
template <class E>
std::optional<E> fromName(std::string_view name) {
  const auto n = names<E>();
  for (size_t i = 0; i < n.size(); ++i)
    if (n[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

/// The value numbered `number`, if it is one of the enumeration's values.
template <class E>
std::optional<E> fromNumber(int64_t number) {
  if (number < 0 || static_cast<uint64_t>(number) >= names<E>().size()) return std::nullopt;
  return static_cast<E>(number);
}

/// The manager's record of one registered SDK ad id.
struct Ads {
  int param = 0;
  InitAdType adType = InitAdType::initBanner;
};

/// A banner bound to a scene.
struct SceneBanner {
  std::string sceneName;
  int bannerId = 0;
  int interval = 0;
};

}  // namespace bs::VykType

namespace bs {
/// A parameterless callback that game code passes with a request; may be empty.
using AdCallback = std::function<void()>;
}  // namespace bs
