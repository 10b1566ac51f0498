#include "editor/editor.h"

#include <cmath>

#include "editor/window/editor_dpi.h"

namespace tessel {

Editor::Editor(std::shared_ptr<PluginParams> params, std::shared_ptr<EditorFeed> feed)
    : params_(std::move(params)), feed_(feed ? std::move(feed) : std::make_shared<EmptyFeed>()) {}

Editor::~Editor() { close(); }

EditorSize Editor::scale_size(EditorSize s, float scale) {
  const auto side = [scale](std::uint32_t v) {
    return round_side(static_cast<double>(v) * static_cast<double>(scale));
  };
  return {side(s.width), side(s.height)};
}

float Editor::scale() {
  if (!host_scale_ && !system_scale_known_ && !window_) {
    scale_ = screen_scale();
    system_scale_known_ = true;
  }
  return scale_;
}

EditorSize Editor::scaled_size() {
  const EditorSize pending = params_->editor.pending_size();
  return scale_size(pending.width != 0 ? pending : params_->editor.size(), scale());
}

bool Editor::set_scale(double scale) {
  if (window_) return false;
  const float s = static_cast<float>(scale);
  // A factor that cannot size a window is refused rather than stored.
  if (!(s > 0.0f) || !std::isfinite(s)) return false;
  scale_ = s;
  host_scale_ = true;
  return true;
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
      const EditorSize px = scale_size(params_->editor.size(), own);
      if (host.request_resize(px.width, px.height)) scale_ = own;
    }
  }
  window_ = EditorWindow::open(parent, scale_size(params_->editor.size(), scale_), scale_, *this);
  if (!window_) {
    host_ = nullptr;
    return false;
  }
  params_->editor.set_open(true);
  return true;
}

void Editor::close() {
  if (!window_) return;
  params_->editor.set_open(false);
  window_.reset();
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

bool Editor::take_resize(EditorSize& physical) {
  const EditorSize pending = params_->editor.pending_size();
  if (pending.width == 0) return false;
  params_->editor.set_pending_size({0, 0});
  const EditorSize px = scale_size(pending, scale_);
  if (!host_ || !host_->request_resize(px.width, px.height)) return false;  // refused: dropped
  params_->editor.set_size(pending);
  physical = px;
  return true;
}

void Editor::draw_frame(EditorHost& host, std::optional<ImVec2> pointer) {
  std::unique_lock lock(ui_lock_);
  if (const auto asked = run_frame(*params_, *feed_, ui_, host, pointer)) params_->editor.set_pending_size(*asked);
}

void Editor::draw(std::optional<ImVec2> pointer) {
  if (host_) draw_frame(*host_, pointer);
}

EditorUiState Editor::ui_state() const {
  std::shared_lock lock(ui_lock_);
  return ui_;
}

}  // namespace tessel
