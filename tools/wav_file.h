// Reading and writing 32-bit float WAV files for the command-line programs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessel::tools {

struct AudioFile {
  double sample_rate = 0;
  std::vector<std::vector<float>> channels;  // one vector per channel, all the same length
  std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
  // What reading found: samples that were NaN or infinite (read as silence, as the plug-in hears
  // them), and the frames a WAV header announced when the file holds fewer.
  std::size_t non_finite = 0;
  std::size_t announced_frames = 0;
};

// Empty error text on success. Non-finite samples are read as 0 and counted; a file that holds
// fewer frames than its header announces is read as far as it goes, and the announced count kept.
std::string read_wav(const std::string& path, AudioFile& out);
std::string write_wav(const std::string& path, const AudioFile& file);

// Clips every sample to the largest finite float, keeping its sign (a NaN becomes 0); returns how
// many it changed.
std::size_t clip_to_float_range(AudioFile& file);

}  // namespace tessel::tools
