#include "editor/editor.h"

#include <algorithm>
#include <cmath>

#include "editor/window/editor_dpi.h"
#include "editor/window/editor_screen.h"

namespace tessel {

Editor::Editor(std::shared_ptr<PluginParams> params, std::shared_ptr<EditorState> state,
               std::shared_ptr<EditorFeed> feed)
    : params_(std::move(params)),
      state_(state ? std::move(state) : std::make_shared<EditorState>()),
      feed_(feed ? std::move(feed) : std::make_shared<EmptyFeed>()) {}

Editor::~Editor() { close(); }

EditorSize Editor::scale_size(EditorSize s, float scale) {
  const auto side = [scale](std::uint32_t v) {
    return round_side(static_cast<double>(v) * static_cast<double>(scale));
  };
  return {side(s.width), side(s.height)};
}

EditorSize Editor::window_size(EditorSize logical, float scale) {
  const EditorSize px = scale_size(logical, scale);
  return {std::min(px.width, MAX_WINDOW_PIXELS.width), std::min(px.height, MAX_WINDOW_PIXELS.height)};
}

Editor::WindowFit Editor::fit_window(EditorSize logical, float scale, std::optional<EditorSize> area) {
  EditorSize px = window_size(logical, scale);
  if (area) {
    px.width = std::max<std::uint32_t>(1, std::min(px.width, area->width));
    px.height = std::max<std::uint32_t>(1, std::min(px.height, area->height));
  }
  const double need_w = std::max<std::uint32_t>(1, std::min(logical.width, EDITOR_MIN_SIZE.width));
  const double need_h = std::max<std::uint32_t>(1, std::min(logical.height, EDITOR_MIN_SIZE.height));
  const double fits = std::min(px.width / need_w, px.height / need_h);
  if (!(fits < static_cast<double>(scale))) return {px, scale};
  const double smaller = std::floor(fits * 64.0) / 64.0;
  return {px, static_cast<float>(std::max(smaller, static_cast<double>(MIN_EDITOR_SCALE)))};
}

float Editor::scale() {
  if (!host_scale_ && !system_scale_known_ && !window_) {
    scale_ = screen_scale();
    system_scale_known_ = true;
  }
  return scale_;
}

EditorSize Editor::scaled_size() {
  if (!window_) return window_size(pending_ ? *pending_ : state_->size(), scale());
  if (!pending_) return window_px_;
  return fit_window(*pending_, drawn_scale_, area_).pixels;
}

bool Editor::set_scale(double scale) {
  if (window_) return false;
  // A factor no display needs is refused rather than stored: it would size fonts and windows
  // beyond what a frame can draw.
  if (!editor_scale_ok(scale)) return false;
  scale_ = static_cast<float>(scale);
  host_scale_ = true;
  return true;
}

void Editor::forget_host_scale() {
  if (window_ || !host_scale_) return;
  host_scale_ = false;
  system_scale_known_ = false;
  scale_ = 1.0f;
}

bool Editor::open(std::uintptr_t parent, EditorHost& host) {
  if (window_) return false;
  host_ = &host;
  if (!host_scale_) {
    // The host sized its window for the screen's scale; the window's own may differ (another
    // monitor): the host is asked for the new size, and a refusal keeps the old scale.
    const float told = scale();
    const float own = window_scale(parent);
    if (own != told) {
      const EditorSize px = window_size(state_->size(), own);
      if (host.request_resize(px.width, px.height)) scale_ = own;
    }
  }
  // The window fits the screen that holds the host's window; the stored size stays for a larger
  // screen later. The host sized its window from get_size, so it is asked for the bounded size.
  area_ = screen_work_area(parent);
  const WindowFit fit = fit_window(state_->size(), scale_, area_);
  if (fit.pixels != window_size(state_->size(), scale_)) host.request_resize(fit.pixels.width, fit.pixels.height);
  window_ = EditorWindow::open(parent, fit.pixels, fit.scale, *this);
  if (!window_) {
    host_ = nullptr;
    return false;
  }
  window_px_ = fit.pixels;
  drawn_scale_ = fit.scale;
  state_->set_open(true);
  return true;
}

bool Editor::set_shown(bool shown) {
  if (!window_) return false;
  window_->set_shown(shown);
  return true;
}

void Editor::close() {
  if (!window_) return;
  state_->set_open(false);
  window_.reset();
  set_pending(std::nullopt);
  drag_pointer_.reset();
  // A knob held while the host closes the editor would leave the host in touch automation.
  {
    std::unique_lock lock(ui_lock_);
    if (host_) end_open_gestures(ui_, *host_);
  }
  host_ = nullptr;
}

void Editor::on_fd() {
  if (window_) window_->on_fd();
}

void Editor::on_timer() {
  if (window_) window_->tick();
}

void Editor::set_pending(std::optional<EditorSize> size) {
  pending_ = size;
  state_->set_pending_size(size ? *size : EditorSize{0, 0});
}

bool Editor::take_resize(EditorSize& physical) {
  if (!pending_) return false;
  const EditorSize wanted = *pending_;
  set_pending(std::nullopt);
  const EditorSize px = fit_window(wanted, drawn_scale(), window_ ? area_ : std::nullopt).pixels;
  if (!host_ || !host_->request_resize(px.width, px.height)) return false;  // refused: dropped
  state_->set_size(wanted);
  window_px_ = px;
  physical = px;
  return true;
}

void Editor::follow_corner(std::optional<EditorSize> asked, ImVec2 pointer) {
  if (!asked) {
    drag_pointer_.reset();
    return;
  }
  // The press itself asks for nothing: the corner is 12 points wide, and the size under the
  // pointer is up to 6 points off the window's.
  if (!drag_pointer_) {
    drag_pointer_ = pointer;
    return;
  }
  if (drag_pointer_->x == pointer.x && drag_pointer_->y == pointer.y) return;
  drag_pointer_ = pointer;
  // No larger than the work area holds at the scale the content is drawn at.
  const float s = drawn_scale();
  EditorSize largest = largest_logical_size(s);
  if (window_ && area_) {
    largest.width = std::min(largest.width, static_cast<std::uint32_t>(static_cast<float>(area_->width) / s));
    largest.height = std::min(largest.height, static_cast<std::uint32_t>(static_cast<float>(area_->height) / s));
  }
  const EditorSize wanted{std::min(asked->width, largest.width), std::min(asked->height, largest.height)};
  set_pending(wanted == state_->size() ? std::nullopt : std::optional(wanted));
}

void Editor::draw_frame(EditorHost& host, std::optional<ImVec2> pointer) {
  std::unique_lock lock(ui_lock_);
  const auto asked = run_frame(*params_, *feed_, ui_, host, pointer);
  follow_corner(asked, pointer ? *pointer : ImGui::GetIO().MousePos);
}

void Editor::draw(std::optional<ImVec2> pointer) {
  if (host_) draw_frame(*host_, pointer);
}

EditorUiState Editor::ui_state() const {
  std::shared_lock lock(ui_lock_);
  return ui_;
}

}  // namespace tessel
