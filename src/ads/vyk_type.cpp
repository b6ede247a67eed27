/*
 * Holds the names of the ad enumerations, one array per enumeration, with each name at the index
 * equal to its value. The names() specializations hand out views of these arrays, and nameOf(),
 * fromName() and fromNumber() in the header work through them. The order and length of an array
 * therefore decide how numbers and names convert.
 */
#include "ads/vyk_type.h"

#include <array>

namespace bs::VykType {

namespace {
// P_4399 sits at index 7, so fromNumber() accepts 7 and returns nullopt for 8.
constexpr std::array<std::string_view, 8> kChannel{"NONE",   "OPPO",  "VIVO",  "XIAOMI",
                                                   "HUAWEI", "TOPON", "P_233", "P_4399"};
// The stated size must match the enumeration: too many names do not compile, while too few leave
// empty names at the end.
constexpr std::array<std::string_view, 11> kInitAdType{
    "initBanner",         "initInterstitialAd",
    "initNativeBanner",   "initNativeInterstitialAd",
    "initRewardVideo",    "initNativePatch",
    "initNativeInterstitialTemplate", "initNativeBannerTemplate",
    "initIcon",           "initFullVideo",
    "initInterstitialVideoAd"};
constexpr std::array<std::string_view, 16> kShowAdType{
    "showBanner",        "closeBanner",          "showNativeBanner",
    "showNativeBannerTemplate", "closeNativeBanner", "closeNativeBannerTemplate",
    "showInterstitialAd", "showRewardVideo",     "showNativeInterstitialAd",
    "showInterstitialVideoAd", "showSplashAd",   "showNativePatch",
    "closeNativePatch",  "showNativeInterstitialTemplate", "showIcon",
    "showFullVideo"};
constexpr std::array<std::string_view, 6> kAlignAdType{"TOP_LEFT",    "TOP_RIGHT",
                                                       "TOP_CENTER",  "BOTTOM_LEFT",
                                                       "BOTTOM_RIGHT", "BOTTOM_CENTER"};
constexpr std::array<std::string_view, 2> kBannerType{"NORMAL", "NATIVE"};
constexpr std::array<std::string_view, 3> kEditorAdType{"BANNER", "NATIVEBANNER", "NATIVEPATCH"};
}  // namespace

// The arrays have static storage duration, so the returned spans stay valid for the whole run.
template <>
std::span<const std::string_view> names<Channel>() { return kChannel; }
template <>
std::span<const std::string_view> names<InitAdType>() { return kInitAdType; }
template <>
std::span<const std::string_view> names<ShowAdType>() { return kShowAdType; }
template <>
std::span<const std::string_view> names<AlignAdType>() { return kAlignAdType; }
template <>
std::span<const std::string_view> names<BannerType>() { return kBannerType; }
template <>
std::span<const std::string_view> names<EditorAdType>() { return kEditorAdType; }

}  // namespace bs::VykType
