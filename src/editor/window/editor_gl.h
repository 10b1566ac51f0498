// The few OpenGL calls the editor makes itself, through the GUI renderer's own loader (which is
// kept out of every file that includes another GL header).
#pragma once

#include <cstdint>
#include <vector>

namespace tessel {

// [main-thread] With a context current: loads the GL function table the first time (once per
// load of the library; the table is kept until the library is unloaded); false when no GL
// library can be had.
bool gl_load_functions();
// [main-thread] With a context current and the functions loaded.
bool gl_version_at_least(int major, int minor);
// The current context is a core-profile one.
bool gl_core_profile();
// Viewport over the framebuffer and a clear to an sRGB colour (0xAABBGGRR, ImGui's packing).
void gl_begin_frame(int width_px, int height_px, std::uint32_t colour);
// [main-thread] The context can swizzle texture channels (GL 3.3, or ARB_texture_swizzle).
bool gl_texture_swizzle();
// [main-thread] A texture of one 8-bit channel from w × h pixels, read as (1, 1, 1, value): the font
// atlas at a quarter of RGBA's size. 0 on a GL error. The texture binding is left as it was.
unsigned gl_upload_alpha_texture(const unsigned char* pixels, int w, int h);
// [main-thread] With the texture's context current.
void gl_delete_texture(unsigned texture);
// The framebuffer's pixels as RGBA rows from the top; false on a GL error.
bool gl_read_pixels(int width_px, int height_px, std::vector<std::uint8_t>& rgba);

}  // namespace tessel
