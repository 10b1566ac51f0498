// Aligns a main layer to a sidechain layer offline, with the same engine and analysis worker the
// plug-in runs, and writes the aligned layer and the sum.
//
//   tessel_align [MAIN.wav SIDE.wav] [--out DIR] [--mode follow|learn] [--low HZ] [--high HZ]
//                [--sections N]
//
// With no files it makes a demo pair of bass layers that cancel. Writes DIR/aligned.wav (the
// main layer through the alignment), DIR/sum.wav (aligned layer plus sidechain) and
// DIR/plain_sum.wav (the two layers summed untouched); DIR defaults to out/align.
//
// Refused with a one-line message and exit 2: unreadable or empty files, different or unsupported
// rates, layers too short for a measurement, an output that cannot be written (then no file is
// written at all). Said on stderr and carried on: NaN or infinite input
// samples (read as silence, as the plug-in hears them), a file shorter than its header announces,
// output samples beyond the float range (clipped to it).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis_channels.h"
#include "core/analysis_status.h"
#include "core/averaged_spectra.h"
#include "core/engine.h"
#include "demo_layers.h"
#include "offline_run.h"
#include "wav_file.h"

using namespace tessel;

namespace {

int fail(const std::string& msg) {
  std::fprintf(stderr, "tessel_align: %s\n", msg.c_str());
  return 2;
}

void warn(const std::string& msg) { std::fprintf(stderr, "tessel_align: warning: %s\n", msg.c_str()); }

// What reading a layer found that the user should know: samples read as silence, a cut file.
void warn_about(const std::string& path, const tools::AudioFile& file) {
  if (file.non_finite > 0)
    warn(path + ": " + std::to_string(file.non_finite) + " NaN or infinite samples read as silence");
  if (file.announced_frames > 0)
    warn(path + " is truncated: its header announces " + std::to_string(file.announced_frames) + " frames, it holds " +
         std::to_string(file.frames()));
}

// Writes every file or none: each goes to a temporary name beside its own, and only when all of
// them are written are they renamed into place; on any failure what was written goes again (files
// already in DIR from an earlier run stay, unless a rename failed half way). The failure's text,
// or empty.
std::string write_all(const std::filesystem::path& dir,
                      const std::vector<std::pair<const char*, tools::AudioFile*>>& files) {
  std::vector<std::filesystem::path> written, placed;
  const auto undo = [&] {
    std::error_code ignored;
    for (const auto& p : written) std::filesystem::remove(p, ignored);
    for (const auto& p : placed) std::filesystem::remove(p, ignored);
  };
  for (const auto& [name, file] : files) {
    const std::filesystem::path temporary = dir / (std::string(".") + name + ".partial");
    if (auto err = tools::write_wav(temporary.string(), *file); !err.empty()) {
      written.push_back(temporary);
      undo();
      return err;
    }
    written.push_back(temporary);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::error_code ec;
    const std::filesystem::path target = dir / files[i].first;
    std::filesystem::rename(written[i], target, ec);
    if (ec) {
      undo();
      return "cannot write " + target.string();
    }
    placed.push_back(target);
    written[i].clear();
  }
  return {};
}

std::string freq_text(float f) {
  char b[32];
  if (f < 1000.0f)
    std::snprintf(b, sizeof b, "%.0f Hz", f);
  else
    std::snprintf(b, sizeof b, "%.1f kHz", f / 1000.0f);
  return b;
}

std::string status_text(const AnalysisReport& r, Mode mode) {
  char b[160];
  switch (r.status) {
    case AnalysisStatus::Listening: return "Listening…";
    case AnalysisStatus::SidechainSilent: return "The sidechain is silent.";
    case AnalysisStatus::UnderGate: return "One layer is under the gate.";
    case AnalysisStatus::Unrelated:
      return "Layers unrelated: free-running oscillators or different notes. Enable retrigger.";
    case AnalysisStatus::Late:
      std::snprintf(b, sizeof b,
                    "This layer is %.2f ms late. Tessel cannot move it earlier: put Tessel on the other layer.",
                    static_cast<double>(r.offset_ms));
      return b;
    case AnalysisStatus::OtherLayer:
      std::snprintf(b, sizeof b,
                    "Tessel on the other layer would win back %.1f dB more: put Tessel on the other layer.",
                    static_cast<double>(r.other_layer_db));
      return b;
    case AnalysisStatus::Measuring:
      if (mode == Mode::Learn) {
        std::snprintf(b, sizeof b, "Learning… %u frames", r.frames);
        return b;
      }
      return mode == Mode::Hold ? "Holding the alignment." : "Following.";
  }
  return {};
}

bool measured(const AnalysisReport& r) {
  return r.status != AnalysisStatus::Listening && r.status != AnalysisStatus::SidechainSilent &&
         r.status != AnalysisStatus::UnderGate;
}

void print_alignment(const Fit& fit) {
  std::printf("  alignment: %s", fit.flip ? "polarity flipped" : "polarity normal");
  if (fit.count == 0) std::printf(", no allpass sections");
  std::printf("\n");
  for (std::size_t k = 0; k < fit.count && k < 4; ++k)
    std::printf("    %9s  Q %.2f\n", freq_text(fit.sections[k].fc).c_str(), static_cast<double>(fit.sections[k].q));
}

void print_report(const AnalysisReport& r, Mode mode) {
  std::printf("  status: %s\n", status_text(r, mode).c_str());
  if (measured(r)) {
    std::printf("  RECOVERED %+.1f dB (cancellation cost %.1f dB, %s–%s)\n", static_cast<double>(r.recovered_db),
                static_cast<double>(r.cancellation_cost_db), freq_text(r.band_low_hz).c_str(),
                freq_text(r.band_high_hz).c_str());
  } else {
    std::printf("  RECOVERED — (not measured yet)\n");
  }
  print_alignment(r.fit);
  std::printf("  delay spread %.2f ms, 500 Hz–4.0 kHz\n", static_cast<double>(r.delay_spread_ms));
  if (r.offset_confidence > 0.3f)
    std::printf("  time offset %+.2f ms\n", static_cast<double>(r.offset_ms));
  else
    std::printf("  time offset —\n");
}

bool parse_float(const char* s, float& out) {
  char* end = nullptr;
  out = std::strtof(s, &end);
  return end && *end == '\0' && std::isfinite(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::filesystem::path out_dir = "out/align";
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        fail(std::string("missing value after ") + name);
        std::exit(2);
      }
      return argv[++i];
    };
    float v = 0;
    if (a == "--out") {
      out_dir = value("--out");
    } else if (a == "--mode") {
      const std::string m = value("--mode");
      if (m == "follow")
        settings.mode = Mode::Follow;
      else if (m == "learn")
        settings.mode = Mode::Learn;
      else
        return fail("--mode takes follow or learn");
    } else if (a == "--low" || a == "--high" || a == "--sections") {
      if (!parse_float(value(a.c_str()), v)) return fail("not a number after " + a);
      if (a == "--low")
        settings.low = v;
      else if (a == "--high")
        settings.high = v;
      else
        settings.sections = static_cast<std::uint64_t>(std::max(0.0f, v));
    } else if (a == "-h" || a == "--help") {
      std::printf(
          "usage: tessel_align [MAIN.wav SIDE.wav] [--out DIR] [--mode follow|learn] [--low HZ] "
          "[--high HZ] [--sections N]\n");
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return fail("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 0 && files.size() != 2) return fail("give two files (main layer, sidechain layer) or none");
  if (const char* err = validate(settings)) return fail(std::string("options: ") + err);

  tools::AudioFile main_layer, side_layer;
  if (files.empty()) {
    auto demo = tools::make_demo_layers(48000.0, 12.0);
    main_layer = std::move(demo.main);
    side_layer = std::move(demo.side);
    std::printf("demo: a 55 Hz bass layer and the same layer through a 250 Hz allpass with its polarity flipped\n");
  } else {
    if (auto err = tools::read_wav(files[0], main_layer); !err.empty()) return fail(err);
    if (auto err = tools::read_wav(files[1], side_layer); !err.empty()) return fail(err);
    for (std::size_t i = 0; i < 2; ++i)
      if ((i == 0 ? main_layer : side_layer).frames() == 0) return fail(files[i] + ": no audio");
    warn_about(files[0], main_layer);
    warn_about(files[1], side_layer);
  }
  const std::size_t n = main_layer.frames();
  const std::size_t channels = main_layer.channels.size();
  AnalysisReport last{};
  bool have_report = false;
  AnalysisStatus shown_status = AnalysisStatus::Listening;
  Fit shown_fit = sanitise(Fit{}, static_cast<float>(main_layer.sample_rate));
  std::size_t next_progress = n / 10;
  tools::OfflineCallbacks callbacks;
  callbacks.on_report = [&](const AnalysisReport& r, std::size_t pos) {
    const bool status_changed = !have_report || r.status != shown_status;
    const bool fit_changed = r.fit != shown_fit;
    last = r;
    have_report = true;
    if (status_changed || fit_changed) {
      std::printf("[%6.2f s] %s\n", static_cast<double>(pos) / main_layer.sample_rate,
                  status_text(r, settings.mode).c_str());
      if (fit_changed) print_alignment(r.fit);
      shown_status = r.status;
      shown_fit = r.fit;
    }
  };
  callbacks.on_progress = [&](std::size_t done, std::size_t total) {
    if (total > 20 * static_cast<std::size_t>(main_layer.sample_rate) && done >= next_progress) {
      std::printf("  … %3.0f %% (%.0f of %.0f s)\n", 100.0 * static_cast<double>(done) / static_cast<double>(total),
                  static_cast<double>(done) / main_layer.sample_rate,
                  static_cast<double>(total) / main_layer.sample_rate);
      next_progress += total / 10;
    }
  };
  // Judged at a rate the engine runs at; at any other the run says so, the plainer message.
  if (main_layer.sample_rate == side_layer.sample_rate &&
      Engine::build(static_cast<float>(main_layer.sample_rate), static_cast<std::uint32_t>(channels)).engine) {
    if (auto err = tools::too_short_to_measure(main_layer, side_layer); !err.empty()) return fail(err);
  }
  tools::OfflineResult run;
  if (auto err = tools::run_offline(main_layer, side_layer, settings, callbacks, run); !err.empty()) return fail(err);
  tools::AudioFile& aligned = run.processed;

  // The sum as Listen SUM plays it: each output channel plus its sidechain channel (a stereo
  // sidechain folded to mono for a mono layer).
  tools::AudioFile sum{main_layer.sample_rate, aligned.channels}, plain{main_layer.sample_rate, main_layer.channels};
  for (std::size_t c = 0; c < channels; ++c)
    for (std::size_t i = 0; i < n && i < side_layer.frames(); ++i) {
      float s = side_layer.channels[std::min(c, side_layer.channels.size() - 1)][i];
      if (channels == 1 && side_layer.channels.size() >= 2)
        s = (side_layer.channels[0][i] + side_layer.channels[1][i]) * 0.5f;
      sum.channels[c][i] += s;
      plain.channels[c][i] += s;
    }

  std::error_code ec;
  std::filesystem::create_directories(out_dir, ec);
  if (ec) return fail("cannot create " + out_dir.string());
  const std::vector<std::pair<const char*, tools::AudioFile*>> outputs = {
      {"aligned.wav", &aligned}, {"sum.wav", &sum}, {"plain_sum.wav", &plain}};
  for (const auto& [name, file] : outputs) {
    // Layers near the largest float can sum beyond it; the files keep only finite samples.
    if (const std::size_t clipped = tools::clip_to_float_range(*file))
      warn(std::string(name) + ": " + std::to_string(clipped) + " samples beyond the float range clipped to it");
  }
  if (auto err = write_all(out_dir, outputs); !err.empty()) return fail(err);

  std::printf("\nafter %.1f s of audio at %.0f Hz:\n", static_cast<double>(n) / main_layer.sample_rate,
              main_layer.sample_rate);
  if (have_report) print_report(last, settings.mode);
  std::printf("wrote %s/aligned.wav, sum.wav, plain_sum.wav\n", out_dir.string().c_str());
  return 0;
}
