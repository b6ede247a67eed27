#pragma once
// The SDK button: put on a UI button or on a 3D object with a collider; belongs to one channel
// (or all) and opens a notice panel, raises an ad placement key, raises one whenever it becomes
// active, or opens the page of more games.
#include <string>

#include "ads/vyk_type.h"
#include "platform/core/component.h"

namespace bs {

/// What an SDK button does.
enum class BtnType : int32_t {
  AGE = 0,             // open the age-appropriateness tips
  PRIVACY = 1,         // open the privacy policy
  AD_CLICK_EVENT = 2,  // raise `key` on click
  ACCOMPANYING = 3,    // raise `key` whenever the button becomes active; nothing on click
  MORE_GAME = 4,       // open the page of more games
};

/// How an SDK button is clicked.
enum class UseType : int32_t {
  GUI = 0,        // a button of the UI toolkit
  COLLISION = 1,  // a 3D object with a collider, hit by a ray from the main camera
};

/// The SDK button behaviour; every field is set by the scene.
class VykBtn : public Behaviour {
  BS_COMPONENT(VykBtn)

 public:
  VykType::Channel channel = VykType::Channel::NONE;  // NONE: every channel
  bool isActive = true;  // active state on a channel the button does not belong to
  BtnType btnType = BtnType::AGE;
  UseType useType = UseType::GUI;
  std::string key;       // raised by AD_CLICK_EVENT and ACCOMPANYING
  std::string callBack;  // raised when `key`'s ad is done; empty: none

  /// Whether the button belongs to the current channel.
  bool belongsToChannel() const;
  void onEnable() override;
  void start() override;
  void update() override;
  void describe(nlohmann::json& out) const override;

 private:
  void click();
  void raiseKey() const;
  bool clickInstalled_ = false;
};

}  // namespace bs
