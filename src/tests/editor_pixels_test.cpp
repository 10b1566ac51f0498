// Real pixels: the editor of a plug-in instance rendered through OpenGL (Linux: Mesa's EGL with
// no display; Windows: the editor's own window under Wine) and read back from the GL context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gl_driver_pin.h"
#include "kit/palette.h"
#include "tools/render_editor.h"

using namespace tessel;

namespace {

// 0xRRGGBBAA from ImGui's packing.
std::uint32_t rgba_of(ImU32 c) {
  return (((c >> IM_COL32_R_SHIFT) & 0xFF) << 24) | (((c >> IM_COL32_G_SHIFT) & 0xFF) << 16) |
         (((c >> IM_COL32_B_SHIFT) & 0xFF) << 8) | 0xFF;
}

::testing::AssertionResult near(std::uint32_t got, std::uint32_t want, int tolerance) {
  for (int shift : {24, 16, 8}) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "#%08X, expected #%08X", got, want);
      return ::testing::AssertionFailure() << buf;
    }
  }
  return ::testing::AssertionSuccess();
}

struct Rendered {
  tools::Image image;
  std::string error;
  bool ok;
  Rendered(float scale, kit::View view, bool rgba_font_texture = false) {
    Editor editor(std::make_shared<PluginParams>(), nullptr, nullptr);
    tools::RenderRequest r;
    r.scale = scale;
    r.view = view;
    r.rgba_font_texture = rgba_font_texture;
    ok = tools::render_editor(editor, r, image, error);
  }
};

// Points (logical) to pixels.
struct Probe {
  const tools::Image& img;
  float s;
  std::uint32_t at(float x, float y) const { return img.at(static_cast<int>(x * s), static_cast<int>(y * s)); }
};

TEST(EditorPixels, BackdropCardBorderAndHighlightCarryThePalette) {
  for (float scale : {1.0f, 2.0f}) {
    Rendered r(scale, kit::View::Main);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.image.width, static_cast<int>(1040 * scale));
    ASSERT_EQ(r.image.height, static_cast<int>(650 * scale));
    const Probe p{r.image, scale};
    // The backdrop: PANEL_TOP at the top, PANEL at the bottom (colours land as written: no
    // gamma conversion on the way to the framebuffer).
    EXPECT_TRUE(near(p.at(600, 1), rgba_of(kit::PANEL_TOP), 1)) << scale;
    EXPECT_TRUE(near(p.at(600, 648), rgba_of(kit::PANEL), 1)) << scale;
    // The readouts card starts 37 points down (the 3-point inset, 2, the 26-point header, 6) and
    // 8 points in: its 1-point LINE border, then the highlight (white at 16/255 over CARD_TOP)
    // in the row below it.
    EXPECT_TRUE(near(p.at(230, 37), rgba_of(kit::LINE), 2)) << scale;
    EXPECT_TRUE(near(p.at(8, 100), rgba_of(kit::LINE), 2)) << scale;
    if (scale == 1.0f) {
      EXPECT_TRUE(near(p.at(230, 38), 0x303236FF, 2));
    }
    // Inside the card, the gradient starts at CARD_TOP.
    EXPECT_TRUE(near(p.at(230, 41), rgba_of(kit::CARD_TOP), 2)) << scale;
    // The plots card starts 4 points right of the readouts card's 8 + 280.
    EXPECT_TRUE(near(p.at(292, 100), rgba_of(kit::LINE), 2)) << scale;
    EXPECT_FALSE(near(p.at(290, 100), rgba_of(kit::LINE), 2)) << scale;
  }
}

TEST(EditorPixels, TheHelpLineIsDrawnInTheMutedColour) {
  Rendered r(1.0f, kit::View::Advanced);
  ASSERT_TRUE(r.ok) << r.error;
  // Somewhere in the help line's glyphs the text reaches TEXT_MUTED.
  bool found = false;
  for (int y = 560; y < 620 && !found; ++y)
    for (int x = 0; x < 300 && !found; ++x) found = near(r.image.at(x, y), rgba_of(kit::TEXT_MUTED), 6);
  EXPECT_TRUE(found);
}

}  // namespace

// The font atlas goes to the GL as one channel that the texture reads as white with the glyph as
// alpha: every pixel the same as with ImGui's own RGBA texture, text included, in both views. The
// offscreen renderer can choose the texture only on Linux (EGL); the Windows one draws into a
// window larger than the test display at scale 2, where two renders need not agree.
#if !defined(_WIN32)
TEST(EditorPixels, OneChannelFontTextureDrawsWhatTheRgbaOneDraws) {
  for (float scale : {1.0f, 2.0f}) {
    for (kit::View view : {kit::View::Main, kit::View::Advanced}) {
      Rendered one(scale, view), rgba(scale, view, true);
      ASSERT_TRUE(one.ok) << one.error;
      ASSERT_TRUE(rgba.ok) << rgba.error;
      ASSERT_EQ(one.image.rgba.size(), rgba.image.rgba.size());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < one.image.rgba.size(); ++i) differing += one.image.rgba[i] != rgba.image.rgba[i];
      EXPECT_EQ(differing, 0u) << "scale " << scale << ", view " << static_cast<int>(view);
    }
  }
}
#endif
