#include "editor/window/editor_gl.h"

#include <imgui_impl_opengl3_loader.h>

#include <cstring>

// The loader names only what the renderer needs.
#ifndef GL_NO_ERROR
#define GL_NO_ERROR 0
#endif
#ifndef GL_MINOR_VERSION
#define GL_MINOR_VERSION 0x821C
#endif

#ifndef GL_R8
#define GL_R8 0x8229
#endif
#ifndef GL_RED
#define GL_RED 0x1903
#endif
#ifndef GL_TEXTURE_SWIZZLE_R
#define GL_TEXTURE_SWIZZLE_R 0x8E42
#define GL_TEXTURE_SWIZZLE_G 0x8E43
#define GL_TEXTURE_SWIZZLE_B 0x8E44
#define GL_TEXTURE_SWIZZLE_A 0x8E45
#endif
#ifndef GL_UNPACK_ALIGNMENT
#define GL_UNPACK_ALIGNMENT 0x0CF5
#endif
#ifndef GL_NUM_EXTENSIONS
#define GL_NUM_EXTENSIONS 0x821D
#endif

namespace tessel {

namespace {

// Whether the GL's functions are loaded: unknown (-1), no (0), yes (1). Plain data, not a
// function-local static: the guard of one, reached on the host's thread, would leave a thread
// record of the Windows runtime behind at every unload of the library.
int g_gl_loaded = -1;

}  // namespace

bool gl_load_functions() {
  // A GL older than 3 still leaves a loaded table; the caller checks the version.
  if (g_gl_loaded < 0) g_gl_loaded = imgl3wInit() != GL3W_ERROR_LIBRARY_OPEN && imgl3wProcs.gl.GetIntegerv != nullptr;
  return g_gl_loaded == 1;
}

bool gl_version_at_least(int major, int minor) {
  GLint ma = 0, mi = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &ma);
  glGetIntegerv(GL_MINOR_VERSION, &mi);
  return ma > major || (ma == major && mi >= minor);
}

bool gl_core_profile() {
  GLint mask = 0;
  glGetIntegerv(0x9126, &mask);  // GL_CONTEXT_PROFILE_MASK
  return (mask & 0x1) != 0;      // GL_CONTEXT_CORE_PROFILE_BIT
}

void gl_begin_frame(int width_px, int height_px, std::uint32_t c) {
  glViewport(0, 0, width_px, height_px);
  glClearColor(static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
               static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 24) & 0xFF) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

bool gl_texture_swizzle() {
  if (gl_version_at_least(3, 3)) return true;
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (name && std::strcmp(name, "GL_ARB_texture_swizzle") == 0) return true;
  }
  return false;
}

unsigned gl_upload_alpha_texture(const unsigned char* pixels, int w, int h) {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows of one byte per pixel are not padded
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    return 0;
  }
  return texture;
}

void gl_delete_texture(unsigned texture) {
  if (texture == 0) return;
  const GLuint name = texture;
  glDeleteTextures(1, &name);
}

bool gl_read_pixels(int w, int h, std::vector<std::uint8_t>& rgba) {
  if (w <= 0 || h <= 0) return false;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> flipped(row * static_cast<std::size_t>(h));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  while (glGetError() != GL_NO_ERROR) {
  }
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // GL's rows start at the bottom.
  rgba.resize(flipped.size());
  for (int y = 0; y < h; ++y)
    std::memcpy(&rgba[static_cast<std::size_t>(y) * row], &flipped[static_cast<std::size_t>(h - 1 - y) * row], row);
  return true;
}

}  // namespace tessel
