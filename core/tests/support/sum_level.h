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

}  // namespace tessel::testing
