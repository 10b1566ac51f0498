// Renders the editor of a plug-in instance offscreen: Linux through EGL with no display, Windows
// through the editor's own child window in a window of the tool's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor.h"

namespace tessel::tools {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;        // rows from the top
  std::uint32_t at(int x, int y) const;  // 0xRRGGBBAA
};

// A host that takes nothing: offscreen frames' gestures go nowhere and no resize is granted.
class NoHost final : public EditorHost {
 public:
  void begin(std::size_t) override {}
  void set(std::size_t, double) override {}
  void end(std::size_t) override {}
  bool request_resize(std::uint32_t, std::uint32_t) override { return false; }
};

struct RenderRequest {
  EditorSize size{1040, 650};  // logical
  float scale = 1.0f;
  kit::View view = kit::View::Main;
  int frames = 3;
  bool rgba_font_texture = false;  // ImGui's own RGBA font texture instead of one channel (Linux)
};

// [main-thread] The editor's pixels after `frames` frames; false with a reason when no window or
// GL context can be had.
bool render_editor(Editor& editor, const RenderRequest& request, Image& out, std::string& error);

// [main-thread] Writes an RGBA image as PNG.
bool write_png(const std::string& path, const Image& image);

}  // namespace tessel::tools
