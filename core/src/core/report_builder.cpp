/*
 * Turns the averaged spectra of two layers into the figures of one report. build_report is the
 * entry point: it hands the fit in use to a pass over broad bands and a pass over single phase
 * points, each of which reads the same cross spectrum and powers and writes its own part of the
 * report. Both passes apply the fit through chain_response, so aligned figures are predicted from
 * the spectra and no audio is filtered. The two costs in dB come from the fit problem instead, and
 * the rest is copied from the inputs.
 */
#include "report_builder.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "allpass_response.h"
#include "fit_acceptance.h"
#include "fit_objective.h"

namespace tessel {

namespace {

constexpr float DEGREES_PER_RADIAN = 57.29578f;

// Written out as four products, so NaN and infinity follow plain arithmetic, without the recovery
// step that operator* may add.
inline std::complex<float> cmul(std::complex<float> a, std::complex<float> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

inline float degrees(std::complex<float> z) { return std::atan2(z.imag(), z.real()) * DEGREES_PER_RADIAN; }

// A float converted to an unsigned bin index the way a saturating cast does: NaN and negatives give 0.
std::size_t to_index(float v) {
  if (!(v > 0.0f)) return 0;
  // The literal becomes 2^64 as a float, which a 64-bit size_t cannot hold, so casting it would be
  // undefined.
  if (v >= 18446744073709551615.0f) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(v);
}

void fill_band_levels(const AveragedSpectra& spectra, const Fit& fit, AnalysisReport& report) {
  const float sr = spectra.sample_rate();
  const std::size_t n = spectra.fft_size();
  const auto& cross = spectra.cross();
  const auto& main_power = spectra.main_power();
  const auto& side_power = spectra.side_power();
  std::array<float, REPORT_BANDS> dry{}, aligned{}, perfect{}, weighted{}, total{};
  for (std::size_t k = 1; k <= n / 2; ++k) {
    const float f = static_cast<float>(k) * sr / static_cast<float>(n);
    // The negated test also drops a NaN frequency, which would pass a plain "less than or greater
    // than" check.
    if (!(f >= 20.0f && f <= 0.45f * sr)) continue;
    const std::complex<float> c = cross[k];
    const float p = main_power[k] + side_power[k];
    const std::uint32_t r = report_band(f);
    // The power of a sum is both powers plus twice the real part of the cross spectrum. With
    // powers 1 and 1 and a cross value of -1, dry gains 0, while perfect takes the magnitude and
    // gains 4. The chain only turns the phase of the cross value, so aligned lies between
    // opposition and that limit.
    dry[r] += 2.0f * c.real() + p;
    aligned[r] += 2.0f * cmul(chain_response(fit, f, sr), c).real() + p;
    perfect[r] += 2.0f * std::abs(c) + p;
    const float product = main_power[k] * side_power[k];
    const float gamma2 = product > 0.0f ? std::fmin(1.0f, (c.real() * c.real() + c.imag() * c.imag()) / product) : 0.0f;
    // Coherence is weighted by bin power, so loud bins decide the band's figure and near-silent
    // ones hardly count.
    weighted[r] += gamma2 * p;
    total[r] += p;
  }
  for (std::size_t r = 0; r < REPORT_BANDS; ++r) {
    BandLevel& level = report.bands[r];
    if (!(perfect[r] > 1e-12f && total[r] > 0.0f)) {
      level = BandLevel{};
      continue;
    }
    const float reference = std::fmax(perfect[r], 1e-20f);
    // A dry sum of 1 against a perfect 4 gives about -6 dB. The 1e-20 floor keeps log10 away from
    // zero and from sums that rounding made negative; such bands end at the -40 limit.
    level.dry_db = std::clamp(10.0f * std::log10(std::fmax(dry[r], 1e-20f) / reference), -40.0f, 40.0f);
    level.aligned_db = std::clamp(10.0f * std::log10(std::fmax(aligned[r], 1e-20f) / reference), -40.0f, 40.0f);
    level.coherence = std::clamp(weighted[r] / total[r], 0.0f, 1.0f);
    level.valid = true;
  }
}

void fill_phase_points(const AveragedSpectra& spectra, const Fit& fit, AnalysisReport& report) {
  const float sr = spectra.sample_rate();
  const std::size_t n = spectra.fft_size();
  const float nf = static_cast<float>(n);
  const auto& cross = spectra.cross();
  const auto& main_power = spectra.main_power();
  const auto& side_power = spectra.side_power();
  for (std::size_t i = 0; i < PHASE_POINTS; ++i) {
    PhasePoint& point = report.points[i];
    point = PhasePoint{};
    const float f = phase_point_hz(i);
    if (f > 0.45f * sr) continue;
    // ±1/24 octave around f: a 1/12-octave smoothing.
    std::size_t lo = to_index(std::floor(f * 0.9715319f * nf / sr));
    std::size_t hi = to_index(std::ceil(f * 1.0293022f * nf / sr));
    std::size_t centre = to_index(std::round(f * nf / sr));
    // These limits leave lo <= centre <= hi with lo at least 1, so DC is skipped and the centre
    // bin is summed even where the smoothing range is narrower than a bin. With n = 4096 at 48
    // kHz, 30 Hz falls at bin 2.56, which gives lo 2, centre 3 and hi 3.
    lo = std::max<std::size_t>(lo, 1);
    centre = std::max<std::size_t>(centre, 1);
    lo = std::min(lo, centre);
    hi = std::min(hi, n / 2);
    hi = std::max(hi, centre);
    std::complex<float> cs{};
    float ms = 0.0f, ss = 0.0f;
    for (std::size_t k = lo; k <= hi; ++k) {
      // Complex values are summed before an angle is taken, so angles near +180 and -180 degrees
      // do not average to 0, and bins that disagree in phase lower the coherence.
      cs += cross[k];
      ms += main_power[k];
      ss += side_power[k];
    }
    if (!(ms * ss > 0.0f)) continue;
    const std::complex<float> h = chain_response(fit, f, sr);
    point.before_deg = degrees(cs);
    point.after_deg = degrees(cmul(h, cs));
    point.chain_deg = degrees(h);
    point.coherence = std::fmin(1.0f, (cs.real() * cs.real() + cs.imag() * cs.imag()) / (ms * ss));
    point.valid = true;
  }
}

}  // namespace

// Neighbouring points differ by a constant factor, 400^(1/95) or about 1.065 when there are 96
// points.
float phase_point_hz(std::size_t i) {
  return 30.0f * std::pow(400.0f, static_cast<float>(i) / static_cast<float>(PHASE_POINTS - 1));
}

float delay_spread_ms(const Fit& fit, float sample_rate) {
  if (fit.count == 0) return 0.0f;
  const float ratio = std::fmin(0.45f * sample_rate, 4000.0f) / 500.0f;
  float largest = -3.4028235e38f, smallest = 3.4028235e38f;
  for (int i = 0; i < 64; ++i) {
    const float g = 500.0f * std::pow(ratio, static_cast<float>(i) / 63.0f);
    const float tau = group_delay(fit, g, sample_rate);
    // A NaN delay is left out of both extremes. If nothing is left, largest stays below smallest
    // and the fmax at the end gives 0.
    if (std::isnan(tau)) continue;
    largest = std::max(largest, tau);
    smallest = std::min(smallest, tau);
  }
  return std::fmax(0.0f, largest - smallest) * 1000.0f;
}

AnalysisReport build_report(const AveragedSpectra& spectra, const FitProblem& problem, const ReportInputs& in) {
  AnalysisReport report;
  report.fit = in.fit;
  report.delay_spread_ms = delay_spread_ms(in.fit, spectra.sample_rate());
  fill_band_levels(spectra, in.fit, report);
  fill_phase_points(spectra, in.fit, report);
  // Both scores start from the dry power, one going to a perfect sum and the other to the sum with
  // the fit, so they can be compared directly. Without any weight they keep the report's defaults.
  if (problem.total_weight > 0.0f) {
    report.cancellation_cost_db = fit_score(problem, problem.dry_power, perfect_band_powers(problem));
    report.recovered_db = fit_score(problem, problem.dry_power, band_powers(problem, in.fit));
  }
  report.offset_ms = in.offset.offset_ms;
  report.offset_confidence = in.offset.confidence;
  report.frames = spectra.frames();
  report.band_low_hz = in.band.low;
  report.band_high_hz = in.band.high;
  report.status = in.status;
  report.fit_changed = in.fit_changed;
  return report;
}

}  // namespace tessel
