#include "editor/window/imgui_renderer.h"

#include <imgui_impl_opengl3.h>

#include <cstdint>
#include <cstring>

#include "editor/window/editor_gl.h"
#include "kit/fonts.h"
#include "kit/palette.h"
#include "kit/theme.h"

namespace tessel {

ImGuiRenderer::~ImGuiRenderer() { destroy(); }

bool ImGuiRenderer::create(float scale, FontTexture font_texture) {
  destroy();
  scale_ = scale > 0.0f ? scale : 1.0f;
  ImGuiContext* saved = ImGui::GetCurrentContext();
  atlas_ = kit::shared_font_atlas(scale_);
  context_ = ImGui::CreateContext(atlas_.get());
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing written to disk
  io.LogFilename = nullptr;
  io.ConfigDragClickToInputText = true;  // a click on a value box starts typing
  kit::install_look(scale_);
  // The window asked for a 3.2 core context; a driver that gives less is refused here.
  const bool ok = gl_load_functions() && ImGui_ImplOpenGL3_Init("#version 150") && gl_version_at_least(3, 2) &&
                  gl_core_profile() && create_font_texture(font_texture);
  if (!ok) {
    if (io.BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    atlas_.reset();
  }
  ImGui::SetCurrentContext(saved);
  return ok;
}

// ImGui's renderer makes its font texture from RGBA pixels (four bytes per glyph pixel, and a
// conversion of the whole atlas). Its shaders and buffers are made here with a one-pixel stand-in
// atlas instead, and the shared atlas goes up as one channel that the texture's swizzle reads as
// white with the glyph as alpha. Without swizzles (before GL 3.3) ImGui's own RGBA texture is kept.
bool ImGuiRenderer::create_font_texture(FontTexture kind) {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* alpha = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsAlpha8(&alpha, &w, &h);
  if (kind == FontTexture::Rgba || !alpha || !gl_texture_swizzle()) {
    if (!ImGui_ImplOpenGL3_CreateDeviceObjects()) return false;
    font_texture_ = static_cast<unsigned>(reinterpret_cast<std::intptr_t>(io.Fonts->TexID));
    own_font_texture_ = false;
    return true;
  }
  ImFontAtlas stand_in;
  stand_in.TexPixelsRGBA32 = static_cast<unsigned int*>(ImGui::MemAlloc(sizeof(unsigned int)));
  *stand_in.TexPixelsRGBA32 = 0xFFFFFFFFu;
  stand_in.TexWidth = stand_in.TexHeight = 1;
  ImFontAtlas* const fonts = io.Fonts;
  io.Fonts = &stand_in;
  const bool made = ImGui_ImplOpenGL3_CreateDeviceObjects();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  io.Fonts = fonts;
  if (!made) return false;
  font_texture_ = gl_upload_alpha_texture(alpha, w, h);
  own_font_texture_ = true;
  return font_texture_ != 0;
}

void ImGuiRenderer::destroy() {
  if (!context_) return;
  ImGuiContext* saved = ImGui::GetCurrentContext();
  ImGuiContext* ctx = context_;
  context_ = nullptr;
  ImGui::SetCurrentContext(ctx);
  if (own_font_texture_) gl_delete_texture(font_texture_);
  font_texture_ = 0;
  ImGui::GetIO().Fonts->SetTexID(nullptr);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(ctx);
  ImGui::SetCurrentContext(saved == ctx ? nullptr : saved);
  atlas_.reset();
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
  font_texture_ = 0;  // went with the GL context
  ImGui::GetIO().Fonts->SetTexID(nullptr);
  ImGui::DestroyContext(ctx);
  ImGui::SetCurrentContext(saved == ctx ? nullptr : saved);
  atlas_.reset();
}

void ImGuiRenderer::begin_frame(int width_px, int height_px, double now) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width_px) / scale_, static_cast<float>(height_px) / scale_);
  io.DisplayFramebufferScale = ImVec2(scale_, scale_);
  const double dt = last_time_ < 0.0 ? 1.0 / 60.0 : now - last_time_;
  io.DeltaTime = static_cast<float>(dt > 1e-4 ? dt : 1e-4);
  last_time_ = now;
  // The shared atlas names the texture of whichever context drew last: this one's, from now on.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(font_texture_)));
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
}

void ImGuiRenderer::describe_draw_data(int width_px, int height_px, std::vector<unsigned char>& out) const {
  out.clear();
  const auto add = [&out](const void* data, std::size_t bytes) {
    if (bytes == 0) return;
    const std::size_t at = out.size();
    out.resize(at + bytes);
    std::memcpy(out.data() + at, data, bytes);
  };
  const int size[2] = {width_px, height_px};
  add(size, sizeof size);
  const ImDrawData& d = *ImGui::GetDrawData();
  for (int i = 0; i < d.CmdListsCount; ++i) {
    const ImDrawList& list = *d.CmdLists[i];
    const int counts[3] = {list.VtxBuffer.Size, list.IdxBuffer.Size, list.CmdBuffer.Size};
    add(counts, sizeof counts);
    add(list.VtxBuffer.Data, sizeof(ImDrawVert) * static_cast<std::size_t>(list.VtxBuffer.Size));
    add(list.IdxBuffer.Data, sizeof(ImDrawIdx) * static_cast<std::size_t>(list.IdxBuffer.Size));
    for (const ImDrawCmd& c : list.CmdBuffer) {
      add(&c.ClipRect, sizeof c.ClipRect);
      add(&c.TextureId, sizeof c.TextureId);
      const unsigned int offsets[3] = {c.VtxOffset, c.IdxOffset, c.ElemCount};
      add(offsets, sizeof offsets);
      const bool callback = c.UserCallback != nullptr;
      add(&callback, sizeof callback);
    }
  }
}

bool ImGuiRenderer::end_frame(int width_px, int height_px, std::vector<std::uint8_t>* capture) {
  ImGui::Render();
  if (skip_unchanged_) {
    // The frame on screen is this one already: drawing it again would only cost the GL's time.
    describe_draw_data(width_px, height_px, this_frame_);
    if (this_frame_ == last_drawn_) return false;
    last_drawn_.swap(this_frame_);
  }
  gl_begin_frame(width_px, height_px, kit::PANEL);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (capture && !gl_read_pixels(width_px, height_px, *capture)) capture->clear();
  return true;
}

}  // namespace tessel
