/*
 * Defines the UI classes and pointer queries with bodies that lay out, draw and hit-test nothing.
 * Queries give fixed neutral answers (empty rectangle, nullopt, nullptr, false, scale 1), and
 * nearly every setter drops its argument. Functions such as raycastUi and UiSystem::beginFrame are
 * also defined in ui_system.cpp, so one program can link only one of the two files.
 */
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace bs {

void RectTransform::setOffsetMin(Vec2) {}
void RectTransform::setOffsetMax(Vec2) {}
void RectTransform::stretchToParent() {}
void RectTransform::setSizeWithCurrentAnchors(int, float) {}
Rect RectTransform::rect() const { return {}; }
Rect RectTransform::screenRect() const { return {}; }
// One rather than zero, so a caller that divides pixels by this scale still gets a finite result.
Vec2 RectTransform::pixelScale() const { return Vec2(1); }
Vec2 RectTransform::parentSize() const { return Vec2(0); }
std::optional<Vec2> screenPointToLocalPointInRectangle(const RectTransform&, Vec2) { return {}; }
bool rectangleContainsScreenPoint(const RectTransform&, Vec2) { return false; }

float Canvas::scaleFactor() const { return 1; }
// Fixed whatever the window's real size is; the scale factors above and below are 1, so canvas
// units equal pixels.
Vec2 Canvas::screenSize() const { return {1280, 720}; }
bool Canvas::takesPointer() const { return false; }
float CanvasScaler::factorFor(Vec2) const { return 1; }

std::optional<Vec2> Sprites::size(const std::string&) const { return {}; }
RectTransform* Graphic::rectTransform() const { return nullptr; }
// Unlike the other setters here this one keeps its value, exactly as given, with no clamping.
void Image::setFillAmount(float v) { fillAmount_ = v; }
bool Image::setNativeSize() { return false; }
void Image::describe(nlohmann::json&) const {}
void Text::describe(nlohmann::json&) const {}

bool Button::press() { return false; }
void Button::onPointerClick(const PointerEvent&) {}
void Button::describe(nlohmann::json&) const {}
void Dropdown::setValue(int) {}
void Dropdown::setValueWithoutNotify(int) {}
void Dropdown::setOptions(const std::vector<std::string>&) {}
void Dropdown::refreshShownValue() {}
void Dropdown::remapRefs(const CloneMap&) {}
void Dropdown::describe(nlohmann::json&) const {}
bool Dropdown::assign(int) { return false; }
void Slider::setMinValue(float) {}
void Slider::setMaxValue(float) {}
void Slider::setWholeNumbers(bool) {}
void Slider::setValue(float) {}
void Slider::setValueWithoutNotify(float) {}
float Slider::normalizedValue() const { return 0; }
void Slider::setNormalizedValue(float) {}
void Slider::onPointerDown(const PointerEvent&) {}
void Slider::onDrag(const PointerEvent&) {}
void Slider::describe(nlohmann::json&) const {}
bool Slider::assign(float) { return false; }
void Slider::setFromPointer(const PointerEvent&) {}

Rect GridLayoutGroup::cellRect(int, int) const { return {}; }
// One column and one row whatever the argument, so a caller never divides by a zero count; cellOf
// still finds no cell.
std::pair<int, int> GridLayoutGroup::gridSize(int) const { return {1, 1}; }
std::optional<Rect> GridLayoutGroup::cellOf(const RectTransform&) const { return {}; }
void GridLayoutGroup::apply() {}
void Shadow::describe(nlohmann::json&) const {}

void UiSystem::beginFrame(World&) {}
void UiSystem::render(World&) {}
void UiSystem::sceneUnloading(World&) {}
// These three agree with each other: nothing is hit, so nothing takes a press and no pointer is
// over the UI.
Graphic* raycastUi(World&, Vec2) { return nullptr; }
GameObject* pressTargetAt(World&, Vec2) { return nullptr; }
bool isPointerOverUi(World&, int) { return false; }
void applyUiLayouts(World&) {}

}  // namespace bs
