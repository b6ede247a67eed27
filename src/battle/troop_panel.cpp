// The troop panel: troop buttons, the selection, the stats and map tabs, the left panel.
#include <cstdio>

#include "battle/character_placement.h"
#include "battle/placement_parts.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/ui/effects.h"
#include "platform/ui/graphic.h"
#include "platform/ui/localized.h"
#include "units/unit.h"

namespace bs {

using namespace placement;

// Seven significant digits without trailing zeros: 100 gives "100" and 0.1f gives "0.1" instead of
// the float's longer true value. From ten million up it switches to an exponent.
std::string statsNumber(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
  return buf;
}

// A coroutine that adds one button, waits, then adds the next. The pace divides the effect time by
// the full troop list, so 2 seconds over 8 troops is 0.25 a button; if fewer are offered, the row
// is finished sooner.
Routine CharacterPlacement::addCharacterButtons() {
  const int n = offeredTroops();
  GameObject* panel = characterPanel.get();
  const GameObject* tmpl = button.get();
  const double pace = troops.empty() ? 0
                                     : static_cast<double>(levelData->buttonEffectTime) /
                                           static_cast<double>(troops.size());
  for (int i = 0; i < n && panel && tmpl; ++i) {
    Troop& troop = troops[static_cast<size_t>(i)];
    GameObject& b = world().instantiate(*tmpl, panel);
    if (Outline* outline = b.getComponent<Outline>()) {
      outline->effectColor = levelData->buttonHighlight;
      outline->setEnabled(i == 0);
    }
    if (Image* image = b.getComponent<Image>()) image->sprite = troop.buttonImage;
    // The name is the troop's index, which CharacterSelector::Select parses back when the button
    // is used. Renaming the buttons would break the selection.
    b.setName(std::to_string(i));
    if (Text* price = b.getComponentInChildren<Text>(true))
      price->text = std::to_string(troop.troopCosts);
    troop.button = b.handle();
    co_await WaitSeconds{pace};
    // Other code runs during the wait and may destroy the panel or the template, so both pointers
    // are fetched again; a null one ends the loop.
    panel = characterPanel.get();
    tmpl = button.get();
  }
  buttonsDone_ = true;
  if (!mobile) changeDemo();
}

// Clears the outlines, then lights the chosen one, so at most one listed button stays lit. An
// index outside the list lights none but is still stored in selected, and the stats keep their
// last values. Choosing a troop also leaves the eraser.
void CharacterPlacement::selectTroop(int index) {
  const GameObject* panel = characterPanel.get();
  const size_t buttons = panel ? panel->transform().childCount() : 0;
  for (size_t i = 0; i < buttons && i < troops.size(); ++i)
    if (GameObject* b = troops[i].button.get())
      if (Outline* o = b->getComponent<Outline>()) o->setEnabled(false);
  if (index >= 0 && static_cast<size_t>(index) < troops.size())
    if (GameObject* b = troops[static_cast<size_t>(index)].button.get())
      if (Outline* o = b->getComponent<Outline>()) o->setEnabled(true);
  selected = index;
  erasing = false;
  if (!mobile) changeDemo();
  if (Image* e = eraseButton.get()) e->color = kWhite;
  setStats(index);
}

// Reads the figures from the troop's template, not from a placed unit. A template without a Unit
// or a NavMeshAgent leaves the matching texts unchanged; the range shown is the agent's stopping
// distance.
void CharacterPlacement::setStats(int index) {
  if (index < 0 || static_cast<size_t>(index) >= troops.size()) return;
  const GameObject* t = troops[static_cast<size_t>(index)].deployableTroops.get();
  if (!t) return;
  setText(statsName, t->name());
  if (const Unit* u = t->getComponent<Unit>()) {
    setText(statsDamage, statsNumber(u->damage));
    setText(statsHealth, statsNumber(u->lives));
  }
  if (const NavMeshAgent* agent = t->getComponent<NavMeshAgent>()) {
    setText(statsRange, statsNumber(agent->stoppingDistance()));
    setText(statsSpeed, statsNumber(agent->speed()));
  }
}

void CharacterPlacement::switchPanelContent(bool statsButtonActive) {
  // Pressing the tab that is already open must stop here, because the code below flips the state
  // instead of setting it.
  if (statsButtonActive == characterStats) return;
  const Vec4 accent = levelData ? levelData->selectedPanelColor : kWhite;
  Image* on = (statsButtonActive ? statsButton : topDownButton).get();
  Image* off = (statsButtonActive ? topDownButton : statsButton).get();
  // The open tab is white with its caption in the panel colour; the other the other way round.
  if (on) {
    on->color = kWhite;
    if (Text* caption = on->gameObject().getComponentInChildren<Text>(true))
      caption->color = accent;
  }
  if (off) {
    off->color = accent;
    if (Text* caption = off->gameObject().getComponentInChildren<Text>(true))
      caption->color = kWhite;
  }
  characterStats = !characterStats;
  // Both panels are toggled, so they have to start in opposite states that agree with
  // characterStats; otherwise they would stay out of step with the tab colours.
  if (GameObject* p = characterStatsPanel.get()) p->setActive(!p->activeSelf());
  if (GameObject* p = topDownMapPanel.get()) p->setActive(!p->activeSelf());
}

void CharacterPlacement::showHideLeftPanel() {
  Animator* panel = leftPanelAnimator.get();
  if (!panel) return;
  // The animator's parameter is the only record of the panel's state, and this is its new value.
  // On mobile the grid opens and closes together with the panel.
  const bool hidden = !panel->getBool("hide panel");
  panel->setBool("hide panel", hidden);
  if (mobile) {
    if (Animator* g = grid.get()) g->setBool("show", !hidden);
    return;
  }
  if (!hidden) changeDemo();
}

void CharacterPlacement::showGrid() {
  if (mobile) {
    showHideLeftPanel();
    return;
  }
  // The caption is compared as translated text, and a text other than the grid caption turns into
  // the grid caption. It flips separately from the animator's "show" below, so the two must start
  // in agreement.
  if (Text* caption = gridButtonText.get())
    localize(*caption,
             caption->text == tr(*this, kGridCaptionKey) ? kViewCaptionKey : kGridCaptionKey);
  if (Animator* g = grid.get()) g->setBool("show", !g->getBool("show"));
}

void CharacterSelector::start() {
  characterPlacer = world().findObjectOfType<CharacterPlacement>();
}

void CharacterSelector::Select() {
  CharacterPlacement* placer = characterPlacer.get();
  if (!placer) return;
  // An object whose name is not a number is ignored.
  if (auto index = parseIndex(gameObject().name())) placer->selectTroop(*index);
}

}  // namespace bs
