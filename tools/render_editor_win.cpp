// Windows: the editor's own child window (pugl, WGL) inside a window of the tool's; the pixels
// are read back from the GL context, since a screenshot of a child GL window can come out black.
#include <windows.h>

#include "render_editor.h"

namespace tessel::tools {

namespace {

class QuietHost final : public EditorHost {
 public:
  void begin(std::size_t) override {}
  void set(std::size_t, double) override {}
  void end(std::size_t) override {}
  bool request_resize(std::uint32_t, std::uint32_t) override { return true; }
};

void pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

bool render_editor(Editor& editor, const RenderRequest& r, Image& out, std::string& error) {
  editor.params()->editor.set_size(r.size);
  editor.edit_ui_state([&](EditorUiState& s) { s.view = r.view; });
  if (!editor.set_scale(r.scale)) {
    error = "the scale factor was refused";
    return false;
  }
  const EditorSize px = Editor::scale_size(r.size, r.scale);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TesselRenderHost";
  RegisterClassA(&wc);
  HWND parent =
      CreateWindowExA(0, wc.lpszClassName, "render_editor", WS_POPUP | WS_VISIBLE, 0, 0, static_cast<int>(px.width),
                      static_cast<int>(px.height), nullptr, nullptr, wc.hInstance, nullptr);
  if (!parent) {
    error = "no parent window";
    return false;
  }
  QuietHost host;
  bool ok = editor.open(reinterpret_cast<std::uintptr_t>(parent), host);
  if (!ok) {
    error = "the editor window did not open (no window or OpenGL 3.2 context)";
  } else {
    editor.window()->keep_pixels(true);
    for (int i = 0; i < r.frames; ++i) {
      pump();
      editor.on_timer();
    }
    ok = editor.window()->read_back(out.rgba, out.width, out.height);
    if (!ok) error = "reading the pixels failed";
    editor.close();
  }
  DestroyWindow(parent);
  pump();
  return ok;
}

}  // namespace tessel::tools
