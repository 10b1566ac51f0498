// The saved stream's framing, against streams that deliver and take bytes in odd ways.
#include "state/state_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/tests/support/alloc_counter.h"
#include "state_fixtures.h"

using namespace tessel;
using tessel::testing::AllocationCounter;
using tessel::testing::DEFAULT_DOCUMENT;
using tessel::testing::framed;

namespace {

// Gives its bytes in pieces of at most `piece`, then ends (or fails, with -1).
struct Source {
  std::string bytes;
  std::size_t piece = SIZE_MAX;
  bool fail_at_end = false;
  bool overreport = false;  // claims more bytes than asked for
  std::size_t at = 0;
  std::size_t calls = 0;
  std::uint64_t largest_request = 0;

  static std::int64_t read(void* ctx, void* buffer, std::uint64_t size) {
    auto* s = static_cast<Source*>(ctx);
    ++s->calls;
    s->largest_request = std::max(s->largest_request, size);
    if (s->overreport) return static_cast<std::int64_t>(size) + 1;
    const std::size_t n = std::min<std::uint64_t>({size, s->piece, s->bytes.size() - s->at});
    if (n == 0) return s->fail_at_end ? -1 : 0;
    std::memcpy(buffer, s->bytes.data() + s->at, n);
    s->at += n;
    return static_cast<std::int64_t>(n);
  }
  std::optional<std::string> load() { return read_state_stream(read, this); }
};

// Takes at most `piece` bytes per write, and refuses everything after `capacity` bytes with
// `refusal` (-1 or 0).
struct Sink {
  std::string bytes;
  std::size_t piece = SIZE_MAX;
  std::size_t capacity = SIZE_MAX;
  std::int64_t refusal = -1;
  bool overreport = false;

  static std::int64_t write(void* ctx, const void* buffer, std::uint64_t size) {
    auto* s = static_cast<Sink*>(ctx);
    if (s->overreport) return static_cast<std::int64_t>(size) + 1;
    const std::size_t n = std::min<std::uint64_t>({size, s->piece, s->capacity - s->bytes.size()});
    if (n == 0) return s->refusal;
    s->bytes.append(static_cast<const char*>(buffer), n);
    return static_cast<std::int64_t>(n);
  }
  bool save(std::string_view document) { return write_state_stream(write, this, document); }
};

}  // namespace

TEST(StateStream, LengthIsEightBytesLittleEndian) {
  Sink sink;
  ASSERT_TRUE(sink.save(DEFAULT_DOCUMENT));
  const std::size_t n = DEFAULT_DOCUMENT.size();
  ASSERT_LT(n, 65536u);
  const std::string header{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8), 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(sink.bytes, header + std::string(DEFAULT_DOCUMENT));
}

TEST(StateStream, SaveTakesAsManyWritesAsTheStreamNeeds) {
  for (std::size_t piece : {1u, 3u, 7u, 8u, 100u}) {
    Sink sink;
    sink.piece = piece;
    ASSERT_TRUE(sink.save(DEFAULT_DOCUMENT)) << piece;
    EXPECT_EQ(sink.bytes, framed(DEFAULT_DOCUMENT)) << piece;
  }
}

TEST(StateStream, SaveFailsWhenTheStreamRefusesBytes) {
  struct Case {
    std::size_t capacity;
    std::int64_t refusal;
    bool overreport;
  };
  for (const Case& c : {Case{0, -1, false}, Case{0, 0, false}, Case{5, -1, false}, Case{8, -1, false},
                        Case{100, 0, false}, Case{DEFAULT_DOCUMENT.size() + 7, -1, false}, Case{SIZE_MAX, 0, true}}) {
    Sink sink;
    sink.capacity = c.capacity;
    sink.refusal = c.refusal;
    sink.overreport = c.overreport;
    EXPECT_FALSE(sink.save(DEFAULT_DOCUMENT)) << c.capacity << " " << c.refusal;
  }
}

TEST(StateStream, LoadReadsExactlyTheAnnouncedBytes) {
  for (std::size_t piece : {1u, 2u, 5u, 8u, 9u, 4096u}) {
    Source source;
    source.bytes = framed(DEFAULT_DOCUMENT) + "trailing bytes stay unread";
    source.piece = piece;
    EXPECT_EQ(source.load(), std::string(DEFAULT_DOCUMENT)) << piece;
    EXPECT_EQ(source.at, framed(DEFAULT_DOCUMENT).size());
  }
  // A document longer than one piece arrives whole.
  const std::string big(3 * STREAM_PIECE + 17, 'x');
  Source source;
  source.bytes = framed(big);
  EXPECT_EQ(source.load(), big);
  EXPECT_LE(source.largest_request, STREAM_PIECE);
}

TEST(StateStream, LoadFailsOnShortStreamsAndZeroLength) {
  struct Case {
    const char* name;
    std::string bytes;
    bool fail_at_end;
  };
  const std::string doc(DEFAULT_DOCUMENT);
  const Case cases[] = {
      {"empty", "", false},
      {"five bytes", std::string(5, '\x10'), false},
      {"seven bytes", framed(doc).substr(0, 7), false},
      {"zero length", framed("", 0), false},
      {"zero length with bytes after", framed("{}", 0), false},
      {"one byte short", framed(doc).substr(0, 8 + doc.size() - 1), false},
      {"length beyond the stream", framed(doc, doc.size() + 1), false},
      {"read error", framed(doc).substr(0, 20), true},
      {"read error in the length", std::string(3, '\0'), true},
  };
  for (const Case& c : cases) {
    Source source;
    source.bytes = c.bytes;
    source.fail_at_end = c.fail_at_end;
    source.piece = 3;
    EXPECT_EQ(source.load(), std::nullopt) << c.name;
  }
  Source liar;
  liar.bytes = framed(doc);
  liar.overreport = true;
  EXPECT_EQ(liar.load(), std::nullopt);
}

// A length beyond MAX_STATE_BYTES is refused on the header alone, whether the stream only claims it
// or really holds that many bytes: nothing more is read and nothing is allocated. A document of
// exactly the bound still loads.
TEST(StateStream, LengthBeyondTheBoundIsRefusedBeforeReading) {
  const std::string at_bound(MAX_STATE_BYTES, ' ');
  const struct {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"claims 2^62 bytes", framed(std::string(100, ' '), std::uint64_t{1} << 62)},
      {"claims 2^64 - 1 bytes", framed(std::string(100, ' '), ~std::uint64_t{0})},
      {"claims one byte more than the bound", framed(std::string(100, ' '), MAX_STATE_BYTES + 1)},
      {"holds one byte more than the bound", framed(at_bound + " ")},
      {"holds 3 MiB", framed(std::string(3 * MAX_STATE_BYTES, ' '))},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    Source source;
    source.bytes = c.bytes;
    AllocationCounter allocations;
    EXPECT_EQ(source.load(), std::nullopt);
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(source.at, 8u);
  }
  Source source;
  source.bytes = framed(at_bound);
  EXPECT_EQ(source.load(), at_bound);
}

// A length within the bound is still only a claim: reading stops where the stream ends, after a
// handful of bounded requests and allocations.
TEST(StateStream, LengthBeyondTheStreamFailsQuicklyWithoutLargeAllocations) {
  Source source;
  source.bytes = framed(std::string(100, ' '), MAX_STATE_BYTES);
  AllocationCounter allocations;
  EXPECT_EQ(source.load(), std::nullopt);
  EXPECT_LE(allocations.count(), 2u);
  EXPECT_LE(source.calls, 3u);
  EXPECT_LE(source.largest_request, STREAM_PIECE);
}
