// How loud a sum of the two layers is against a perfect sum (every frequency of both layers in phase),
// measured between two frequencies with Hann-windowed FFT frames.
#pragma once

#include <cstddef>
#include <vector>

namespace tessel::testing {

// 10·log10(Σ|O|² / Σ(|M| + |S|)²) over the bins from low to high of frames starting at `from`, where O
// is the heard sum and M, S the two layers as they came in (an allpass keeps |M|). 0 dB is a perfect sum.
double sum_level_db(const std::vector<float>& sum, const std::vector<float>& main, const std::vector<float>& side,
                    float fs, float low, float high, std::size_t from = 0);

// The same for the unprocessed sum main + side.
double dry_level_db(const std::vector<float>& main, const std::vector<float>& side, float fs, float low, float high,
                    std::size_t from = 0);

// Per report band (ten equal widths on a log axis, 30 Hz to 12 kHz), the level of `sum` against a
// perfect sum over the bins from low to high, in dB; NaN for a band holding less than 1/10000 of the
// perfect sum's power there.
std::vector<double> band_sum_levels_db(const std::vector<float>& sum, const std::vector<float>& main,
                                       const std::vector<float>& side, float fs, float low, float high,
                                       std::size_t from = 0);

// The mean of the bands' levels that are not NaN.
double log_band_mean_db(const std::vector<double>& levels);

}  // namespace tessel::testing
