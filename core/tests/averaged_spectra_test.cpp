#include "core/averaged_spectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "core/tests/support/alloc_counter.h"
#include "core/tests/support/test_signals.h"

using namespace tessel;
using tessel::testing::Noise;

namespace {

Settings settings_with(Mode mode, float response = 1.5f, float gate = -50.0f) {
  Settings s;
  s.mode = mode;
  s.response = response;
  s.gate = gate;
  return s;
}

std::vector<float> noise(std::size_t n, float level, std::uint32_t seed) {
  Noise gen(seed);
  std::vector<float> x(n);
  for (auto& v : x) v = level * gen.next();
  return x;
}

// Bin k of the periodic-Hann-windowed DFT of x[first .. first+n), in 64-bit.
std::complex<double> windowed_bin(const std::vector<float>& x, std::size_t first, std::size_t n, std::size_t k) {
  static std::vector<std::complex<double>> kernel;  // e^(-j2πi/n) for the last n asked for
  if (kernel.size() != n) {
    kernel.resize(n);
    for (std::size_t i = 0; i < n; ++i) kernel[i] = std::polar(1.0, -2 * std::numbers::pi * double(i) / double(n));
  }
  std::complex<double> sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * kernel[i].real();
    sum += double(x[first + i]) * w * kernel[(k * i) % n];
  }
  return sum;
}

}  // namespace

TEST(AveragedSpectra, FftSizeFollowsTheSampleRate) {
  const struct {
    float rate;
    std::size_t n;
  } cases[] = {{8000, 1024},    {22050, 2048}, {32000, 4096}, {44100, 4096},
               {48000, 4096},   {88200, 8192}, {96000, 8192}, {192000, 16384},
               {768000, 65536}, {1.0f, 1024},  {0.0f, 1024},  {std::numeric_limits<float>::quiet_NaN(), 1024},
               {1e9f, 65536},   {12000, 1024}, {12012, 2048}};
  for (const auto& c : cases) EXPECT_EQ(fft_size_for(c.rate), c.n) << c.rate;
}

TEST(AveragedSpectra, FirstFrameComesWithTheNthSampleThenEveryHop) {
  AveragedSpectra spectra(48000);
  ASSERT_EQ(spectra.fft_size(), 4096u);
  const Settings s = settings_with(Mode::Follow);
  const auto main = noise(8192, 0.1f, 1), side = noise(8192, 0.1f, 2);
  spectra.push(main.data(), side.data(), 4095, s);
  EXPECT_EQ(spectra.frames(), 0u);
  EXPECT_EQ(spectra.side_rms(), 0.0f);
  spectra.push(main.data() + 4095, side.data() + 4095, 1, s);
  EXPECT_EQ(spectra.frames(), 1u);
  EXPECT_GT(spectra.side_rms(), 0.05f);
  spectra.push(main.data() + 4096, side.data() + 4096, 2047, s);
  EXPECT_EQ(spectra.frames(), 1u);
  spectra.push(main.data() + 6143, side.data() + 6143, 1, s);
  EXPECT_EQ(spectra.frames(), 2u);
}

// One frame carries weight 1, so the averages are that frame's spectra: the two layers separated from
// the packed transform must equal two separate windowed DFTs.
TEST(AveragedSpectra, PackedTransformEqualsTwoSeparateTransforms) {
  const float fs = 44100;
  AveragedSpectra spectra(fs);
  const std::size_t n = spectra.fft_size();
  auto main = tessel::testing::sawtooth(55, fs, n, 0.3f, 0.05f, 3);
  const auto side = noise(n, 0.2f, 4);
  spectra.push(main.data(), side.data(), n, settings_with(Mode::Follow));
  ASSERT_EQ(spectra.frames(), 1u);
  double scale = 0;
  std::vector<std::complex<double>> m(n / 2 + 1), s(n / 2 + 1);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    m[k] = windowed_bin(main, 0, n, k);
    s[k] = windowed_bin(side, 0, n, k);
    scale = std::max(scale, std::norm(m[k]) + std::norm(s[k]));
  }
  for (std::size_t k = 0; k <= n / 2; ++k) {
    const std::complex<double> cross = m[k] * std::conj(s[k]);
    const auto got = spectra.cross()[k];
    ASSERT_LT(std::abs(std::complex<double>(got.real(), got.imag()) - cross), 2e-6 * scale) << k;
    ASSERT_NEAR(spectra.main_power()[k], std::norm(m[k]), 2e-6 * scale) << k;
    ASSERT_NEAR(spectra.side_power()[k], std::norm(s[k]), 2e-6 * scale) << k;
  }
}

