// Reading and writing 32-bit float WAV files for the command-line programs.
#pragma once

#include <string>
#include <vector>

namespace tessel::tools {

struct AudioFile {
  double sample_rate = 0;
  std::vector<std::vector<float>> channels;  // one vector per channel, all the same length
  std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Empty error text on success.
std::string read_wav(const std::string& path, AudioFile& out);
std::string write_wav(const std::string& path, const AudioFile& file);

}  // namespace tessel::tools
