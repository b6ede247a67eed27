#pragma once
// The notice panels of the ad framework (privacy policy, age-appropriateness tips) and their
// per-channel configuration records, stored as Ad/Panels/<KIND>/<CHANNEL>.json.
#include <string>
#include <vector>

#include "ads/vyk_type.h"
#include "platform/assets/assets.h"
#include "platform/core/component.h"

namespace bs {

class Image;
class Text;

/// Colour of a notice text.
enum class VykWordColor : int32_t { BLACK = 0, WHITE = 1 };

/// The look and text of one panel on one channel.
struct VykPanelConfig {
  std::string content;  // the notice text
  std::string close;    // sprite of the close button
  std::string panel;    // sprite of the panel background
  int top = 0;          // margins in canvas units
  int bottom = 0;
  int right = 0;
  int left = 0;
  VykWordColor color = VykWordColor::BLACK;
};
/// The privacy-policy kind of configuration.
struct VykPrivacyPolicyConfig : VykPanelConfig {};
/// The age-tips kind of configuration.
struct VykAgeAppropriateConfig : VykPanelConfig {};

/// Reads one configuration record. Every field is required; sprite names must be known to
/// `sprites` when it is given. False with `error` naming the file and field otherwise.
bool readPanelConfig(const std::string& file, const Json& object, VykPanelConfig& out,
                     AssetError& error, const class Sprites* sprites = nullptr);

/// The channels that have panel configurations, in the order of VykPanel::configs.
const std::vector<VykType::Channel>& panelChannels();

/// The configurations of panel kind `kind` ("PrivacyPolicy", "AgeAppropriate") from the assets
/// folder Ad/Panels/<kind>/: one per panel channel, in panelChannels() order, and the "Default"
/// record (returned in `fallback`) that shows on every other channel. A missing or bad record is
/// logged (file and field) and replaced by the fallback, or by a built-in look when the fallback
/// itself is missing (a plain light panel without text).
std::vector<VykPanelConfig> loadPanelConfigs(const World& world, const std::string& kind,
                                             VykPanelConfig& fallback);

/// A notice panel on the root of its template: picks its channel's configuration and lays
/// itself out for the screen at its creation.
class VykPanel : public Behaviour {
  BS_HANDLES(content, panel, close)

 public:
  VykPanel() = default;
  VykPanel(const VykPanel&) = default;

  /// One entry per channel, in the order HUAWEI, XIAOMI, VIVO, OPPO, P_4399.
  std::vector<VykPanelConfig> configs;
  /// The entry Adapt chose; channels without an entry keep the one the template gives.
  VykPanelConfig config;
  Ref<Text> content;
  Ref<Image> panel;
  Ref<Image> close;

  /// Chooses the channel's configuration and lays the panel out.
  void Adapt();
  /// Bound to the close button: enables the main camera and hides the panel.
  void ClosePanel();
  void describe(nlohmann::json& out) const override;

 protected:
  /// Insets `rect`'s object within its parent by the configured margins.
  void insetByMargins(Component* element) const;
};

/// The privacy policy; its text sits in `maskView`, inset by the margins.
class VykPrivacyPolicy : public VykPanel {
  BS_COMPONENT(VykPrivacyPolicy)
  BS_HANDLES_EXTEND(VykPanel, maskView)

 public:
  Ref<Image> maskView;
  void awake() override;
};

/// The age-appropriateness tips; the text itself is inset by the margins.
class VykAgeAppropriate : public VykPanel {
  BS_COMPONENT(VykAgeAppropriate)
 public:
  void awake() override;
};

/// Builds the panel templates "VykPrivacyPolicy" and "VykAgeAppropriate" (unless registered).
void registerPanelTemplates(World& world);

}  // namespace bs
