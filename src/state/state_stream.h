// The saved stream: an unsigned 64-bit little-endian length, then that many bytes of document.
// Streams are the host's and their content is outside input, so reading trusts no length: it
// grows the text only as bytes actually arrive. No CLAP types here; the adapter passes its
// stream's callback and context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// Returns the bytes read (0 at the end of the stream, negative on an error).
using StreamRead = std::int64_t (*)(void* ctx, void* buffer, std::uint64_t size);
// Returns the bytes taken (negative on an error).
using StreamWrite = std::int64_t (*)(void* ctx, const void* buffer, std::uint64_t size);

// The most one read asks of the stream.
inline constexpr std::size_t STREAM_PIECE = 64 * 1024;
// The longest document a load accepts. Tessel's own are well under a kilobyte, so a longer one is no
// Tessel state: it is refused on its announced length, before any of it is read.
inline constexpr std::uint64_t MAX_STATE_BYTES = 1024 * 1024;

// [main-thread] The length and the document, with as many writes as the stream needs; false as
// soon as a write fails or takes nothing.
bool write_state_stream(StreamWrite write, void* ctx, std::string_view document);

// [main-thread] The document; nothing when the stream ends early or fails, or announces a length
// of 0 or beyond MAX_STATE_BYTES.
std::optional<std::string> read_state_stream(StreamRead read, void* ctx);

}  // namespace tessel
