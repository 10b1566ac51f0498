// The font files are pulled in by the assembler at build time (paths from the build), so the
// binary carries them and nothing is read from disk at run time.
#include "font_data.h"

#if defined(_WIN32)
#define TESSEL_RODATA ".section .rdata,\"dr\"\n"
#define TESSEL_HIDE(sym) ""
#define TESSEL_BACK ".text\n"  // COFF has no .previous; nothing precedes this in the file
#else
#define TESSEL_RODATA ".section .rodata\n"
#define TESSEL_HIDE(sym) ".hidden " sym "\n"
#define TESSEL_BACK ".previous\n"
#endif

#define TESSEL_EMBED(sym, path)                                  \
  __asm__(TESSEL_RODATA                                          \
          ".balign 16\n"                                         \
          ".globl " sym "_begin\n" TESSEL_HIDE(sym "_begin") sym \
          "_begin:\n"                                            \
          ".incbin \"" path                                      \
          "\"\n"                                                 \
          ".globl " sym "_end\n" TESSEL_HIDE(sym "_end") sym     \
          "_end:\n"                                              \
          ".byte 0\n" TESSEL_BACK)

TESSEL_EMBED("tessel_font_regular", TESSEL_FONT_REGULAR_PATH);
TESSEL_EMBED("tessel_font_medium", TESSEL_FONT_MEDIUM_PATH);
TESSEL_EMBED("tessel_font_mono", TESSEL_FONT_MONO_PATH);

#if defined(_WIN32)
#define TESSEL_HIDDEN
#else
#define TESSEL_HIDDEN __attribute__((visibility("hidden")))
#endif

extern "C" {
TESSEL_HIDDEN extern const unsigned char tessel_font_regular_begin[];
TESSEL_HIDDEN extern const unsigned char tessel_font_regular_end[];
TESSEL_HIDDEN extern const unsigned char tessel_font_medium_begin[];
TESSEL_HIDDEN extern const unsigned char tessel_font_medium_end[];
TESSEL_HIDDEN extern const unsigned char tessel_font_mono_begin[];
TESSEL_HIDDEN extern const unsigned char tessel_font_mono_end[];
}

namespace tessel::kit {

FontBytes regular_font_bytes() {
  return {tessel_font_regular_begin, static_cast<std::size_t>(tessel_font_regular_end - tessel_font_regular_begin)};
}

FontBytes medium_font_bytes() {
  return {tessel_font_medium_begin, static_cast<std::size_t>(tessel_font_medium_end - tessel_font_medium_begin)};
}

FontBytes mono_font_bytes() {
  return {tessel_font_mono_begin, static_cast<std::size_t>(tessel_font_mono_end - tessel_font_mono_begin)};
}

}  // namespace tessel::kit
