#include "engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "denormal_guard.h"

namespace tessel {

namespace {

constexpr float SIDECHAIN_SEEN_LEVEL = 3e-5f;
// Frames per run of the process loop's passes.
constexpr std::uint32_t CHUNK = 64;

// [audio-thread] Host audio is not trusted to be finite: a NaN or infinite sample reads as silence, so it never
// reaches the chains' state, the analysis or the meters.
inline float finite_or_silence(float x) { return std::isfinite(x) ? x : 0.0f; }

// [audio-thread] What the host gets is finite: a layer near the float range, through the allpass
// ringing, summed with the other or raised by Output, can overflow single precision, and the next
// plug-in would get infinities. Such a sample is clamped to the largest float of its sign.
inline float finite_output(float x) {
  constexpr float LARGEST = std::numeric_limits<float>::max();
  return std::min(std::max(x, -LARGEST), LARGEST);
}

}  // namespace

EngineBuild Engine::build(float fs, std::uint32_t channels) {
  if (!std::isfinite(fs) || fs < 8000.0f || fs > 768000.0f) return {nullptr, "unsupported sample rate"};
  if (channels != 1 && channels != 2) return {nullptr, "unsupported channel count"};
  return {std::unique_ptr<Engine>(new Engine(fs, channels)), nullptr};
}

Engine::Engine(float fs, std::uint32_t channels)
    : warm_length_(std::max<std::uint64_t>(1, static_cast<std::uint64_t>(0.04f * fs))),
      fade_length_(warm_length_),
      analysis_(std::make_shared<AnalysisChannels>()),
      channels_(channels),
      fs_(fs),
      gain_coefficient_(1.0f - std::exp(-1.0f / (0.02f * fs))) {
  chains_[0].build(Fit{}, fs);
  chains_[1].build(Fit{}, fs);
}

const char* Engine::apply_settings(const Settings& s) {
  if (const char* error = validate(s)) return error;
  settings_ = s;
  gain_target_ = std::pow(10.0f, s.output / 20.0f);
  if (first_settings_) {
    gain_ = gain_target_;
    first_settings_ = false;
  }
  return send_settings(*analysis_, sender_, s);
}

void Engine::install_fit(const Fit& fit) {
  chains_[current_].build(fit, fs_);
  crossfade_ = Crossfade::Idle;
  counter_ = 0;
}

void Engine::process(const Settings& s, const AudioBuffers& io, MeterState& meter, MeterQueue& meters) {
  DenormalGuard denormals;
  AnalysisChannels& analysis = *analysis_;
  // Offline, the worker has handled everything sent before this call, as an unhurried worker has
  // in real time by the time the host calls again; so before the new settings reach it, and before
  // a fit is picked up.
  const bool offline = analysis.offline.load(std::memory_order_acquire);
  if (offline) catch_up(analysis);
  apply_settings(s);  // a rejected record leaves the previous settings in force
  const std::uint32_t frames = io.frames;
  if (frames == 0 || !io.main || io.main_channels == 0 || !io.main[0]) return;

  const bool stereo = channels_ == 2;
  float* const out0 = io.main[0];
  float* const out1 = io.main_channels > 1 ? io.main[1] : nullptr;
  const float* const in1 = stereo ? out1 : nullptr;  // a stereo engine given one channel reads 0
  const float* const side0 = (io.side && io.side_channels > 0) ? io.side[0] : nullptr;
  const float* const side1 = (io.side && io.side_channels > 1) ? io.side[1] : nullptr;
  const std::uint32_t side_frames = io.side_frames;
  const bool fold = !stereo && io.side && io.side_channels >= 2;
  const bool bypass = settings_.bypass;
  const Listen listen = settings_.listen;
  const float fade = static_cast<float>(fade_length_);

  // Fit pick-up: a new alignment starts settling only when no change is under way.
  if (crossfade_ == Crossfade::Idle) pick_up_fit();

  // The frames go in runs of at most CHUNK, each taken in three passes: inputs and analysis feed,
  // chains, gain and output. A run ends where the crossfade changes phase and where a meter
  // snapshot is due, so every frame sees the state the frame-by-frame order gives it.
  float x0[CHUNK], x1[CHUNK], s0[CHUNK], s1[CHUNK], y0[CHUNK], y1[CHUNK], p0[CHUNK], p1[CHUNK];
  for (std::uint32_t start = 0; start < frames;) {
    std::uint64_t n = std::min<std::uint64_t>(CHUNK, frames - start);
    if (crossfade_ != Crossfade::Idle) n = std::min(n, counter_);
    n = std::min(n, meter.counter + 1 >= meter.interval ? 1 : meter.interval - meter.counter);
    const std::uint32_t count = static_cast<std::uint32_t>(n);

    // Inputs and analysis feed: the dry main layer and the sidechain, one sample each.
    // The peak in two running maxima, one per sidechain channel, joined after the run: a maximum
    // does not depend on the order it is taken in, and two halve the chain of dependent steps.
    float peak0 = side_peak_, peak1 = side_peak_;
    double main_energy = main_energy_, side_energy = side_energy_;
    bool seen = sidechain_seen_;
    std::uint32_t pos = block_pos_;
    for (std::uint32_t j = 0; j < count; ++j) {
      const std::uint32_t i = start + j;
      const float a = finite_or_silence(out0[i]);
      const float b = in1 ? finite_or_silence(in1[i]) : 0.0f;
      float c = (side0 && i < side_frames) ? finite_or_silence(side0[i]) : 0.0f;
      const float d = (side1 && i < side_frames) ? finite_or_silence(side1[i]) : 0.0f;
      // Halved before they are added: the same bits, but two layers near the float range fold
      // without overflowing.
      if (fold) c = c * 0.5f + d * 0.5f;
      x0[j] = a;
      x1[j] = b;
      s0[j] = c;
      s1[j] = d;

      const float ac = std::fabs(c);
      if (ac > peak0) peak0 = ac;  // a NaN never wins the comparison
      float m, sm;
      if (stereo) {
        const float ad = std::fabs(d);
        if (ad > peak1) peak1 = ad;
        m = (a + b) / 2.0f;
        sm = (c + d) / 2.0f;
      } else {
        m = a;
        sm = c;
      }
      main_energy += static_cast<double>(m * m);
      side_energy += static_cast<double>(sm * sm);
      if (std::fabs(sm) > SIDECHAIN_SEEN_LEVEL) seen = true;
      block_.samples[pos] = m;
      block_.samples[BLOCK_FRAMES + pos] = sm;
      if (++pos == BLOCK_FRAMES) {
        pos = 0;
        if (offline)
          send_block_offline(analysis, block_);
        else
          send_block(analysis, block_);
      }
    }
    side_peak_ = peak1 > peak0 ? peak1 : peak0;
    main_energy_ = main_energy;
    side_energy_ = side_energy;
    meter_count_ += count;
    sidechain_seen_ = seen;
    block_pos_ = pos;

    // Chains: the spare runs from the moment it is picked up so it is settled when it is heard.
    chains_[current_].process_block(x0, x1, y0, y1, count);
    if (crossfade_ != Crossfade::Idle) {
      chains_[current_ ^ 1].process_block(x0, x1, p0, p1, count);
      if (crossfade_ == Crossfade::Fading) {
        for (std::uint32_t j = 0; j < count; ++j) {
          const float t = 1.0f - static_cast<float>(counter_ - j) / fade;
          const float v0 = y0[j] + (p0[j] - y0[j]) * t, v1 = y1[j] + (p1[j] - y1[j]) * t;
          // Two chains beyond the float range meet as infinity minus infinity: the old chain's
          // sample stands in for the NaN (and is clamped with the rest).
          y0[j] = v0 == v0 ? v0 : y0[j];
          y1[j] = v1 == v1 ? v1 : y1[j];
        }
      }
      // Crossfade step. A complete change lets the next waiting fit start with the next frame (that
      // of the next call when this was the last).
      if (n == counter_) {
        if (crossfade_ == Crossfade::Warming) {
          crossfade_ = Crossfade::Fading;
          counter_ = fade_length_;
        } else {
          current_ ^= 1;
          crossfade_ = Crossfade::Idle;
          counter_ = 0;
          if (start + count < frames) pick_up_fit();
        }
      } else {
        counter_ -= n;
      }
    }

    // Gain and output. In 32-bit the one-pole stalls some 480 ulps short of its target, once a step
    // rounds away to nothing; from there the gain takes the target itself (and stays there).
    float gain = gain_;
    const float target = gain_target_, coefficient = gain_coefficient_;
    for (std::uint32_t j = 0; j < count; ++j) {
      if (gain != target) {
        const float next_gain = gain + (target - gain) * coefficient;
        gain = next_gain == gain ? target : next_gain;
      }
      if (bypass) continue;
      const std::uint32_t i = start + j;
      float o0, o1;
      switch (listen) {
        case Listen::Sum:
          o0 = (y0[j] + s0[j]) * gain;
          o1 = (y1[j] + s1[j]) * gain;
          break;
        case Listen::SumDry:
          o0 = (x0[j] + s0[j]) * gain;
          o1 = (x1[j] + s1[j]) * gain;
          break;
        case Listen::Layer:
        default:
          o0 = y0[j] * gain;
          o1 = y1[j] * gain;
          break;
      }
      out0[i] = finite_output(o0);
      if (stereo && out1) out1[i] = finite_output(o1);
    }
    gain_ = gain;

    meter.counter += n;
    if (meter.counter >= meter.interval) {
      publish_meters(meters);
      meter.counter = 0;
    }
    start += count;
  }
}

void Engine::pick_up_fit() {
  if (auto fit = take_fit(*analysis_)) {
    chains_[current_ ^ 1].build(*fit, fs_);
    crossfade_ = Crossfade::Warming;
    counter_ = warm_length_;
  }
}

void Engine::publish_meters(MeterQueue& meters) {
  MeterSnapshot snap;
  snap.skipped_blocks = analysis_->skipped_blocks.load(std::memory_order_relaxed);
  snap.main_level_db = mean_square_db(main_energy_, meter_count_);
  snap.side_level_db = mean_square_db(side_energy_, meter_count_);
  snap.side_peak_db = peak_db(side_peak_);
  snap.sample_rate = fs_;
  snap.sidechain_seen = sidechain_seen_;
  meters.force_push(snap);
  main_energy_ = 0.0;
  side_energy_ = 0.0;
  meter_count_ = 0;
  side_peak_ = 0.0f;
}

void Engine::reset() {
  DenormalGuard denormals;
  gain_ = gain_target_;
  main_energy_ = 0.0;
  side_energy_ = 0.0;
  meter_count_ = 0;
  side_peak_ = 0.0f;
  if (crossfade_ != Crossfade::Idle) {
    current_ ^= 1;
    crossfade_ = Crossfade::Idle;
    counter_ = 0;
  }
  chains_[current_].clear_state();
  block_pos_ = 0;
}

}  // namespace tessel
