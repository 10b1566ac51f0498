#include "fonts.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "baked_fonts.h"
#include "font_data.h"

namespace tessel::kit {

namespace {

constexpr int BAKED_COUNT = static_cast<int>(sizeof BAKED_FONTS / sizeof BAKED_FONTS[0]);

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

// Text sizes up to this get the fallback glyphs; the big values above it show only numbers, units
// and fixed signs, so they are baked with ASCII and those signs alone: their glyphs would
// otherwise double the atlas.
constexpr float FALLBACK_MAX_SIZE = 18.0f;
const ImWchar BIG_RANGES[] = {0x0020, 0x007E, 0x00B0, 0x00B0, 0x2013, 0x2014, 0x2026, 0x2026,
                              0x2212, 0x2212, 0x221E, 0x221E, 0xFFFD, 0xFFFD, 0};

void add_face(ImFontAtlas& atlas, FontBytes bytes, float size_px, const char* name, const ImWchar* ranges,
              bool merge = false) {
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

FontBytes bytes_of(Family f) {
  return f == Family::Medium ? medium_font_bytes() : f == Family::Monospace ? mono_font_bytes() : regular_font_bytes();
}
const char* name_of(Family f) { return f == Family::Medium ? "medium" : f == Family::Monospace ? "mono" : "regular"; }

// One baked font; Roboto at text sizes gets the fallback glyphs merged in.
void add_baked(ImFontAtlas& atlas, const BakedFont& f, float ppp) {
  if (f.family == Family::Monospace) {
    add_face(atlas, mono_font_bytes(), f.size * ppp, name_of(f.family), MONO_RANGES);
    return;
  }
  add_face(atlas, bytes_of(f.family), f.size * ppp, name_of(f.family),
           f.size <= FALLBACK_MAX_SIZE ? GLYPH_RANGES : BIG_RANGES);
  if (f.size <= FALLBACK_MAX_SIZE) add_face(atlas, mono_font_bytes(), f.size * ppp, "fallback", FALLBACK_RANGES, true);
}

// The atlas index of the baked font for (family, size): the smallest size of the family that is
// at least `size`, else the family's largest; -1 when the family has none.
int baked_index(Family family, float size) {
  int best = -1, largest = -1;
  for (int i = 0; i < BAKED_COUNT; ++i) {
    if (BAKED_FONTS[i].family != family) continue;
    if (largest < 0 || BAKED_FONTS[i].size > BAKED_FONTS[largest].size) largest = i;
    if (BAKED_FONTS[i].size >= size && (best < 0 || BAKED_FONTS[i].size < BAKED_FONTS[best].size)) best = i;
  }
  return best >= 0 ? best : largest;
}

float valid_scale(float pixels_per_point) { return pixels_per_point > 0.0f ? pixels_per_point : 1.0f; }

// The baked atlases, one per scale. Openings happen on the host's main thread, but the lock keeps
// the list sound whichever thread asks. At namespace scope, made when the library loads, rather
// than a function-local static, whose guard on the host's thread would leave a thread record of
// the Windows runtime behind at every unload of the library.
struct SharedAtlases {
  std::mutex lock;
  std::vector<std::pair<float, std::shared_ptr<ImFontAtlas>>> atlases;
};
SharedAtlases g_shared_atlases;
SharedAtlases& shared_atlases() { return g_shared_atlases; }

bool is_shared(const ImFontAtlas* atlas) {
  SharedAtlases& s = shared_atlases();
  std::lock_guard<std::mutex> hold(s.lock);
  for (const auto& entry : s.atlases)
    if (entry.second.get() == atlas) return true;
  return false;
}

}  // namespace

std::shared_ptr<ImFontAtlas> shared_font_atlas(float pixels_per_point) {
  const float ppp = valid_scale(pixels_per_point);
  SharedAtlases& s = shared_atlases();
  std::lock_guard<std::mutex> hold(s.lock);
  for (const auto& entry : s.atlases)
    if (entry.first == ppp) return entry.second;
  auto atlas = std::make_shared<ImFontAtlas>();
  for (const BakedFont& f : BAKED_FONTS) add_baked(*atlas, f, ppp);
  atlas->Build();
  s.atlases.emplace_back(ppp, atlas);
  return atlas;
}

void install_fonts(ImGuiIO& io, float pixels_per_point) {
  const float ppp = valid_scale(pixels_per_point);
  ImFontAtlas& atlas = *io.Fonts;
  if (!is_shared(&atlas)) {
    atlas.Clear();
    for (const BakedFont& f : BAKED_FONTS) add_baked(atlas, f, ppp);
  }
  // Layout works in points; glyphs are rasterised at the physical pixel size.
  io.FontGlobalScale = 1.0f / ppp;
  io.FontDefault = font(Family::Proportional, BODY_SIZE).font;
}

FontChoice font(Family family, float size) {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx) return {};
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  if (atlas.Fonts.Size < BAKED_COUNT) return {};
  int i = baked_index(family, size);
  if (i < 0) i = baked_index(Family::Proportional, size);
  if (i < 0) return {};
  return {atlas.Fonts[i], size / BAKED_FONTS[i].size};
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

}  // namespace tessel::kit
