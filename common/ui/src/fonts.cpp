#include "fonts.h"

#include <cmath>
#include <cstdio>

#include "font_data.h"

namespace tessel::ui {

namespace {

// Sizes the editor's texts use; any other size is drawn from the next larger one, scaled down.
constexpr float BAKED_SIZES[] = {9, 10, 11, 12, 13, 14, 16, 18, 22, 26, 44};
constexpr int BAKED_COUNT = static_cast<int>(sizeof BAKED_SIZES / sizeof BAKED_SIZES[0]);
// Section lines (13) and the SECTIONS count (14), and the toolkit's Monospace style (12).
constexpr float MONO_SIZES[] = {12, 13, 14};
constexpr int MONO_COUNT = static_cast<int>(sizeof MONO_SIZES / sizeof MONO_SIZES[0]);

// Latin-1, the punctuation and signs the editor writes (− ∞ — – … ° ≈ ≤ ≥), and U+FFFD: a
// codepoint outside these ranges draws Roboto's replacement sign, never an empty box.
const ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x2027, 0x2030, 0x203A, 0x2070, 0x209C, 0x2122,
                                0x2122, 0x2190, 0x2193, 0x2202, 0x2202, 0x2206, 0x2206, 0x2212, 0x2212, 0x221E, 0x221E,
                                0x2248, 0x2248, 0x2260, 0x2260, 0x2264, 0x2265, 0xFFFD, 0xFFFD, 0};

// Glyphs Roboto Condensed lacks, taken from DejaVu Sans Mono so they draw as themselves rather
// than as the replacement sign: the Greek letters and the arrows. Anything else draws Roboto's
// replacement sign, one per missing character.
const ImWchar FALLBACK_RANGES[] = {0x0391, 0x03A9, 0x03B1, 0x03C9, 0x2190, 0x21FF, 0};
// The monospace face's own text: ASCII, Latin-1 and the signs the editor writes.
const ImWchar MONO_RANGES[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2026, 0x2026, 0x2212, 0x2212, 0x221E, 0x221E, 0};

void add_face(ImFontAtlas& atlas, FontBytes bytes, float size_px, const char* name,
              const ImWchar* ranges = GLYPH_RANGES, bool merge = false) {
  ImFontConfig cfg;
  cfg.MergeMode = merge;
  cfg.FontDataOwnedByAtlas = false;  // constant data: the atlas must never free it
  cfg.OversampleH = 2;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = false;
  std::snprintf(cfg.Name, sizeof cfg.Name, "%s %.0fpx", name, static_cast<double>(size_px));
  atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data), static_cast<int>(bytes.size), size_px, &cfg,
                             ranges);
}

// Text sizes up to this get the fallback glyphs; the big values above it show only numbers and
// fixed signs, and their glyphs would double the atlas.
constexpr float FALLBACK_MAX_SIZE = 18.0f;

// Roboto Condensed at one size, with the fallback glyphs merged in at text sizes.
void add_roboto(ImFontAtlas& atlas, FontBytes bytes, float size, float ppp, const char* name) {
  add_face(atlas, bytes, size * ppp, name);
  if (size <= FALLBACK_MAX_SIZE) add_face(atlas, mono_font_bytes(), size * ppp, "fallback", FALLBACK_RANGES, true);
}

int family_offset(Family f) { return f == Family::Medium ? BAKED_COUNT : f == Family::Monospace ? 2 * BAKED_COUNT : 0; }

}  // namespace

void install_fonts(ImGuiIO& io, float pixels_per_point) {
  const float ppp = pixels_per_point > 0.0f ? pixels_per_point : 1.0f;
  ImFontAtlas& atlas = *io.Fonts;
  atlas.Clear();
  for (float s : BAKED_SIZES) add_roboto(atlas, regular_font_bytes(), s, ppp, "regular");
  for (float s : BAKED_SIZES) add_roboto(atlas, medium_font_bytes(), s, ppp, "medium");
  for (float s : MONO_SIZES) add_face(atlas, mono_font_bytes(), s * ppp, "mono", MONO_RANGES);
  // Layout works in points; glyphs are rasterised at the physical pixel size.
  io.FontGlobalScale = 1.0f / ppp;
  io.FontDefault = font(Family::Proportional, BODY_SIZE).font;
}

FontChoice font(Family family, float size) {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx) return {};
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  if (atlas.Fonts.Size < 2 * BAKED_COUNT + MONO_COUNT) return {};
  const float* sizes = family == Family::Monospace ? MONO_SIZES : BAKED_SIZES;
  const int count = family == Family::Monospace ? MONO_COUNT : BAKED_COUNT;
  int i = 0;
  while (i < count - 1 && sizes[i] < size) ++i;
  return {atlas.Fonts[family_offset(family) + i], size / sizes[i]};
}

FontScope::FontScope(Family family, float size) {
  const FontChoice c = font(family, size);
  font_ = c.font;
  if (!font_) return;
  saved_scale_ = font_->Scale;
  font_->Scale = c.scale;
  ImGui::PushFont(font_);
}

FontScope::~FontScope() {
  if (!font_) return;
  // Restored before the pop, so an enclosing scope on the same face gets its own scale back.
  font_->Scale = saved_scale_;
  ImGui::PopFont();
}

ImVec2 text_size(Family family, float size, const char* text) {
  const FontChoice c = font(family, size);
  if (!c.font) return {0, 0};
  ImVec2 ts = c.font->CalcTextSizeA(size, 1e30f, 0.0f, text);
  ts.x = std::floor(ts.x + 0.99999f);  // rounded up to whole points, as ImGui lays text out
  return ts;
}

}  // namespace tessel::ui
