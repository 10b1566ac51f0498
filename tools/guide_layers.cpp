// guide_layers: writes the small layer pairs the guide's pictures are drawn from.
//   guide_layers OUTDIR
// For each pair NAME (make_status_layers), OUTDIR/NAME-main.wav and OUTDIR/NAME-side.wav, 8 s at
// 48 kHz, 32-bit float stereo.
#include <cstdio>
#include <string>

#include "demo_layers.h"

int main(int argc, char** argv) {
  using namespace tessel::tools;
  if (argc != 2) {
    std::fputs("usage: guide_layers OUTDIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  for (const NamedLayers& pair : make_status_layers(48000.0, 8.0)) {
    for (const auto& [suffix, file] :
         {std::pair{"-main.wav", &pair.layers.main}, std::pair{"-side.wav", &pair.layers.side}}) {
      const std::string path = dir + "/" + pair.name + suffix;
      if (const std::string err = write_wav(path, *file); !err.empty()) {
        std::fprintf(stderr, "guide_layers: %s\n", err.c_str());
        return 1;
      }
    }
    std::printf("%s/%s-{main,side}.wav\n", dir.c_str(), pair.name.c_str());
  }
  return 0;
}
