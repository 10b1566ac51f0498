/*
 * Turns a SavedState into compact JSON and JSON back into a LoadedState, in one pass and with no
 * tree in between. The readers hand one json::Reader down through nested callbacks, and a callback
 * that returns false ends that reader's whole document, because its failure sticks. Helpers
 * therefore peek at a value's kind first wherever a mismatch should only be skipped. The "editor"
 * and "tessel-fit" fields are documents inside strings, each parsed by a Reader of its own, so a
 * failure there does not end the outer read.
 */
#include "state/state_document.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "state/json_text.h"

namespace tessel {

namespace {

using json::Reader;
using Kind = json::Reader::Kind;

// Parameter indexes in ascending byte order of their ids, the order "params" is written in.
constexpr std::array<std::size_t, PARAM_COUNT> sorted_params() {
  std::array<std::size_t, PARAM_COUNT> order{};
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) {
    // Comparing string_views orders by unsigned byte value, and a prefix comes before the longer
    // id: "a" before "ab".
    return std::string_view(PARAM_DEFS[a].id) < std::string_view(PARAM_DEFS[b].id);
  });
  return order;
}
// Made by the compiler: a function-local static would be guarded, and a guard reached on the
// host's thread leaves a thread record of the Windows runtime behind at every unload.
constexpr std::array<std::size_t, PARAM_COUNT> PARAMS_IN_ID_ORDER = sorted_params();

// Writes a one-member object whose key names the kind, such as {"f32":1.5} or {"bool":true}.
// read_tagged accepts the same tags, so a change here needs its counterpart there.
void append_param_value(std::string& out, const ParamDef& pdef, double plain) {
  // Clamping comes first because the casts below need a value inside the target type's range.
  plain = clamp_plain(pdef, plain);
  switch (pdef.kind) {
    case ParamKind::Float:
      out += "{\"f32\":";
      json::append_f32(out, static_cast<float>(plain));
      break;
    case ParamKind::Integer:
      out += "{\"i32\":";
      out += std::to_string(static_cast<std::int32_t>(plain));
      break;
    case ParamKind::Boolean:
      out += "{\"bool\":";
      out += plain > 0.5 ? "true" : "false";
      break;
    case ParamKind::Enumeration:
      // Both enumerations have stored ids, so none is written by index.
      out += "{\"string\":";
      // The variant index counts from pdef.min, so min is taken off here and added back by
      // read_tagged.
      json::append_string(out, enum_stored_id(pdef, static_cast<std::size_t>(plain - pdef.min)));
      break;
  }
  out += '}';
}

// ---------------------------------------------------------------- parameters

// One tagged value read for the parameter; nothing when the tag or the payload does not fit its kind.
// Only malformed JSON makes the reader fail.
std::optional<double> read_tagged(Reader& r, const ParamDef& pdef, const std::string& tag, bool& ok) {
  // The kind is checked together with the tag before anything is read. {"f32":"x"} then falls
  // through to skip_value and costs one parameter, whereas read_number on a string would fail the
  // reader for good.
  const Kind kind = r.peek();
  if (tag == "f32" && pdef.kind == ParamKind::Float && kind == Kind::Number) {
    json::Number n;
    ok = r.read_number(n);
    return static_cast<double>(json::to_f32(n));
  }
  // An enumeration is also accepted as a plain index, although append_param_value writes it by id.
  if (tag == "i32" && (pdef.kind == ParamKind::Integer || pdef.kind == ParamKind::Enumeration) &&
      kind == Kind::Number) {
    json::Number n;
    ok = r.read_number(n);
    const auto v = json::to_i64(n);
    // to_i64 gives nothing for a token with a fraction or exponent, so 3.0 is ignored here. So is
    // 2147483648, one past the largest 32-bit value. In both cases ok stays true and the load goes
    // on.
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
    return pdef.kind == ParamKind::Enumeration ? pdef.min + static_cast<double>(*v) : static_cast<double>(*v);
  }
  if (tag == "bool" && pdef.kind == ParamKind::Boolean && kind == Kind::Bool) {
    bool b = false;
    ok = r.read_bool(b);
    return b ? 1.0 : 0.0;
  }
  if (tag == "string" && pdef.kind == ParamKind::Enumeration && kind == Kind::String) {
    std::string id;
    ok = r.read_string(id);
    // The first empty stored id ends the list, so a variant placed after a gap would never be
    // matched.
    for (std::size_t i = 0; !enum_stored_id(pdef, i).empty(); ++i)
      if (id == enum_stored_id(pdef, i)) return pdef.min + static_cast<double>(i);
    return std::nullopt;  // an id that names no variant is ignored
  }
  ok = r.skip_value();
  return std::nullopt;
}

