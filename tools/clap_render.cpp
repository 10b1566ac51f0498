// Renders a demo pair of bass layers through a built Tessel.clap exactly as a host would: loads
// the binary through clap_entry, activates it, and processes the main layer with the sidechain.
//
//   clap_render PLUGIN.clap OUT_DIR
//
// Writes main.wav, side.wav, plain_sum.wav (the layers summed untouched) and tessel_sum.wav
// (Tessel's output with Listen set to Sum) into OUT_DIR.
#include <clap/ext/params.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "demo_layers.h"
#include "src/tests/test_host.h"
#include "wav_file.h"

using namespace tessel;

namespace {

double rms_db(const std::vector<float>& x) {
  double e = 0;
  for (float v : x) e += static_cast<double>(v) * v;
  return 10 * std::log10(std::max(e / std::max<std::size_t>(x.size(), 1), 1e-12));
}

int fail(const std::string& msg) {
  std::fprintf(stderr, "clap_render: %s\n", msg.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: clap_render PLUGIN.clap OUT_DIR");
  const std::string plugin_path = argv[1];
  const std::filesystem::path out_dir = argv[2];
  std::error_code ec;
  std::filesystem::create_directories(out_dir, ec);
  if (ec) return fail("cannot create " + out_dir.string());

  testing::PluginLibrary lib(std::filesystem::absolute(plugin_path).string());
  if (!lib.factory()) return fail("cannot load " + plugin_path + ": " + lib.error());
  testing::TestHost host;
  const clap_plugin_t* p = lib.factory()->create_plugin(lib.factory(), host.host(), "io.quib.keelhouse.tessel");
  if (!p || !p->init(p)) return fail("the plug-in could not be created");

  const double fs = 48000;
  const auto layers = tools::make_demo_layers(fs, 6.0);
  const std::size_t n = layers.main.frames();
  constexpr std::uint32_t BLOCK = 512;
  if (!p->activate(p, fs, 1, BLOCK)) return fail("activation failed");
  p->start_processing(p);

  tools::AudioFile out{fs, {std::vector<float>(n), std::vector<float>(n)}};
  testing::EventList listen_sum;
  listen_sum.param(0, 1044975047, 1.0);  // Listen: Sum
  for (std::size_t pos = 0; pos < n; pos += BLOCK) {
    const auto len = static_cast<std::uint32_t>(std::min<std::size_t>(BLOCK, n - pos));
    testing::Block b;
    for (int c = 0; c < 2; ++c) {
      b.main_in.emplace_back(layers.main.channels[c].begin() + pos, layers.main.channels[c].begin() + pos + len);
      b.side.emplace_back(layers.side.channels[c].begin() + pos, layers.side.channels[c].begin() + pos + len);
    }
    testing::run_process(p, b, len, pos == 0 ? &listen_sum : nullptr);
    // The analysis thread keeps up with real time, not with an unpaced loop: render at about ten
    // times real time so its block queue never fills and the alignment arrives as in a session.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int c = 0; c < 2; ++c) std::copy(b.main_out[c].begin(), b.main_out[c].end(), out.channels[c].begin() + pos);
  }
  p->stop_processing(p);
  p->deactivate(p);
  p->destroy(p);

  tools::AudioFile plain{fs, {std::vector<float>(n), std::vector<float>(n)}};
  for (int c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < n; ++i) plain.channels[c][i] = layers.main.channels[c][i] + layers.side.channels[c][i];

  for (const auto& [name, file] :
       {std::pair{"main.wav", &layers.main}, std::pair{"side.wav", &layers.side},
        std::pair{"plain_sum.wav", &std::as_const(plain)}, std::pair{"tessel_sum.wav", &std::as_const(out)}}) {
    const std::string err = tools::write_wav((out_dir / name).string(), *file);
    if (!err.empty()) return fail(err);
  }
  std::printf("rendered %.1f s at %.0f Hz through %s\n", static_cast<double>(n) / fs, fs, plugin_path.c_str());
  std::printf("  main layer      %6.1f dB RMS\n", rms_db(layers.main.channels[0]));
  std::printf("  sidechain layer %6.1f dB RMS\n", rms_db(layers.side.channels[0]));
  std::printf("  plain sum       %6.1f dB RMS\n", rms_db(plain.channels[0]));
  std::printf("  Tessel, SUM     %6.1f dB RMS\n", rms_db(out.channels[0]));
  std::printf("wrote %s\n", out_dir.string().c_str());
  return 0;
}
