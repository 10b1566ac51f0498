// Linux: the editor's frames on a headless EGL context, the last one read back.
#include "editor/window/imgui_renderer.h"
#include "egl_context.h"
#include "render_editor.h"

namespace tessel::tools {

bool render_editor(Editor& editor, const RenderRequest& r, Image& out, std::string& error) {
  editor.state()->set_size(r.size);
  const EditorSize px = Editor::scale_size(r.size, r.scale);
  // Declared before the renderer, so the GL context outlives it.
  EglContext egl;
  if (!egl.open(static_cast<int>(px.width), static_cast<int>(px.height), error)) return false;
  editor.edit_ui_state([&](EditorUiState& s) { s.view = r.view; });
  ImGuiRenderer gui;
  if (!gui.create(r.scale,
                  r.rgba_font_texture ? ImGuiRenderer::FontTexture::Rgba : ImGuiRenderer::FontTexture::OneChannel)) {
    error = "the GUI renderer did not start";
    return false;
  }
  NoHost host;
  out.width = static_cast<int>(px.width);
  out.height = static_cast<int>(px.height);
  // Frames are stamped 1/60 s apart from zero, and only the last is given somewhere to put its
  // pixels: with three frames, the one at 2/60 s.
  for (int i = 0; i < r.frames; ++i)
    gui.frame(
        out.width, out.height, i / 60.0, [&] { editor.draw_frame(host); }, i + 1 == r.frames ? &out.rgba : nullptr);
  gui.destroy();
  // An empty buffer is the only sign that the readback failed; it also catches a request for zero
  // frames into a fresh image.
  if (out.rgba.empty()) {
    error = "reading the pixels failed";
    return false;
  }
  return true;
}

}  // namespace tessel::tools