// A parameter's entry: an object with exactly one kind tag. Anything else is skipped.
bool read_param_value(Reader& r, const ParamDef& pdef, std::optional<double>& out) {
  if (r.peek() != Kind::Object) return r.skip_value();
  std::optional<double> value;
  std::size_t members = 0;
  const bool ok = r.read_object([&](const std::string& tag) {
    bool read_ok = true;
    // A second tag overwrites value, but the count then reaches 2 and the entry is dropped:
    // {"f32":1.0,"i32":2} sets nothing.
    value = read_tagged(r, pdef, tag, read_ok);
    ++members;
    return read_ok;
  });
  // out is written only for a usable entry. If a parameter id appears twice, the last usable entry
  // wins and a later unusable one does not erase it.
  if (ok && members == 1 && value) out = value;
  return ok;
}

bool read_params(Reader& r, LoadedState& state) {
  return r.read_object([&](const std::string& key) {
    const auto index = param_index_of_id(key);
    if (!index) return r.skip_value();
    return read_param_value(r, PARAM_DEFS[*index], state.params[*index]);
  });
}

// ---------------------------------------------------------------- fields

bool read_fields(Reader& r, LoadedState& state) {
  return r.read_object([&](const std::string& key) {
    const bool editor = key == "editor";
    // The key is tested before the kind, and a known key holding something other than a string is
    // skipped like an unknown one.
    if ((!editor && key != "tessel-fit") || r.peek() != Kind::String) return r.skip_value();
    std::string inner;
    if (!r.read_string(inner)) return false;
    // A broken inner document leaves that field alone; the rest still loads.
    if (editor) {
      // Assigned only on success, so a repeated "editor" that does not parse keeps the size read
      // earlier.
      if (auto size = read_editor_document(inner)) state.editor = size;
    } else {
      if (auto fit = read_fit_document(inner)) state.fit = fit;
    }
    return true;
  });
}

// Reads a record object: known(key) reads the value of a key of its own and returns false when
// the value does not fit; other keys are skipped. Each of the record's keys at most once.
template <class Known>
bool read_record(Reader& r, std::initializer_list<std::string_view> keys, Known&& known) {
  // One bit per key, in the order of the list: for flip, count and sections the bits are 1, 2 and
  // 4.
  unsigned seen = 0;
  const bool ok = r.read_object([&](const std::string& key) {
    unsigned bit = 1;
    for (std::string_view k : keys) {
      if (key == k) {
        // Returning false without reading the value is enough, since read_object then fails the
        // reader and the record is refused.
        if (seen & bit) return false;  // repeated key
        seen |= bit;
        return known(key);
      }
      bit <<= 1;
    }
    return r.skip_value();
  });
  // With three keys the full mask is (1 << 3) - 1 = 7. A record with flip and sections but no
  // count gives 1 + 4 = 5 and is refused.
  return ok && seen == (1u << keys.size()) - 1;  // every key present
}

bool read_finite_f32(Reader& r, float& out) {
  json::Number n;
  if (r.peek() != Kind::Number || !r.read_number(n)) return false;
  out = json::to_f32(n);
  // A number such as 1e39 is valid JSON but becomes infinity as a 32-bit float, and is refused
  // here.
  return std::isfinite(out);
}

// Accepts both shapes of a section. On failure s may be half filled, so callers must discard it,
// as read_fit_document does by returning nothing.
bool read_section(Reader& r, Section& s) {
  if (r.peek() == Kind::Array) {
    std::size_t n = 0;
    const bool ok = r.read_array([&](std::size_t i) {
      n = i + 1;
      // The index test runs first, so a third element fails before it is read. Too few elements
      // are caught by n afterwards: [100.0] leaves n at 1, and an empty array leaves it at 0.
      return i < 2 && read_finite_f32(r, i == 0 ? s.fc : s.q);
    });
    return ok && n == 2;
  }
  if (r.peek() != Kind::Object) return false;
  return read_record(r, {"fc", "q"},
                     [&](const std::string& key) { return read_finite_f32(r, key == "fc" ? s.fc : s.q); });
}

bool read_sections(Reader& r, std::array<Section, 4>& sections) {
  if (r.peek() != Kind::Array) return false;
  std::size_t n = 0;
  const bool ok = r.read_array([&](std::size_t i) {
    n = i + 1;
    // The bound is checked before sections[i] is formed, which keeps a fifth element from indexing
    // past the array.
    return i < sections.size() && read_section(r, sections[i]);
  });
  return ok && n == sections.size();
}

bool read_flip(Reader& r, bool& flip) { return r.peek() == Kind::Bool && r.read_bool(flip); }

// Only an unsigned integer token passes: -1 and 1.0 are both refused.
bool read_count(Reader& r, std::uint64_t& count) {
  json::Number n;
  if (r.peek() != Kind::Number || !r.read_number(n)) return false;
  const auto v = json::to_u64(n);
  if (!v) return false;
  count = *v;
  return true;
}

