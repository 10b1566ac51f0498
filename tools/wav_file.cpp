/*
 * Converts between audio files and the one-vector-per-channel AudioFile, with libsndfile handling
 * the interleaved samples on both sides. Failures come back as text and success as an empty
 * string. Reading also walks the RIFF chunks itself, in a second pass over the same path, to learn
 * whether the file was cut short. Writing stores samples as they are, so a caller whose sums may
 * overflow runs the clipping step first.
 */
#include "wav_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>

namespace tessel::tools {

namespace {

// Each byte is widened before its shift, since a plain unsigned char would promote to signed int
// and a high byte shifted by 24 could overflow it. The bytes 44 AC 00 00 (hex) give 44100.
std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The frame count a RIFF WAV header announces in its data chunk's size, or 0 when the file is not
// such a WAV or announces no size (0 or 0xFFFFFFFF, as a recorder still writing leaves it).
std::size_t announced_wav_frames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), sizeof riff) || std::string(riff, riff + 4) != "RIFF" ||
      std::string(riff + 8, riff + 12) != "WAVE")
    return 0;
  // Stays 0 until a fmt chunk is seen, so a data chunk that comes first returns 0 instead of
  // dividing by zero.
  std::uint32_t block_align = 0;
  unsigned char chunk[8];
  while (in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
    const std::string id(chunk, chunk + 4);
    const std::uint32_t size = le32(chunk + 4);
    if (id == "data") {
      if (block_align == 0 || size == 0 || size == 0xFFFFFFFFu) return 0;
      // Stereo 32-bit float has 8-byte frames, so a size of 80000 announces 10000 frames.
      return size / block_align;
    }
    if (id == "fmt " && size >= 14) {
      unsigned char fmt[14];
      if (!in.read(reinterpret_cast<char*>(fmt), sizeof fmt)) return 0;
      block_align = std::uint32_t{fmt[12]} | std::uint32_t{fmt[13]} << 8;
      // RIFF pads odd-sized chunks to an even length. An 18-byte fmt chunk has 4 bytes left to
      // skip here.
      in.seekg(static_cast<std::streamoff>(size - sizeof fmt + (size & 1)), std::ios::cur);
    } else {
      in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
    }
  }
  return 0;
}

}  // namespace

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
  out.non_finite = 0;
  // Sized by the frames actually delivered, which can be fewer than info.frames.
  out.channels.assign(static_cast<std::size_t>(info.channels), std::vector<float>(static_cast<std::size_t>(got)));
  for (sf_count_t i = 0; i < got; ++i)
    for (int c = 0; c < info.channels; ++c) {
      float x = interleaved[static_cast<std::size_t>(i * info.channels + c)];
      if (!std::isfinite(x)) {
        x = 0.0f;
        ++out.non_finite;
      }
      out.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = x;
    }
  // libsndfile shortens a data chunk that runs past the end of the file without a word; the
  // header's own count tells the file was cut.
  const std::size_t announced = std::max(announced_wav_frames(path), static_cast<std::size_t>(info.frames));
  out.announced_frames = announced > static_cast<std::size_t>(got) ? announced : 0;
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
  // Every channel must be at least as long as the first, whose length sets n.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t c = 0; c < ch; ++c) interleaved[i * ch + c] = file.channels[c][i];
  const sf_count_t wrote = sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(n));
  sf_close(f);
  // A short write leaves the partial file on disk for the caller to remove.
  return wrote == static_cast<sf_count_t>(n) ? std::string{} : "short write to " + path;
}

std::size_t clip_to_float_range(AudioFile& file) {
  constexpr float largest = std::numeric_limits<float>::max();
  std::size_t changed = 0;
  for (auto& channel : file.channels)
    for (float& x : channel) {
      // A float sum past the largest value is already infinite, so finite samples need no range
      // check.
      if (std::isfinite(x)) continue;
      x = std::isnan(x) ? 0.0f : std::copysign(largest, x);
      ++changed;
    }
  return changed;
}

}  // namespace tessel::tools
