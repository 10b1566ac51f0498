// The kit's font families on an ImGui context: Roboto Condensed Regular (the default proportional
// face), Medium (the family `medium`) and DejaVu Sans Mono (the monospace style), baked at the
// sizes the editor uses. Glyphs Roboto Condensed lacks come from DejaVu Sans Mono.
#pragma once

#include <imgui.h>

#include <memory>

#include "font_family.h"

namespace tessel::kit {

// Text sizes of the named styles (points).
inline constexpr float BODY_SIZE = 16.0f;
inline constexpr float BUTTON_SIZE = 16.0f;
inline constexpr float SMALL_SIZE = 9.0f;
inline constexpr float HEADING_SIZE = 18.0f;
inline constexpr float MONOSPACE_SIZE = 12.0f;

// [main-thread] Adds the faces and sizes of BAKED_FONTS, scaled for pixels_per_point; sets the
// default font to Body. The atlas is built by the renderer (or by the caller) afterwards. An atlas
// from shared_font_atlas already holds them and is left as it is.
void install_fonts(ImGuiIO& io, float pixels_per_point);

// [main-thread] The atlas with BAKED_FONTS baked for pixels_per_point (one-channel pixels built),
// for ImGui::CreateContext(atlas). The first call for a scale bakes it; later ones, from later
// openings or other instances, get the same atlas, kept until the process ends, so an opening
// pays for the bake only once per scale. Holders keep it alive whatever order they close in.
std::shared_ptr<ImFontAtlas> shared_font_atlas(float pixels_per_point);

// [main-thread] The font of the current context for a family and a size in points: the baked
// size itself, or the next larger one of the family (the largest when none is larger), with the
// scale to apply; a family with no baked size is drawn in the proportional one. Null before
// install_fonts.
struct FontChoice {
  ImFont* font = nullptr;
  float scale = 1.0f;  // size / baked size
};
FontChoice font(Family family, float size);

// [main-thread] Pushes the font for (family, size) for the items drawn while it lives.
class FontScope {
 public:
  FontScope(Family family, float size);
  ~FontScope();
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  ImFont* font_ = nullptr;
  float saved_scale_ = 1.0f;
};

// [main-thread] Text size in points of `text` set in (family, size), without wrapping.
ImVec2 text_size(Family family, float size, const char* text);

}  // namespace tessel::kit
