// Windows: the editor's own child window (pugl, WGL) inside a window of the tool's; the pixels
// are read back from the GL context, since a screenshot of a child GL window can come out black.
#include <windows.h>

#include "render_editor.h"

namespace tessel::tools {

namespace {

// Everything queued but the timer: the tool draws its frames itself, and while a frame takes longer
// than the window's 15 ms period (a large scale on a software renderer) a timer message is always
// due, so a loop that also took those would never find the queue empty.
void pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
         PeekMessageA(&msg, nullptr, WM_TIMER + 1, 0xFFFFFFFFu, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

bool render_editor(Editor& editor, const RenderRequest& r, Image& out, std::string& error) {
  editor.state()->set_size(r.size);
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
  // The scale is the tool's own (set above), so opening asks the host for no other size.
  NoHost host;
  bool ok = editor.open(reinterpret_cast<std::uintptr_t>(parent), host);
  if (!ok) {
    error = "the editor window did not open (no window or OpenGL 3.2 context)";
  } else {
    for (int i = 0; i < r.frames; ++i) {
      pump();
      // Only the last frame is read back: a read of the whole framebuffer costs more than the frame.
      if (i + 1 == r.frames) editor.window()->keep_pixels(true);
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
