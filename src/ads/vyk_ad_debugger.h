#pragma once
// The live ad debugger: an overlay over any scene, toggled by F9 on a desktop and a four-finger
// tap on a touch screen, that lists every placement of the channel with its live state, the
// last facade calls and callbacks, and offers resets and test ads.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace bs {

class VykAdManager;

/// The debugger on its own object, kept across scene loads; one instance.
class VykAdDebugger : public Behaviour {
  BS_COMPONENT(VykAdDebugger)
  BS_HANDLES(panel, rows, eventsText)

 public:
  /// The name of the debugger's object.
  static constexpr const char* kObjectName = "VykAdDebugger";
  /// Real seconds between refreshes of the shown state.
  static constexpr float kRefreshSeconds = 0.25f;

  Handle panel;       // the overlay; built at the first toggle
  Handle rows;        // one row a placement: its line, reset and test buttons
  Handle eventsText;  // the last calls and callbacks
  /// Makes the test harness where a test ad needs one and there is none (off Android).
  std::function<void(World&)> makeHarness;

  void start() override;
  void update() override;
  /// Shows or hides the overlay.
  void toggle();
  bool shown() const;
  void describe(nlohmann::json& out) const override;

 private:
  void build(VykAdManager& manager);
  void refresh();
  std::vector<std::string> keys_;  // the placements the rows were built for
  float sinceRefresh_ = 0;
  int touchesBefore_ = 0;
};

/// The placements of the table, each key once, in table order.
std::vector<std::string> placementKeys(const VykAdManager& manager);

}  // namespace bs
