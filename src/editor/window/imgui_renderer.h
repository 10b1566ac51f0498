// One ImGui context with its OpenGL 3 renderer, for one editor window or one offscreen render.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessel {

class ImGuiRenderer {
 public:
  ImGuiRenderer() = default;
  ~ImGuiRenderer();
  ImGuiRenderer(const ImGuiRenderer&) = delete;
  ImGuiRenderer& operator=(const ImGuiRenderer&) = delete;

  // How the font atlas goes to the GL: one channel (a quarter of the bytes), or ImGui's own RGBA
  // texture, kept for comparison.
  enum class FontTexture { OneChannel, Rgba };
  // [main-thread] With the window's GL context current: a new context, the look for `scale`
  // and the renderer. False (nothing left behind) without OpenGL 3.2.
  bool create(float scale, FontTexture font_texture = FontTexture::OneChannel);
  // [main-thread] With the GL context current; safe to call twice.
  void destroy();
  // [main-thread] Drops the GUI context without a GL call, for when no GL context of ours can be
  // made current: the GL objects go with the GL context itself.
  void abandon();
  bool ready() const { return context_ != nullptr; }
  ImGuiContext* context() const { return context_; }

  // [main-thread] One frame of width_px × height_px physical pixels with the GL context current:
  // makes the context current, runs `body` between NewFrame and Render and draws the result.
  // With `capture`, the framebuffer is read back before the caller swaps it. True when drawn.
  template <class Body>
  bool frame(int width_px, int height_px, double now_seconds, Body&& body,
             std::vector<std::uint8_t>* capture = nullptr);

  // [main-thread] A window's frames: one whose draw lists equal the last drawn frame's is built
  // but not drawn (frame() answers false and the caller keeps the pixels it shows). Offscreen
  // renders draw every frame.
  void skip_unchanged(bool on) {
    skip_unchanged_ = on;
    redraw();
  }
  // [main-thread] The next frame is drawn whatever it holds (the window's pixels were lost).
  void redraw() { last_drawn_.clear(); }

  // [main-thread] Makes this context current for input until the scope ends.
  class Current {
   public:
    explicit Current(const ImGuiRenderer& gui) : saved_(ImGui::GetCurrentContext()) {
      ImGui::SetCurrentContext(gui.context_);
    }
    ~Current() { ImGui::SetCurrentContext(saved_); }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

   private:
    ImGuiContext* saved_;
  };

 private:
  void begin_frame(int width_px, int height_px, double now_seconds);
  bool end_frame(int width_px, int height_px, std::vector<std::uint8_t>* capture);
  // Everything the GL draws from: the framebuffer's size and every draw list's vertices, indices
  // and commands.
  void describe_draw_data(int width_px, int height_px, std::vector<unsigned char>& out) const;
  bool create_font_texture(FontTexture kind);
  // The process's baked fonts for this scale, shared with every other context at that scale; each
  // GL context has its own texture of them.
  std::shared_ptr<ImFontAtlas> atlas_;
  unsigned font_texture_ = 0;
  bool own_font_texture_ = false;  // uploaded by us (one channel), not by ImGui's renderer
  ImGuiContext* context_ = nullptr;
  float scale_ = 1.0f;
  double last_time_ = -1.0;
  bool skip_unchanged_ = false;
  std::vector<unsigned char> last_drawn_, this_frame_;
};

template <class Body>
bool ImGuiRenderer::frame(int width_px, int height_px, double now_seconds, Body&& body,
                          std::vector<std::uint8_t>* capture) {
  if (!context_) return false;
  Current current(*this);
  begin_frame(width_px, height_px, now_seconds);
  body();
  return end_frame(width_px, height_px, capture);
}

}  // namespace tessel
