#include "reference_engine.h"

#include <algorithm>
#include <cmath>

#include "core/denormal_guard.h"

namespace tessel::testing {

namespace {

constexpr float SIDECHAIN_SEEN_LEVEL = 3e-5f;

// [audio-thread] Host audio is not trusted to be finite: a NaN or infinite sample reads as silence, so it never
// reaches the chains' state, the analysis or the meters.
inline float finite_or_silence(float x) { return std::isfinite(x) ? x : 0.0f; }

}  // namespace

ReferenceEngine::ReferenceEngine(float fs, std::uint32_t channels)
    : warm_length_(std::max<std::uint64_t>(1, static_cast<std::uint64_t>(0.04f * fs))),
      fade_length_(warm_length_),
      analysis_(std::make_shared<AnalysisChannels>()),
      channels_(channels),
      fs_(fs),
      gain_coefficient_(1.0f - std::exp(-1.0f / (0.02f * fs))) {
  chains_[0].build(Fit{}, fs);
  chains_[1].build(Fit{}, fs);
}

const char* ReferenceEngine::apply_settings(const Settings& s) {
  if (const char* error = validate(s)) return error;
  settings_ = s;
  gain_target_ = std::pow(10.0f, s.output / 20.0f);
  if (first_settings_) {
    gain_ = gain_target_;
    first_settings_ = false;
  }
  return send_settings(*analysis_, sender_, s);
}

void ReferenceEngine::install_fit(const Fit& fit) {
  chains_[current_].build(fit, fs_);
  crossfade_ = Crossfade::Idle;
  counter_ = 0;
}

void ReferenceEngine::process(const Settings& s, const AudioBuffers& io, MeterState& meter, MeterQueue& meters) {
  DenormalGuard denormals;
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
  AnalysisChannels& analysis = *analysis_;

  for (std::uint32_t i = 0; i < frames; ++i) {
    const float x0 = finite_or_silence(out0[i]);
    const float x1 = in1 ? finite_or_silence(in1[i]) : 0.0f;
    float s0 = (side0 && i < side_frames) ? finite_or_silence(side0[i]) : 0.0f;
    float s1 = (side1 && i < side_frames) ? finite_or_silence(side1[i]) : 0.0f;
    if (fold) s0 = (s0 + s1) * 0.5f;

    // Analysis feed: the dry main layer and the sidechain, one sample each.
    const float a0 = std::fabs(s0);
    if (a0 > side_peak_) side_peak_ = a0;  // a NaN never wins the comparison
    float m, sm;
    if (stereo) {
      const float a1 = std::fabs(s1);
      if (a1 > side_peak_) side_peak_ = a1;
      m = (x0 + x1) / 2.0f;
      sm = (s0 + s1) / 2.0f;
    } else {
      m = x0;
      sm = s0;
    }
    main_energy_ += static_cast<double>(m * m);
    side_energy_ += static_cast<double>(sm * sm);
    ++meter_count_;
    if (std::fabs(sm) > SIDECHAIN_SEEN_LEVEL) sidechain_seen_ = true;
    block_.samples[block_pos_] = m;
    block_.samples[BLOCK_FRAMES + block_pos_] = sm;
    if (++block_pos_ == BLOCK_FRAMES) {
      block_pos_ = 0;
      send_block(analysis, block_);
    }

    // Fit pick-up: a new alignment starts settling only when no change is under way.
    if (crossfade_ == Crossfade::Idle) {
      if (auto fit = take_fit(analysis)) {
        chains_[current_ ^ 1].build(*fit, fs_);
        crossfade_ = Crossfade::Warming;
        counter_ = warm_length_;
      }
    }

    // Chains: the spare runs from the moment it is picked up so it is settled when it is heard.
    AlignmentChain& cur = chains_[current_];
    float y0, y1 = 0.0f;
    if (crossfade_ == Crossfade::Idle) {
      y0 = cur.process(0, x0);
      if (stereo) y1 = cur.process(1, x1);
    } else {
      AlignmentChain& spare = chains_[current_ ^ 1];
      const float c0 = cur.process(0, x0);
      const float p0 = spare.process(0, x0);
      float c1 = 0.0f, p1 = 0.0f;
      if (stereo) {
        c1 = cur.process(1, x1);
        p1 = spare.process(1, x1);
      }
      if (crossfade_ == Crossfade::Warming) {
        y0 = c0;
        y1 = c1;
      } else {
        const float t = 1.0f - static_cast<float>(counter_) / fade;
        y0 = c0 + (p0 - c0) * t;
        y1 = c1 + (p1 - c1) * t;
      }
      // Crossfade step.
      if (counter_ == 1) {
        if (crossfade_ == Crossfade::Warming) {
          crossfade_ = Crossfade::Fading;
          counter_ = fade_length_;
        } else {
          current_ ^= 1;
          crossfade_ = Crossfade::Idle;
          counter_ = 0;
        }
      } else {
        --counter_;
      }
    }

    // In 32-bit the one-pole stalls some 480 ulps short of its target, once a step rounds away to
    // nothing; from there the gain takes the target itself.
    const float next_gain = gain_ + (gain_target_ - gain_) * gain_coefficient_;
    gain_ = next_gain == gain_ ? gain_target_ : next_gain;

    if (!bypass) {
      float o0, o1;
      switch (listen) {
        case Listen::Sum:
          o0 = (y0 + s0) * gain_;
          o1 = (y1 + s1) * gain_;
          break;
        case Listen::SumDry:
          o0 = (x0 + s0) * gain_;
          o1 = (x1 + s1) * gain_;
          break;
        case Listen::Layer:
        default:
          o0 = y0 * gain_;
          o1 = y1 * gain_;
          break;
      }
      out0[i] = o0;
      if (stereo && out1) out1[i] = o1;
    }

    if (++meter.counter >= meter.interval) {
      publish_meters(meters);
      meter.counter = 0;
    }
  }
}

void ReferenceEngine::publish_meters(MeterQueue& meters) {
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

void ReferenceEngine::reset() {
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

}  // namespace tessel::testing
