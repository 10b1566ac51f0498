// render_editor: the editor of a fresh plug-in instance, rendered offscreen to a PNG file.
//   render_editor OUT.png [--size WxH] [--scale S] [--view main|advanced]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "render_editor.h"

int main(int argc, char** argv) {
  using namespace tessel;
  if (argc < 2) {
    std::fprintf(stderr, "usage: render_editor OUT.png [--size WxH] [--scale S] [--view main|advanced]\n");
    return 2;
  }
  tools::RenderRequest r;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0) {
      unsigned w = 0, h = 0;
      if (std::sscanf(argv[i + 1], "%ux%u", &w, &h) != 2 || !w || !h) return 2;
      r.size = {w, h};
    } else if (std::strcmp(argv[i], "--scale") == 0) {
      r.scale = std::strtof(argv[i + 1], nullptr);
      if (!(r.scale > 0.0f)) return 2;
    } else if (std::strcmp(argv[i], "--view") == 0) {
      r.view = std::strcmp(argv[i + 1], "advanced") == 0 ? ui::View::Advanced : ui::View::Main;
    } else {
      return 2;
    }
  }
  auto params = std::make_shared<PluginParams>();
  Editor editor(params, nullptr);
  tools::Image image;
  std::string error;
  if (!tools::render_editor(editor, r, image, error)) {
    std::fprintf(stderr, "render_editor: %s\n", error.c_str());
    return 1;
  }
  if (!tools::write_png(argv[1], image)) {
    std::fprintf(stderr, "render_editor: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %d x %d\n", argv[1], image.width, image.height);
  return 0;
}
