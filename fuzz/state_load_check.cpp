/*
 * Checks that arbitrary bytes loaded as plugin state are either refused without effect or give
 * state that survives saving and reloading. check_state_load tries the input as a complete stream,
 * as a document behind a matching length prefix, and as bare inner text. Source and Sink stand in
 * for the host's stream callbacks, and Records holds what one instance saves. A false result means
 * that one of these properties was broken.
 */
#include "state_load_check.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "params/plugin_params.h"
#include "state/plugin_state.h"
#include "state/state_document.h"
#include "state/state_stream.h"

namespace tessel::fuzz {

namespace {

// Gives the bytes in pieces of changing size, as hosts do.
struct Source {
  std::string_view bytes;
  std::size_t at = 0;
  std::size_t calls = 0;
  static std::int64_t read(void* ctx, void* buffer, std::uint64_t size) {
    auto* s = static_cast<Source*>(ctx);
    // Between 1 and 4096 bytes: the first calls offer 1, 3824 and 3551. As a piece is at least 1,
    // a read of nonzero size returns 0 only at the end of the bytes.
    const std::size_t piece = 1 + (s->calls++ * 7919) % 4096;
    const std::size_t n = std::min<std::uint64_t>({size, piece, s->bytes.size() - s->at});
    std::memcpy(buffer, s->bytes.data() + s->at, n);
    s->at += n;
    return static_cast<std::int64_t>(n);
  }
};

struct Sink {
  std::string bytes;
  static std::int64_t write(void* ctx, const void* buffer, std::uint64_t size) {
    static_cast<Sink*>(ctx)->bytes.append(static_cast<const char*>(buffer), size);
    return static_cast<std::int64_t>(size);
  }
};

// One instance's records as a project keeps them.
struct Records {
  PluginParams params;
  EditorState editor;
  AlignmentSlot alignment;
  std::string save() const { return save_state_document(params, editor, alignment); }
  bool load(std::string_view document) { return load_state_document(params, editor, alignment, document); }
};

bool check_stream(std::string_view stream) {
  Records records;
  // Taken before loading, to show later that a refused document changed nothing.
  const std::string before = records.save();
  Source source{stream};
  const auto document = read_state_stream(Source::read, &source);
  if (!document) return true;
  // The reader must take exactly the 8 length bytes and the document, leaving whatever follows
  // unread.
  if (source.at != 8 + document->size()) return false;
  if (!records.load(*document)) return records.save() == before;

  // What was loaded saves, and that saved stream loads back into a fresh instance unchanged.
  const std::string saved = records.save();
  Sink sink;
  if (!write_state_stream(Sink::write, &sink, saved)) return false;
  Source again{sink.bytes};
  const auto reread = read_state_stream(Source::read, &again);
  // A fresh instance, so that matching text can only come from the document and not from values
  // already loaded.
  Records fresh;
  return reread && *reread == saved && fresh.load(*reread) && fresh.save() == saved;
}

// The inner documents on their own: what reads writes back to text that reads the same.
bool check_inner(std::string_view text) {
  if (const auto fit = read_fit_document(text)) {
    const std::string written = write_fit_document(*fit);
    const auto back = read_fit_document(written);
    // Fits are compared through their written text, editor sizes below by value.
    if (!back || write_fit_document(*back) != written) return false;
  }
  if (const auto size = read_editor_document(text)) {
    const auto back = read_editor_document(write_editor_document(*size));
    if (!back || !(*back == *size)) return false;
  }
  return true;
}

}  // namespace

bool check_state_load(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string framed(8, '\0');
  // The length goes lowest byte first: a size of 300 gives 0x2C, 0x01 and six zeros. With a
  // matching prefix, the input gets past the framing as a whole document.
  for (int i = 0; i < 8; ++i) framed[i] = static_cast<char>((static_cast<std::uint64_t>(size) >> (8 * i)) & 0xFF);
  framed.append(bytes);
  return check_stream(bytes) && check_stream(framed) && check_inner(bytes);
}

}  // namespace tessel::fuzz