// The n-th frame weighs 1/n in LEARN and max(1/n, 1 - exp(-hop/(response·fs))) otherwise. A layer whose
// level steps up and down makes the weights visible; the reference uses 64-bit DFTs of each frame.
TEST(AveragedSpectra, FramesAreAveragedWithTheModesWeights) {
  const float fs = 48000;
  const struct {
    Mode mode;
    float response;
  } cases[] = {{Mode::Follow, 0.3f}, {Mode::Follow, 1.5f}, {Mode::Learn, 0.3f}, {Mode::Hold, 0.3f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    AveragedSpectra spectra(fs);
    const std::size_t n = spectra.fft_size(), hop = n / 2, frames = 24;
    const std::size_t total = n + (frames - 1) * hop;
    auto main = noise(total, 0.05f, 7);
    const auto side = noise(total, 0.05f, 8);
    for (std::size_t i = 0; i < total; ++i) main[i] *= (i / 9000) % 2 ? 4.0f : 1.0f;
    const Settings s = settings_with(c.mode, c.response);
    const double follow = 1.0 - std::exp(-double(hop) / (double(c.response) * fs));
    const std::size_t k = 300;
    double expected = 0;
    for (std::size_t f = 1; f <= frames; ++f) {
      const std::size_t end = n + (f - 1) * hop;
      spectra.push(main.data() + end - (f == 1 ? n : hop), side.data() + end - (f == 1 ? n : hop), f == 1 ? n : hop, s);
      double a = 1.0 / double(f);
      if (c.mode != Mode::Learn) a = std::max(a, follow);
      expected += a * (std::norm(windowed_bin(main, end - n, n, k)) - expected);
    }
    ASSERT_EQ(spectra.frames(), frames);
    EXPECT_NEAR(spectra.main_power()[k], expected, 1e-4 * expected);
  }
}

TEST(AveragedSpectra, FramesUnderTheGateAreSkipped) {
  const float fs = 48000;
  const struct {
    float main_level, side_level, gate;
    bool gated;
  } cases[] = {
      {0.1f, 0.0f, -50, true},     // silent sidechain
      {0.0f, 0.1f, -50, true},     // silent main layer
      {0.001f, 0.1f, -50, true},   // main at about -65 dB RMS
      {0.001f, 0.1f, -70, false},  // ... passes a lower gate
      {0.1f, 0.1f, -30, false},    // both at about -25 dB RMS
      {0.04f, 0.1f, -30, true},    // main at about -33 dB RMS
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.main_level << " " << c.side_level << " " << c.gate);
    AveragedSpectra spectra(fs);
    const std::size_t total = spectra.fft_size() * 3;
    const auto main = noise(total, c.main_level, 1), side = noise(total, c.side_level, 2);
    spectra.push(main.data(), side.data(), total, settings_with(Mode::Follow, 1.5f, c.gate));
    EXPECT_EQ(spectra.gated(), c.gated);
    EXPECT_EQ(spectra.frames(), c.gated ? 0u : 5u);
    EXPECT_NEAR(spectra.side_rms(), c.side_level / std::sqrt(3.0f), 0.05f * c.side_level + 1e-9f);
    if (c.gated) {
      EXPECT_EQ(spectra.main_power()[100], 0.0f);
    }
  }
}

TEST(AveragedSpectra, ClearingTheAveragesRestartsWithFullWeightAndPushAllocatesNothing) {
  const float fs = 96000;
  AveragedSpectra spectra(fs);
  const std::size_t n = spectra.fft_size(), total = 6 * n;
  const auto main = noise(total, 0.2f, 5), side = noise(total, 0.2f, 6);
  const Settings s = settings_with(Mode::Follow);
  {
    tessel::testing::AllocationCounter counter;
    for (std::size_t i = 0; i < total; i += 256) spectra.push(main.data() + i, side.data() + i, 256, s);
    EXPECT_EQ(counter.count(), 0u);
  }
  EXPECT_EQ(spectra.frames(), 11u);
  spectra.clear_averages();
  EXPECT_EQ(spectra.frames(), 0u);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    ASSERT_EQ(spectra.cross()[k], std::complex<float>{});
    ASSERT_EQ(spectra.main_power()[k], 0.0f);
    ASSERT_EQ(spectra.side_power()[k], 0.0f);
  }
  // The audio held stays: the next frame comes one hop later and has weight 1.
  spectra.push(main.data(), side.data(), n / 2 - 1, s);
  EXPECT_EQ(spectra.frames(), 0u);
  spectra.push(main.data(), side.data(), 1, s);
  EXPECT_EQ(spectra.frames(), 1u);
  const std::size_t k = 500;
  const std::size_t end = n / 2;  // the ring now ends with main[0 .. n/2) after main[total - n/2 .. total)
  std::vector<float> frame(main.end() - static_cast<std::ptrdiff_t>(n - end), main.end());
  frame.insert(frame.end(), main.begin(), main.begin() + static_cast<std::ptrdiff_t>(end));
  EXPECT_NEAR(spectra.main_power()[k], std::norm(windowed_bin(frame, 0, n, k)), 1e-4 * spectra.main_power()[k]);
}

