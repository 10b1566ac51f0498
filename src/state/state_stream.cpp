/*
 * Frames the state document for a byte stream as an eight-byte length followed by the text. One
 * callback call may move fewer bytes than asked, so both directions go through a loop that repeats
 * it until the whole span is done.
 */
#include "state/state_stream.h"

#include <algorithm>

namespace tessel {

namespace {

bool write_all(StreamWrite write, void* ctx, const char* data, std::size_t size) {
  while (size > 0) {
    const std::int64_t n = write(ctx, data, size);
    // A count above size would make the subtraction below wrap around and push data past the end
    // of the span.
    if (n <= 0 || static_cast<std::uint64_t>(n) > size) return false;  // refused, or a broken count
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_exact(StreamRead read, void* ctx, char* data, std::size_t size) {
  while (size > 0) {
    const std::int64_t n = read(ctx, data, size);
    if (n <= 0 || static_cast<std::uint64_t>(n) > size) return false;  // ended early, or failed
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool write_state_stream(StreamWrite write, void* ctx, std::string_view document) {
  char header[8];
  const auto length = static_cast<std::uint64_t>(document.size());
  // Lowest byte first, whatever the machine's own order: 300 is 0x012C and is sent as 2C 01 and
  // six zero bytes.
  for (int i = 0; i < 8; ++i) header[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return write_all(write, ctx, header, sizeof header) && write_all(write, ctx, document.data(), document.size());
}

std::optional<std::string> read_state_stream(StreamRead read, void* ctx) {
  unsigned char header[8];
  if (!read_exact(read, ctx, reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
  std::uint64_t length = 0;
  // Runs from the last byte down, so the lowest byte is shifted in last.
  for (int i = 7; i >= 0; --i) length = (length << 8) | header[i];
  if (length == 0 || length > MAX_STATE_BYTES) return std::nullopt;
  // The announced length is only a claim: memory follows the bytes that really arrive.
  std::string text;
  while (text.size() < length) {
    // The last piece is cut to what remains: 100000 bytes are read as 65536 and then 34464.
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(STREAM_PIECE, length - text.size()));
    const std::size_t at = text.size();
    text.resize(at + piece);
    if (!read_exact(read, ctx, text.data() + at, piece)) return std::nullopt;
  }
  return text;
}

}  // namespace tessel
