// The editor's child window: a pugl view with an OpenGL 3.2 core context inside the host's
// window, its input handed to ImGui (EditorInput), its frames drawn by ImGuiRenderer.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "shared/editor_size.h"

namespace tessel {

class EditorWindow {
 public:
  // What the window asks of its owner.
  class Client {
   public:
    virtual ~Client() = default;
    // [main-thread] Before each drawn frame: a size to apply first (physical pixels), if any.
    virtual bool take_resize(EditorSize& physical) = 0;
    // [main-thread] The frame's content, inside an ImGui frame; `pointer` is the last pointer
    // position the window saw, in points, unrounded.
    virtual void draw(std::optional<ImVec2> pointer) = 0;
  };

  // [main-thread] A visible child of `parent` (an X11 window id or an HWND) of size_px physical
  // pixels, its content drawn at `scale`; null when no window or GL context can be had.
  static std::unique_ptr<EditorWindow> open(std::uintptr_t parent, EditorSize size_px, float scale, Client& client);
  virtual ~EditorWindow() = default;

  // [main-thread] Linux: the display connection's descriptor for the host's fd support (-1 where
  // the host pumps the window's messages itself), and the handler when it is readable.
  virtual int fd() const = 0;
  virtual void on_fd() = 0;
  // [main-thread] The frame timer's tick (on Windows the window's own timer calls it): events
  // are read and the frame is built; it is drawn only when it differs from the one on screen.
  virtual void tick() = 0;
  // [main-thread] Shows or hides the window; a hidden window draws nothing.
  virtual void set_shown(bool shown) = 0;
  // [main-thread] The framebuffer of the frames drawn from now on is kept for read_back.
  virtual void keep_pixels(bool keep) = 0;
  virtual bool read_back(std::vector<std::uint8_t>& rgba, int& width, int& height) const = 0;
  // [main-thread] Frames drawn so far (none while hidden, idle or after the window went away).
  virtual std::uint64_t frames_drawn() const = 0;

  // The frame timer's period.
  static constexpr std::uint32_t FRAME_MS = 15;
  static constexpr double FRAME_SECONDS = FRAME_MS / 1000.0;
};

}  // namespace tessel