// One NaN, infinity or overflowing sample costs only the frames that hold it: they are skipped
// (a comparison with NaN is false, so the gate alone would let them in), the averages stay finite
// and every later frame is averaged again.
TEST(AveragedSpectra, FramesHoldingNonFiniteSamplesAreSkipped) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    bool side;
    float value;
  } cases[] = {{false, NAN}, {true, NAN}, {false, inf}, {true, -inf}, {false, 1e30f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.side ? "sidechain " : "main ") << c.value);
    AveragedSpectra spectra(48000);
    const std::size_t n = spectra.fft_size(), total = 3 * n;
    auto main = noise(total, 0.2f, 7), side = main;
    (c.side ? side : main)[n + 10] = c.value;  // inside the frames ending at n + n/2 and 2n
    const Settings s = settings_with(Mode::Learn);
    spectra.push(main.data(), side.data(), n + n / 2, s);
    EXPECT_EQ(spectra.frames(), 1u);
    spectra.push(main.data() + n + n / 2, side.data() + n + n / 2, total - n - n / 2, s);
    EXPECT_EQ(spectra.frames(), 3u);  // of 5 frames, the 2 holding the sample are skipped
    EXPECT_FALSE(spectra.gated());
    EXPECT_TRUE(std::isfinite(spectra.side_rms()));
    for (std::size_t k = 0; k <= n / 2; ++k) {
      ASSERT_TRUE(std::isfinite(spectra.main_power()[k]) && std::isfinite(spectra.side_power()[k]) &&
                  std::isfinite(spectra.cross()[k].real()) && std::isfinite(spectra.cross()[k].imag()))
          << "bin " << k;
    }
    EXPECT_GT(spectra.main_power()[200], 0.0f);
  }
}

// A level far above the layer's recent one is taken for a burst for as long as one of
// MAX_BURST_SECONDS can last; when it lasts longer, it is the layer's new level and is averaged from
// then on, within about a second. A louder level within any bass layer's crest factor is averaged at
// once, and one beyond what single precision can measure never is.
TEST(AveragedSpectra, ALevelThatLastsIsTheLayersNewLevel) {
  const float fs = 48000;
  AveragedSpectra probe(fs);
  const std::uint32_t limit = probe.max_burst_frames();
  EXPECT_EQ(limit, 14u);                  // 0.5 s and one frame of 4096, in hops of 2048
  const std::uint32_t after = limit + 6;  // frames after the jump
  const struct {
    bool side;
    float gain;
    std::uint32_t frames_after;
  } cases[] = {{false, 1e3f, after - limit},
               {true, 1e3f, after - limit},
               {false, 30.0f, after},
               {true, 1e15f, 0},
               {false, 1e15f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.side ? "sidechain " : "main ") << c.gain);
    AveragedSpectra spectra(fs);
    const std::size_t n = spectra.fft_size(), hop = n / 2, before = 3 * n, total = before + after * hop;
    auto main = noise(total, 0.2f, 8), side = noise(total, 0.2f, 9);
    for (std::size_t i = before; i < total; ++i) (c.side ? side : main)[i] *= c.gain;
    const Settings s = settings_with(Mode::Follow);
    spectra.push(main.data(), side.data(), before, s);
    ASSERT_EQ(spectra.frames(), 5u);
    const float power = (c.side ? spectra.side_power() : spectra.main_power())[200];
    spectra.push(main.data() + before, side.data() + before, total - before, s);
    EXPECT_EQ(spectra.frames(), 5u + c.frames_after);
    const float later = (c.side ? spectra.side_power() : spectra.main_power())[200];
    if (c.frames_after == 0) {
      EXPECT_EQ(later, power);
    } else {
      EXPECT_GT(later, 0.1f * c.gain * c.gain * power);  // the new level rules the average
    }
    EXPECT_LE(double(limit + 1) * double(hop) / fs, 1.0) << "a new level waits longer than a second";
  }
}

