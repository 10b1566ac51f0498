#include "editor/window/imgui_renderer.h"

#include <imgui_impl_opengl3.h>

#include "editor/window/editor_gl.h"
#include "palette.h"
#include "theme.h"

namespace tessel {

ImGuiRenderer::~ImGuiRenderer() { destroy(); }

bool ImGuiRenderer::create(float scale) {
  destroy();
  scale_ = scale > 0.0f ? scale : 1.0f;
  ImGuiContext* saved = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing written to disk
  io.LogFilename = nullptr;
  io.ConfigDragClickToInputText = true;  // a click on a value box starts typing
  kit::install_look(scale_);
  // The window asked for a 3.2 core context; a driver that gives less is refused here.
  const bool ok =
      gl_load_functions() && ImGui_ImplOpenGL3_Init("#version 150") && gl_version_at_least(3, 2) && gl_core_profile();
  if (!ok) {
    if (io.BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
    context_ = nullptr;
  }
  ImGui::SetCurrentContext(saved);
  return ok;
}

void ImGuiRenderer::destroy() {
  if (!context_) return;
  ImGuiContext* saved = ImGui::GetCurrentContext();
  ImGuiContext* ctx = context_;
  context_ = nullptr;
  ImGui::SetCurrentContext(ctx);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(ctx);
  ImGui::SetCurrentContext(saved == ctx ? nullptr : saved);
}

void ImGuiRenderer::abandon() {
  if (!context_) return;
  ImGuiContext* saved = ImGui::GetCurrentContext();
  ImGuiContext* ctx = context_;
  context_ = nullptr;
  ImGui::SetCurrentContext(ctx);
  // The renderer's record holds only GL names and flags (nothing to destroy): freed without the
  // GL calls its shutdown would make.
  ImGui::MemFree(ImGui::GetIO().BackendRendererUserData);
  ImGui::GetIO().BackendRendererUserData = nullptr;
  ImGui::GetIO().BackendRendererName = nullptr;
  ImGui::DestroyContext(ctx);
  ImGui::SetCurrentContext(saved == ctx ? nullptr : saved);
}

void ImGuiRenderer::begin_frame(int width_px, int height_px, double now) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width_px) / scale_, static_cast<float>(height_px) / scale_);
  io.DisplayFramebufferScale = ImVec2(scale_, scale_);
  const double dt = last_time_ < 0.0 ? 1.0 / 60.0 : now - last_time_;
  io.DeltaTime = static_cast<float>(dt > 1e-4 ? dt : 1e-4);
  last_time_ = now;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
}

void ImGuiRenderer::end_frame(int width_px, int height_px, std::vector<std::uint8_t>* capture) {
  ImGui::Render();
  gl_begin_frame(width_px, height_px, kit::PANEL);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (capture && !gl_read_pixels(width_px, height_px, *capture)) capture->clear();
}

}  // namespace tessel
