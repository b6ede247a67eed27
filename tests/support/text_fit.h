#pragma once
// Whether the shown texts of a world fit their rectangles, laid out as the UI painter lays them
// out (the same font, size and line breaking): no text needs more lines than its rectangle
// holds, no word is broken for want of room, and every dropdown option fits its caption.
#include <imgui.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/assets/strings.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/gl/ui_painter.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bs::test {

class TextFit {
 public:
  /// An atlas of the UI font (the built-in one when none is installed) with every glyph of the
  /// string tables.
  explicit TextFit(const Assets& assets) {
    ImFontGlyphRangesBuilder glyphs;
    glyphs.AddRanges(atlas_.GetGlyphRangesDefault());
    for (const char* language : Strings::kLanguages)
      if (auto table = StringTable::load(assets, language))
        for (const auto& entry : table->entries()) glyphs.AddText(entry.second.c_str());
    glyphs.BuildRanges(&ranges_);
    const std::string path = findUiFont();
    if (!path.empty())
      font_ = atlas_.AddFontFromFileTTF(path.c_str(), 40.0f, nullptr, ranges_.Data);
    if (!font_) font_ = atlas_.AddFontDefault();
    atlas_.Build();
  }

  /// What does not fit among the world's active texts and dropdowns, one line each.
  std::vector<std::string> problems(World& world) const {
    std::vector<std::string> out;
    for (Text* t : world.findObjectsOfType<Text>()) {
      if (!t->gameObject().activeInHierarchy() || t->text.empty()) continue;
      const RectTransform* rt = t->gameObject().getComponent<RectTransform>();
      if (!rt) continue;
      const Rect r = rt->screenRect();
      if (r.width() <= 1 || r.height() <= 1) continue;  // scaled to nothing: not drawn
      const float px = static_cast<float>(t->fontSize) * rt->pixelScale().y;
      const auto lines = wrapText(*font_, px, t->text, r.width());
      const float needed = px * t->lineSpacing * static_cast<float>(lines.size());
      if (needed > r.height() + 1)
        out.push_back(pathOf(t->gameObject()) + " \"" + t->text +
                      "\": " + std::to_string(lines.size()) + " lines need " +
                      std::to_string(needed) + " px of " + std::to_string(r.height()));
      for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].end == lines[i + 1].begin && lines[i].end > lines[i].begin &&
            std::isalnum(static_cast<unsigned char>(lines[i].end[-1])) &&
            std::isalnum(static_cast<unsigned char>(*lines[i + 1].begin)))
          out.push_back(pathOf(t->gameObject()) + " \"" + t->text + "\": a word is broken");
    }
    for (Dropdown* d : world.findObjectsOfType<Dropdown>()) {
      const Text* caption = d->captionText.get();
      if (!d->gameObject().activeInHierarchy() || !caption) continue;
      const RectTransform* rt = caption->gameObject().getComponent<RectTransform>();
      const float px = static_cast<float>(caption->fontSize) * rt->pixelScale().y;
      const float room = rt->screenRect().width();
      for (const Dropdown::Option& o : d->options)
        if (font_->CalcTextSizeA(px, FLT_MAX, 0, o.text.c_str()).x > room)
          out.push_back(pathOf(d->gameObject()) + " option \"" + o.text + "\" is too wide");
    }
    return out;
  }

  static std::string pathOf(const GameObject& o) {
    std::string path = o.name();
    for (const GameObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
  }

 private:
  ImFontAtlas atlas_;
  ImVector<ImWchar> ranges_;
  ImFont* font_ = nullptr;
};

}  // namespace bs::test