namespace {

// The averaging written out plainly, frame by frame, for the frames a test names: what the spectra
// hold when exactly those frames went in, with the weights of the mode.
struct PlainAverages {
  explicit PlainAverages(float fs)
      : fs(fs),
        n(fft_size_for(fs)),
        fft(n),
        window(n),
        work(n),
        scratch(fft.scratch_size()),
        cross(n / 2 + 1),
        main_power(n / 2 + 1),
        side_power(n / 2 + 1) {
    for (std::size_t i = 0; i < n; ++i)
      window[i] = 0.5f - 0.5f * std::cos(6.2831855f * static_cast<float>(i) / static_cast<float>(n));
  }
  // The frame of x ending at sample `end`.
  void add(const std::vector<float>& m, const std::vector<float>& s, std::size_t end, const Settings& settings) {
    for (std::size_t i = 0; i < n; ++i) work[i] = {m[end - n + i] * window[i], s[end - n + i] * window[i]};
    fft.forward(work.data(), scratch.data());
    ++frames;
    float a = 1.0f / static_cast<float>(frames);
    const float follow = 1.0f - std::exp(-(static_cast<float>(n / 2) / (settings.response * fs)));
    if (settings.mode != Mode::Learn) a = std::fmax(a, follow);
    for (std::size_t k = 0; k <= n / 2; ++k) {
      const std::complex<float> x = work[k], y = work[(n - k) % n];
      const float mr = (x.real() + y.real()) / 2.0f, mi = (x.imag() - y.imag()) / 2.0f;
      const float sr = (x.imag() + y.imag()) / 2.0f, si = -(x.real() - y.real()) / 2.0f;
      const float cr = mr * sr + mi * si, ci = mi * sr - mr * si;
      const std::complex<float> c = cross[k];
      cross[k] = {c.real() + a * (cr - c.real()), c.imag() + a * (ci - c.imag())};
      main_power[k] += a * ((mr * mr + mi * mi) - main_power[k]);
      side_power[k] += a * ((sr * sr + si * si) - side_power[k]);
    }
  }
  float fs;
  std::size_t n;
  Fft fft;
  std::vector<float> window;
  std::vector<std::complex<float>> work, scratch, cross;
  std::vector<float> main_power, side_power;
  std::uint32_t frames = 0;
};

// The spectra hold exactly what the plain averaging of the same frames holds, bit for bit.
void expect_same_averages(const AveragedSpectra& spectra, const PlainAverages& plain) {
  ASSERT_EQ(spectra.frames(), plain.frames);
  for (std::size_t k = 0; k < plain.cross.size(); ++k) {
    ASSERT_EQ(spectra.cross()[k], plain.cross[k]) << "bin " << k;
    ASSERT_EQ(spectra.main_power()[k], plain.main_power[k]) << "bin " << k;
    ASSERT_EQ(spectra.side_power()[k], plain.side_power[k]) << "bin " << k;
  }
}

// Feeds both layers in blocks of 256 as the worker does; the plain averaging takes every frame that
// passes the gate and is not `left_out`.
template <typename LeftOut>
void feed(AveragedSpectra& spectra, PlainAverages& plain, const std::vector<float>& m, const std::vector<float>& s,
          const Settings& settings, LeftOut left_out) {
  const std::size_t n = spectra.fft_size(), hop = n / 2;
  for (std::size_t at = 0; at < m.size(); at += 256)
    spectra.push(m.data() + at, s.data() + at, std::min<std::size_t>(256, m.size() - at), settings);
  const double gate = std::pow(10.0, settings.gate / 20.0);
  for (std::size_t end = n; end <= m.size(); end += hop) {
    double ms = 0, ss = 0;
    for (std::size_t i = end - n; i < end; ++i) {
      ms += double(m[i]) * m[i];
      ss += double(s[i]) * s[i];
    }
    if (std::sqrt(ms / double(n)) < gate || std::sqrt(ss / double(n)) < gate || left_out(end)) continue;
    plain.add(m, s, end, settings);
  }
}

}  // namespace

