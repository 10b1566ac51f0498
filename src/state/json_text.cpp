/*
 * Reads JSON with a cursor that moves through the text, and writes floats and strings as JSON. A
 * caller asks peek what comes next and calls the matching read function, which moves pos_ past
 * what it took. Numbers stay text until to_u64, to_i64 or to_f32 converts them, so a 64-bit
 * integer never passes through a floating-point type. Once ok_ is false, peek answers Invalid and
 * the typed readers fail in turn, so a caller may test for success at the end with at_end.
 */
#include "state/json_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tessel::json {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// cp must not be a surrogate; append_escape has paired or refused those. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence starting at s[0] (no overlongs, no surrogates, nothing
// past U+10FFFF), or 0.
std::size_t utf8_length(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // s must not be empty; read_string calls this only while pos_ is inside the text.
  const unsigned char c = b(0);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // After E0 a byte below A0 would be an overlong form, and after ED one above 9F would encode a
    // surrogate.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    // After F0 a byte below 90 would be overlong, and after F4 one above 8F would pass U+10FFFF.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // The length is tested first because b(1) would otherwise read past a sequence cut off at the
  // end.
  if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  return n;
}

// Decimal exponent of the first significant digit of a number token (123.4 gives 2, 0.001 gives
// -3), saturating far beyond any float's range; used only to tell overflow from underflow.
long long magnitude(std::string_view t) {
  std::size_t i = (!t.empty() && t[0] == '-') ? 1 : 0;
  long long lead = 0;  // digits before the point
  long long first = std::numeric_limits<long long>::min();
  long long pos = 0;
  bool after_point = false;
  for (; i < t.size() && (is_digit(t[i]) || t[i] == '.'); ++i) {
    if (t[i] == '.') {
      after_point = true;
      continue;
    }
    if (!after_point) ++lead;
    if (t[i] != '0' && first == std::numeric_limits<long long>::min()) first = pos;
    ++pos;
  }
  if (first == std::numeric_limits<long long>::min()) return std::numeric_limits<int>::min();  // zero
  long long exp = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    const bool neg = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    // Capped at every digit, so an exponent of any length cannot overflow the sum.
    for (; i < t.size() && is_digit(t[i]); ++i) exp = std::min<long long>(exp * 10 + (t[i] - '0'), 1'000'000'000);
    if (neg) exp = -exp;
  }
  // For 123.4, lead is 3 and first is 0, giving 2; for 0.001, lead is 1 and first is 3, giving -3.
  return lead - 1 - first + exp;
}

}  // namespace

std::optional<std::uint64_t> to_u64(const Number& n) {
  if (!n.integer || n.text.empty()) return std::nullopt;
  // from_chars takes no minus sign for an unsigned type, so "-0" is answered here and other
  // negatives give nothing.
  if (n.text[0] == '-') return n.text == "-0" ? std::optional<std::uint64_t>(0) : std::nullopt;
  std::uint64_t v = 0;
  const auto r = std::from_chars(n.text.data(), n.text.data() + n.text.size(), v);
  if (r.ec != std::errc{} || r.ptr != n.text.data() + n.text.size()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> to_i64(const Number& n) {
  if (!n.integer) return std::nullopt;
  std::int64_t v = 0;
  const auto r = std::from_chars(n.text.data(), n.text.data() + n.text.size(), v);
  if (r.ec != std::errc{} || r.ptr != n.text.data() + n.text.size()) return std::nullopt;
  return v;
}

float to_f32(const Number& n) {
  float v = 0.0f;
  const char* end = n.text.data() + n.text.size();
  const auto r = std::from_chars(n.text.data(), end, v);
  if (r.ec == std::errc{}) return v;
  const bool negative = !n.text.empty() && n.text[0] == '-';
  // from_chars reports overflow and underflow with the same error and leaves v unset, so the
  // token's magnitude decides: 1e40 gives infinity, -1e-60 gives -0.
  const float limit = magnitude(n.text) >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  return negative ? -limit : limit;
}

// ---------------------------------------------------------------- reader

void Reader::skip_whitespace() {
  while (pos_ < s_.size()) {
    const char c = s_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

bool Reader::take(char c) {
  skip_whitespace();
  if (pos_ < s_.size() && s_[pos_] == c) {
    ++pos_;
    return true;
  }
  return false;
}

bool Reader::enter(char open) {
  if (!ok_) return false;
  if (!take(open)) return fail();
  // Deeper nesting is refused before the contents are read, which limits recursion over nested
  // values.
  if (++depth_ > MAX_DEPTH) return fail();
  return true;
}

// Judges by the first byte alone: "tru" counts as Bool here and fails later in literal. It also
// leaves pos_ on that byte, which the read functions rely on.
Reader::Kind Reader::peek() {
  skip_whitespace();
  if (!ok_ || pos_ >= s_.size()) return Kind::Invalid;
  const char c = s_[pos_];
  switch (c) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't':
    case 'f': return Kind::Bool;
    case 'n': return Kind::Null;
    default: return (c == '-' || is_digit(c)) ? Kind::Number : Kind::Invalid;
  }
}

bool Reader::literal(std::string_view word) {
  // Near the end substr gives a shorter piece, which compares unequal, so no separate length test
  // is needed.
  if (s_.substr(pos_, word.size()) != word) return fail();
  pos_ += word.size();
  return true;
}

bool Reader::read_bool(bool& out) {
  if (peek() != Kind::Bool) return fail();
  out = s_[pos_] == 't';
  return literal(out ? "true" : "false");
}

bool Reader::read_null() {
  if (peek() != Kind::Null) return fail();
  return literal("null");
}

bool Reader::read_number(Number& out) {
  if (peek() != Kind::Number) return fail();
  const std::size_t start = pos_;
  const auto digits = [&] {
    const std::size_t from = pos_;
    while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
    return pos_ > from;
  };
  // Says how the number is written, not whether it is whole: 1.0 and 1e2 both clear it, and to_u64
  // and to_i64 then refuse them.
  out.integer = true;
  if (s_[pos_] == '-') ++pos_;
  if (pos_ < s_.size() && s_[pos_] == '0')
    ++pos_;  // no leading zeros: "01" stops after the 0 and fails at the caller
  else if (!digits())
    return fail();
  if (pos_ < s_.size() && s_[pos_] == '.') {
    ++pos_;
    out.integer = false;
    if (!digits()) return fail();
  }
  if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
    ++pos_;
    out.integer = false;
    if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
    if (!digits()) return fail();
  }
  out.text = s_.substr(start, pos_ - start);
  return true;
}

bool Reader::append_escape(std::string& out) {
  // s_[pos_] is the byte after the backslash.
  if (pos_ >= s_.size()) return fail();
  const char e = s_[pos_++];
  switch (e) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return fail();
  }
  const auto hex4 = [&](std::uint32_t& cp) {
    // pos_ is at most the size here, so the subtraction cannot wrap.
    if (s_.size() - pos_ < 4) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex_value(s_[pos_ + i]);
      if (h < 0) return false;
      cp = cp * 16 + static_cast<std::uint32_t>(h);
    }
    pos_ += 4;
    return true;
  };
  std::uint32_t cp = 0;
  if (!hex4(cp)) return fail();
  if (cp >= 0xDC00 && cp <= 0xDFFF) return fail();  // a low surrogate alone
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    std::uint32_t low = 0;
    // A high surrogate means nothing alone; a second escape holding the low half must follow at
    // once.
    if (s_.substr(pos_, 2) != "\\u") return fail();
    pos_ += 2;
    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail();
    // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, cp);
  return true;
}

