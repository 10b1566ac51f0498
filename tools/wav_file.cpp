#include "wav_file.h"

#include <sndfile.h>

namespace tessel::tools {

std::string read_wav(const std::string& path, AudioFile& out) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return "cannot read " + path + ": " + sf_strerror(nullptr);
  if (info.channels < 1 || info.frames < 0) {
    sf_close(f);
    return "cannot read " + path + ": no audio";
  }
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  const sf_count_t got = sf_readf_float(f, interleaved.data(), info.frames);
  sf_close(f);
  out.sample_rate = info.samplerate;
  out.channels.assign(static_cast<std::size_t>(info.channels), std::vector<float>(static_cast<std::size_t>(got)));
  for (sf_count_t i = 0; i < got; ++i)
    for (int c = 0; c < info.channels; ++c)
      out.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
          interleaved[static_cast<std::size_t>(i * info.channels + c)];
  return {};
}

std::string write_wav(const std::string& path, const AudioFile& file) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(file.sample_rate);
  info.channels = static_cast<int>(file.channels.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return "cannot write " + path + ": " + sf_strerror(nullptr);
  const std::size_t n = file.frames(), ch = file.channels.size();
  std::vector<float> interleaved(n * ch);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t c = 0; c < ch; ++c) interleaved[i * ch + c] = file.channels[c][i];
  const sf_count_t wrote = sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(n));
  sf_close(f);
  return wrote == static_cast<sf_count_t>(n) ? std::string{} : "short write to " + path;
}

}  // namespace tessel::tools