bool read_fit(Reader& r, Fit& fit) {
  if (r.peek() == Kind::Array) {
    std::size_t n = 0;
    const bool ok = r.read_array([&](std::size_t i) {
      n = i + 1;
      switch (i) {
        case 0: return read_flip(r, fit.flip);
        case 1: return read_count(r, fit.count);
        case 2: return read_sections(r, fit.sections);
        // A fourth element stops the read, so n == 3 below only has to catch arrays that are too
        // short.
        default: return false;
      }
    });
    return ok && n == 3;
  }
  if (r.peek() != Kind::Object) return false;
  return read_record(r, {"flip", "count", "sections"}, [&](const std::string& key) {
    if (key == "flip") return read_flip(r, fit.flip);
    if (key == "count") return read_count(r, fit.count);
    return read_sections(r, fit.sections);
  });
}

}  // namespace

// ---------------------------------------------------------------- public

std::string write_editor_document(EditorSize size) {
  return "{\"size\":[" + std::to_string(size.width) + "," + std::to_string(size.height) + "]}";
}

// Writes the object form with its keys in a fixed order; the positional array form is accepted by
// read_fit but not written.
std::string write_fit_document(const Fit& fit) {
  std::string out = "{\"flip\":";
  out += fit.flip ? "true" : "false";
  out += ",\"count\":";
  out += std::to_string(fit.count);
  out += ",\"sections\":[";
  for (std::size_t i = 0; i < fit.sections.size(); ++i) {
    if (i) out += ',';
    out += "{\"fc\":";
    json::append_f32(out, fit.sections[i].fc);
    out += ",\"q\":";
    json::append_f32(out, fit.sections[i].q);
    out += '}';
  }
  out += "]}";
  return out;
}

std::string write_state_document(const SavedState& state) {
  std::string out = "{\"version\":";
  json::append_string(out, STATE_VERSION);
  out += ",\"params\":{";
  bool first = true;
  // i is an index into the parameter table, and PARAM_DEFS and state.params share it; only the
  // order of visiting is sorted.
  for (std::size_t i : PARAMS_IN_ID_ORDER) {
    if (!first) out += ',';
    first = false;
    json::append_string(out, PARAM_DEFS[i].id);
    out += ':';
    append_param_value(out, PARAM_DEFS[i], state.params[i]);
  }
  // "editor" sorts before "tessel-fit".
  out += "},\"fields\":{\"editor\":";
  // The inner document goes in as a string, so its quotes are escaped: a size of 800 by 600
  // appears as "{\"size\":[800,600]}".
  json::append_string(out, write_editor_document(state.editor));
  out += ",\"tessel-fit\":";
  json::append_string(out, write_fit_document(state.fit));
  out += "}}";
  return out;
}

std::optional<EditorSize> read_editor_document(std::string_view text) {
  Reader r(text);
  EditorSize size;
  const auto dimension = [&](std::uint32_t& out) {
    json::Number n;
    if (r.peek() != Kind::Number || !r.read_number(n)) return false;
    const auto v = json::to_u64(n);
    // 4294967295 is the largest dimension accepted. Zero passes too, since bounding the size is
    // left to apply_state.
    if (!v || *v > std::numeric_limits<std::uint32_t>::max()) return false;
    out = static_cast<std::uint32_t>(*v);
    return true;
  };
  if (r.peek() != Kind::Object) return std::nullopt;
  // The key is ignored because read_record calls back only for keys in its list, and "size" is the
  // only one.
  const bool ok = read_record(r, {"size"}, [&](const std::string&) {
    if (r.peek() != Kind::Array) return false;
    std::size_t n = 0;
    return r.read_array([&](std::size_t i) {
      n = i + 1;
      return i < 2 && dimension(i == 0 ? size.width : size.height);
    }) && n == 2;
  });
  if (!ok || !r.at_end()) return std::nullopt;
  return size;
}

std::optional<Fit> read_fit_document(std::string_view text) {
  Reader r(text);
  Fit fit;
  // at_end has to come after the read: a complete fit followed by more text is refused.
  if (!read_fit(r, fit) || !r.at_end()) return std::nullopt;
  return fit;
}

std::optional<LoadedState> read_state_document(std::string_view text) {
  Reader r(text);
  LoadedState state;
  if (r.peek() != Kind::Object) return std::nullopt;
  bool has_version = false, has_params = false, has_fields = false;
  const bool ok = r.read_object([&](const std::string& key) {
    // exchange returns the old flag while setting it, so the first call yields true and a repeated
    // key yields false, which fails the document.
    const auto once = [](bool& seen) { return !std::exchange(seen, true); };
    // The version text is checked and passed over, not kept.
    if (key == "version") return once(has_version) && r.peek() == Kind::String && r.skip_value();
    if (key == "params") return once(has_params) && r.peek() == Kind::Object && read_params(r, state);
    if (key == "fields") return once(has_fields) && r.peek() == Kind::Object && read_fields(r, state);
    return r.skip_value();
  });
  // has_version is not required here, so a document without "version" loads. State filled before a
  // late failure is dropped with the local variable.
  if (!ok || !r.at_end() || !has_params || !has_fields) return std::nullopt;
  return state;
}

}  // namespace tessel