// Frames of ordinary material are averaged as they always were: plucked notes struck and decaying
// to the gate, a layer fading in from silence, levels stepping 30 dB up and down, in every mode.
TEST(AveragedSpectra, OrdinaryFramesAreAllAveragedAsEver) {
  const float fs = 44100;
  const std::size_t total = static_cast<std::size_t>(6 * fs);
  std::vector<std::vector<float>> mains, sides;
  mains.push_back(tessel::testing::plucked(55, fs, total, 0.7f, 0.4f));
  sides.push_back(tessel::testing::plucked(82.5f, fs, total, 0.35f, 0.3f));
  auto fade = tessel::testing::sawtooth(41, fs, total, 0.5f, 0.02f, 4);
  for (std::size_t i = 0; i < total; ++i) fade[i] *= std::fmin(1.0f, float(i) / fs / 3);
  mains.push_back(fade);
  sides.push_back(noise(total, 0.1f, 5));
  auto steps = noise(total, 0.01f, 6);
  for (std::size_t i = 0; i < total; ++i) steps[i] *= (i / 30000) % 2 ? 31.6f : 1.0f;
  mains.push_back(steps);
  sides.push_back(noise(total, 0.2f, 7));
  for (std::size_t material = 0; material < mains.size(); ++material) {
    for (const Mode mode : {Mode::Follow, Mode::Learn, Mode::Hold}) {
      SCOPED_TRACE(::testing::Message() << "material " << material << ", mode " << int(mode));
      AveragedSpectra spectra(fs);
      PlainAverages plain(fs);
      feed(spectra, plain, mains[material], sides[material], settings_with(mode, 0.3f, -60),
           [](std::size_t) { return false; });
      expect_same_averages(spectra, plain);
    }
  }
}

// Loud but finite bursts, single or in clusters, up to half a second long, at the start (in the
// first frame, where no level is known yet) or later, in either layer, in FOLLOW and LEARN: the
// averages are those of the frames the burst does not touch, bit for bit, as if it never came.
TEST(AveragedSpectra, BurstsAreLeftOutOfTheAveragesWhereverTheyFall) {
  const float fs = 48000, level = 0.2f;
  const std::size_t total = static_cast<std::size_t>(4 * fs);
  struct Shape {
    const char* name;
    std::size_t count;  // spikes, or 1 for a stretch of noise
    float spacing;      // seconds between spikes
    float length;       // seconds of noise; 0 for single samples
  };
  const Shape shapes[] = {{"one spike", 1, 0, 0},
                          {"three spikes 85 ms apart", 3, 0.085f, 0},
                          {"five spikes 100 ms apart", 5, 0.1f, 0},
                          {"200 ms of noise", 1, 0, 0.2f},
                          {"500 ms of noise", 1, 0, 0.5f}};
  const float sizes[] = {1e3f * level, 1e6f, 1e18f, 3e38f};
  for (const Shape& shape : shapes) {
    for (const float size : sizes) {
      for (const std::size_t start : {std::size_t{100}, static_cast<std::size_t>(2.5f * fs)}) {
        for (const Mode mode : {Mode::Follow, Mode::Learn}) {
          for (const bool in_side : {false, true}) {
            SCOPED_TRACE(::testing::Message() << shape.name << " of " << size << " at " << start << " in the "
                                              << (in_side ? "sidechain" : "main layer") << ", mode " << int(mode));
            auto m = noise(total, level, 21), s = noise(total, level, 22);
            auto& layer = in_side ? s : m;
            std::vector<std::pair<std::size_t, std::size_t>> touched;  // [first, last] sample
            Noise gen(23);
            for (std::size_t k = 0; k < shape.count; ++k) {
              const std::size_t at = start + static_cast<std::size_t>(float(k) * shape.spacing * fs);
              const std::size_t len = std::max<std::size_t>(1, static_cast<std::size_t>(shape.length * fs));
              for (std::size_t i = at; i < at + len; ++i) layer[i] = len == 1 ? size : size * gen.next();
              touched.emplace_back(at, at + len - 1);
            }
            AveragedSpectra spectra(fs);
            PlainAverages plain(fs);
            const std::size_t n = spectra.fft_size();
            feed(spectra, plain, m, s, settings_with(mode), [&](std::size_t end) {
              for (const auto& [first, last] : touched)
                if (first < end && last >= end - n) return true;
              return false;
            });
            expect_same_averages(spectra, plain);
          }
        }
      }
    }
  }
}
