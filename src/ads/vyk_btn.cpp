/*
 * Lets a scene object trigger ad and notice actions without code of its own. On a matching channel
 * a GUI button gets a click listener in start, while a collider button polls the mouse in update;
 * both end in click, which acts by button type. The ACCOMPANYING type skips clicks and raises its
 * key from onEnable instead. Ad requests leave through the VykGlobal facade, and notices go as
 * messages to the object "VykTools".
 */
#include "ads/vyk_btn.h"

#include <nlohmann/json.hpp>

#include "ads/vyk_global.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/ui/controls.h"

namespace bs {

namespace {
const char* btnTypeName(BtnType t) {
  switch (t) {
    case BtnType::AGE:
      return "AGE";
    case BtnType::PRIVACY:
      return "PRIVACY";
    case BtnType::AD_CLICK_EVENT:
      return "AD_CLICK_EVENT";
    case BtnType::ACCOMPANYING:
      return "ACCOMPANYING";
    case BtnType::MORE_GAME:
      return "MORE_GAME";
  }
  // Reached when the stored number matches no enumerator, as a cast integer can.
  return "?";
}
}  // namespace

bool VykBtn::belongsToChannel() const {
  // GetChannel gives NONE while there is no manager, so a button bound to a specific channel does
  // not belong until the manager exists.
  return channel == VykType::Channel::NONE || channel == VykGlobal::GetChannel();
}

void VykBtn::onEnable() {
  if (btnType == BtnType::ACCOMPANYING && belongsToChannel()) raiseKey();
}

void VykBtn::start() {
  if (!belongsToChannel()) {
    // With isActive true the object stays visible, but a GUI button gets no listener; with false
    // it is hidden.
    gameObject().setActive(isActive);
    return;
  }
  if (useType != UseType::GUI) return;
  Button* button = gameObject().getComponent<Button>();
  // An existing Button is reused, so listeners set up elsewhere on it stay.
  if (!button) button = &gameObject().addComponent<Button>();
  button->onClick.addListener(*this, &VykBtn::click);
  clickInstalled_ = true;
}

void VykBtn::update() {
  if (useType != UseType::COLLISION) return;
  const Input& input = Input::of(world());
  if (!input.getMouseButtonDown(0)) return;
  const Camera* cam = Camera::main(world());
  const Collider* own = gameObject().getComponent<Collider>();
  if (!cam || !own) return;
  const auto hit = raycast(world(), cam->screenPointToRay(input.mousePosition()));
  // The hit has to be this object's own collider; a hit on a different one is not a click here.
  if (hit && hit->collider == own) click();
}

void VykBtn::click() {
  switch (btnType) {
    case BtnType::AGE:
      if (GameObject* tools = world().find("VykTools"))
        tools->sendMessage("ShowAgeAppropriateTips");
      break;
    case BtnType::PRIVACY:
      if (GameObject* tools = world().find("VykTools")) tools->sendMessage("ShowPrivacyPolicy");
      break;
    case BtnType::AD_CLICK_EVENT:
      raiseKey();
      break;
    case BtnType::ACCOMPANYING:
      break;
    case BtnType::MORE_GAME:
      VykGlobal::MoreGame();
      break;
  }
}

void VykBtn::raiseKey() const {
  // The follow-up key is raised from the success callback of `key`, without callbacks of its own.
  VykGlobal::StartAds().CallAds(key, [followUp = callBack] {
    if (!followUp.empty()) VykGlobal::StartAds().CallAds(followUp);
  });
}

void VykBtn::describe(nlohmann::json& out) const {
  out["VykBtn"] = {{"channel", VykType::nameOf(channel)},
                   {"isActive", isActive},
                   {"btnType", btnTypeName(btnType)},
                   {"useType", useType == UseType::GUI ? "GUI" : "COLLISION"},
                   {"key", key},
                   {"callBack", callBack},
                   {"clickInstalled", clickInstalled_}};
}

}  // namespace bs
