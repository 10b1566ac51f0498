// The editor object of one plug-in instance: its state across openings, the scale factor, the
// window while open, and the frame that feeds the content and sends the gestures.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "editor/editor_feed.h"
#include "editor/editor_frame.h"
#include "editor/window/editor_window.h"
#include "panels/editor_ui_state.h"
#include "params/plugin_params.h"
#include "shared/editor_state.h"
#include "shared/shared_mutex.h"

namespace tessel {

class Editor final : private EditorWindow::Client {
 public:
  // `state` is the instance's editor size and open flag; a null one or a null feed gives the
  // editor its own (an instance without either yet: tests, offline renders).
  Editor(std::shared_ptr<PluginParams> params, std::shared_ptr<EditorState> state, std::shared_ptr<EditorFeed> feed);
  ~Editor() override;
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // [main-thread] Opens the window as a child of `parent`; false (and nothing open) when a window
  // is already open or no window or GL context can be had.
  bool open(std::uintptr_t parent, EditorHost& host);
  // [main-thread] Closes the window; the EditorUiState, size and scale stay.
  void close();
  bool is_open() const { return window_ != nullptr; }
  // [main-thread] Shows or hides the open window (a hidden one draws nothing); false without one.
  bool set_shown(bool shown);

  // [main-thread] Accepted only while closed and only from MIN_EDITOR_SCALE to MAX_EDITOR_SCALE.
  // A host that never calls it gets the scale of the screen, and at opening that of its window.
  bool set_scale(double scale);
  // [main-thread] Drops the host's factor: the next opening starts from the screen's unless the
  // host sets one again (each gui session brings its own).
  void forget_host_scale();
  float scale();
  // [main-thread] The window's size: the pending size if any, else the stored size, times the
  // scale factor, each side at most MAX_WINDOW_PIXELS; while open, within the screen's work area
  // at the scale the content is drawn at.
  EditorSize scaled_size();
  // [main-thread] The scale the open window's content is drawn at (the host's, or less when the
  // screen is too small for the editor at it); the scale factor while closed.
  float drawn_scale() const { return window_ ? drawn_scale_ : scale_; }
  // [any-thread] size × scale, each side rounded (halves away from zero) and saturated.
  static EditorSize scale_size(EditorSize logical, float scale);
  // [any-thread] scale_size bounded by MAX_WINDOW_PIXELS.
  static EditorSize window_size(EditorSize logical, float scale);
  // The window a stored size gets on a screen, and the scale its content is drawn at.
  struct WindowFit {
    EditorSize pixels;
    float scale;
  };
  // [any-thread] window_size bounded by `area` (each side at least 1), drawn at `scale` unless
  // the bounded window cannot hold the smaller of `logical` and EDITOR_MIN_SIZE at it: then at
  // the largest scale (in 64ths, at least MIN_EDITOR_SCALE) that does.
  static WindowFit fit_window(EditorSize logical, float scale, std::optional<EditorSize> area);

  // [main-thread] Linux: the window's display descriptor and its handler; the 15 ms timer.
  int fd() const { return window_ ? window_->fd() : -1; }
  void on_fd();
  void on_timer();

  // [main-thread] The frame routine on the current ImGui context (used by the window and by
  // offscreen renders): drain, read, draw, gestures. A corner drag becomes the pending size once
  // the pointer has moved since the press or since the last size asked for; a size equal to the
  // stored one is not asked for.
  void draw_frame(EditorHost& host, std::optional<ImVec2> pointer = std::nullopt);

  // [any-thread] A copy of the state kept across openings.
  EditorUiState ui_state() const;
  // [main-thread] Changes the kept state (tests and tools choose a View or a report).
  template <class F>
  void edit_ui_state(F&& f) {
    std::unique_lock lock(ui_lock_);
    f(ui_);
  }
  EditorWindow* window() const { return window_.get(); }
  const std::shared_ptr<PluginParams>& params() const { return params_; }
  const std::shared_ptr<EditorState>& state() const { return state_; }

 private:
  bool take_resize(EditorSize& physical) override;
  void draw(std::optional<ImVec2> pointer) override;
  void follow_corner(std::optional<EditorSize> asked, ImVec2 pointer);
  void set_pending(std::optional<EditorSize> size);

  std::shared_ptr<PluginParams> params_;
  std::shared_ptr<EditorState> state_;
  std::shared_ptr<EditorFeed> feed_;
  mutable SharedMutex ui_lock_;
  EditorUiState ui_;
  float scale_ = 1.0f;
  bool host_scale_ = false;  // set_scale was called: the host's factor, else the system's
  bool system_scale_known_ = false;
  // While open: the work area around the host's window, the window's size and its content's scale.
  std::optional<EditorSize> area_;
  EditorSize window_px_{};
  float drawn_scale_ = 1.0f;
  EditorHost* host_ = nullptr;
  std::unique_ptr<EditorWindow> window_;
  // The corner drag, on the main thread only: the size it asks for until the next frame carries
  // it out, and where the pointer was at the press or at the last size asked for. EditorState's
  // pending size mirrors pending_ for the host's threads and is never read back here.
  std::optional<EditorSize> pending_;
  std::optional<ImVec2> drag_pointer_;
};

}  // namespace tessel