// When the text breaks off or is malformed, out keeps what was decoded up to there, so use it only
// on true.
bool Reader::read_string(std::string& out) {
  if (peek() != Kind::String) return fail();
  ++pos_;
  out.clear();
  while (pos_ < s_.size()) {
    const char c = s_[pos_];
    const auto u = static_cast<unsigned char>(c);
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c == '\\') {
      ++pos_;
      if (!append_escape(out)) return false;
    } else if (u < 0x20) {
      // Control characters are accepted only in escaped form.
      return fail();
    } else if (u < 0x80) {
      out += c;
      ++pos_;
    } else {
      // Checked and copied as a whole sequence, so the result is well-formed UTF-8.
      const std::size_t n = utf8_length(s_.substr(pos_));
      if (n == 0) return fail();
      out.append(s_.substr(pos_, n));
      pos_ += n;
    }
  }
  return fail();  // unterminated
}

// Runs the same readers and discards what they give, so a skipped value is checked as strictly as
// a used one.
bool Reader::skip_value() {
  switch (peek()) {
    case Kind::Object: return read_object([this](const std::string&) { return skip_value(); });
    case Kind::Array: return read_array([this](std::size_t) { return skip_value(); });
    case Kind::String: {
      std::string ignored;
      return read_string(ignored);
    }
    case Kind::Number: {
      Number ignored;
      return read_number(ignored);
    }
    case Kind::Bool: {
      bool ignored = false;
      return read_bool(ignored);
    }
    case Kind::Null: return read_null();
    case Kind::Invalid: break;
  }
  return fail();
}

// Catches leftovers the value readers do not look at, such as the 1 in "01".
bool Reader::at_end() {
  skip_whitespace();
  return ok_ && pos_ == s_.size();
}

// ---------------------------------------------------------------- writers

void append_f32(std::string& out, float v) {
  // JSON has no notation for NaN or the infinities.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // signbit also sees the sign of negative zero, which is written -0.0.
  if (std::signbit(v)) out += '-';
  v = std::fabs(v);
  if (v == 0.0f) {
    out += "0.0";
    return;
  }
  // The shortest round-trip digits d1.d2d3...e±X, laid out below.
  char sci[32];
  // A float needs at most 9 significant digits, so the buffer is ample and r.ec needs no test.
  const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  const std::string_view text(sci, static_cast<std::size_t>(r.ptr - sci));
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int x = 0;
  // from_chars accepts a minus but no plus, so a plus is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), x);
  const int length = static_cast<int>(digits.size());
  const int kk = x + 1;  // 10^(kk-1) <= v < 10^kk
  // k is the number of zeros to add before the point: 1200 has digits "12" and kk 4, so k is 2 and
  // the text is 1200.0.
  const int k = kk - length;
  if (k >= 0 && kk <= 13) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 13) {
    // The point falls inside the digits: 12.5 has digits "125" and kk 2.
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (kk > -6 && kk <= 0) {
    // 0.001 has digits "1" and kk -2, so two zeros follow the point; 1e-6 is the smallest power of
    // ten written this way.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    // From 1e13 up and below 1e-6 the exponent form is used, without a plus sign: 1.5e20.
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
}

void append_string(std::string& out, std::string_view s) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += HEX[u >> 4];
          out += HEX[u & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace tessel::json
