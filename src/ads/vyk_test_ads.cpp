/*
 * Shows and hides four placeholder overlays in place of native ads, driven by direct calls or by
 * text messages that name the method. The show methods share one helper that lays out the banner,
 * puts a random picture on the overlay's image and activates the overlay. The interstitial also
 * remembers its slot number when shown, and closing it sends that number to the ad manager.
 * Overlays, images or a manager that do not exist are skipped.
 */
#include "ads/vyk_test_ads.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "ads/vyk_ad_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {
// Placeholder pictures are drawn from the first four entries.
constexpr int kPictures = 4;
}  // namespace

void VykTestAds::start() {
  // An instance that starts while another exists removes its own object, and only a sole instance
  // goes on to be kept across scene loads.
  for (VykTestAds* other : world().findObjectsOfType<VykTestAds>()) {
    if (other != this) {
      world().destroy(gameObject());
      return;
    }
  }
  world().keepAcrossLoads(gameObject());
}

Routine VykTestAds::Time() { co_await WaitSeconds{0.5f}; }

void VykTestAds::show(GameObject* overlay, GameObject* picture, bool isBanner) {
  if (!overlay) return;
  overlay->setActive(false);
  startRoutine(Time());
  if (isBanner) {
    const auto* platform = world().service<PlatformInfo>();
    auto* rect = overlay->getComponent<RectTransform>();
    // In portrait, or without platform information, the banner keeps the layout it already has.
    if (rect && platform && platform->screenWidth > platform->screenHeight) {
      rect->anchorMin = rect->anchorMax = Vec2(0.5f, 0);
      rect->sizeDelta = Vec2(kLandscapeBannerWidth, kLandscapeBannerHeight);
    }
  }
  // With fewer than four pictures the draw keeps to those there are; with none the overlay
  // keeps its picture.
  const int count = std::min(kPictures, static_cast<int>(ads.size()));
  // The remainder keeps the index inside the list: with three pictures, a draw of 3 becomes 0. An
  // empty list must be excluded first, since the remainder by zero is undefined.
  if (count > 0)
    if (auto* image = picture ? picture->getComponent<Image>() : nullptr)
      image->sprite = ads[static_cast<size_t>(world().random().range(0, kPictures) % count)];
  overlay->setActive(true);
}

void VykTestAds::ShowNativeBanner() { show(nativeBanner.get(), nativeBanner.get(), true); }

void VykTestAds::ShowNativeInterstitial(int param) {
  // The slot is stored even when there is no overlay, so a later close still reports it.
  nowNativeInterstitialParam = param;
  GameObject* overlay = nativeInterstitial.get();
  show(overlay, overlay ? overlay->findChild("Panel") : nullptr, false);
}

void VykTestAds::ShowNativePatch() { show(nativePatch.get(), nativePatch.get(), false); }

void VykTestAds::ShowFullVideo() { show(fullVideo.get(), fullVideo.get(), false); }

void VykTestAds::CloseNativeBanner() {
  if (GameObject* o = nativeBanner.get()) o->setActive(false);
}

void VykTestAds::CloseNativePatch() {
  if (GameObject* o = nativePatch.get()) o->setActive(false);
}

void VykTestAds::CloseNativeInterstitial() {
  if (GameObject* o = nativeInterstitial.get()) o->setActive(false);
  // The report does not depend on the overlay having been visible: each call sends the last
  // remembered slot as decimal text, or 0 if none was ever shown.
  if (VykAdManager* manager = world().findObjectOfType<VykAdManager>())
    manager->gameObject().sendMessage("NativeInterstitialClose",
                                      std::to_string(nowNativeInterstitialParam));
}

void VykTestAds::PlayVideo() { engineLog().info("播放"); }

bool VykTestAds::onMessage(std::string_view method, const std::string& arg) {
  if (method == "ShowNativeBanner")
    ShowNativeBanner();
  else if (method == "ShowNativePatch")
    ShowNativePatch();
  else if (method == "ShowFullVideo")
    ShowFullVideo();
  else if (method == "CloseNativeBanner")
    CloseNativeBanner();
  else if (method == "CloseNativePatch")
    CloseNativePatch();
  else if (method == "CloseNativeInterstitial")
    CloseNativeInterstitial();
  else if (method == "PlayVideo")
    PlayVideo();
  else if (method == "ShowNativeInterstitial") {
    int param = 0;
    // The whole text must be a number: "3" and "-1" pass, while "", "3x", " 3" and "+3" do not. A
    // rejected text still counts as a handled message, so the method returns true.
    const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), param);
    // Text that is not a slot number shows nothing.
    if (ec == std::errc() && end == arg.data() + arg.size()) ShowNativeInterstitial(param);
  } else {
    // False tells the caller that the name is not one of the methods handled here.
    return false;
  }
  return true;
}

void VykTestAds::describe(nlohmann::json& out) const {
  // Reads the overlay's own active flag; a missing overlay counts as not shown.
  auto shown = [](const Handle& h) { return h && h.get()->activeSelf(); };
  auto picture = [](const GameObject* o) -> std::string {
    const auto* image = o ? o->getComponent<Image>() : nullptr;
    return image ? image->sprite : std::string();
  };
  // The interstitial's image sits on its child "Panel", the same object that receives the picture
  // when it is shown.
  const GameObject* inter = nativeInterstitial.get();
  out["VykTestAds"] = {
      {"nowNativeInterstitialParam", nowNativeInterstitialParam},
      {"nativeBanner", shown(nativeBanner)},
      {"nativeInterstitial", shown(nativeInterstitial)},
      {"nativePatch", shown(nativePatch)},
      {"fullVideo", shown(fullVideo)},
      {"pictures",
       {picture(nativeBanner.get()), picture(inter ? inter->findChild("Panel") : nullptr),
        picture(nativePatch.get()), picture(fullVideo.get())}}};
}

}  // namespace bs
