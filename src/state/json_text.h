// JSON text for saved state: a strict reader that walks a document without building a tree (so
// input size alone never multiplies memory), and the few writers the state document needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessel::json {

// A number token as written; kept as text so integers and 32-bit floats are read exactly.
struct Number {
  std::string_view text;
  bool integer = true;  // no fraction and no exponent part
};

// [any-thread] An integer token inside the type's range, else nothing ("-0" reads as 0).
std::optional<std::uint64_t> to_u64(const Number& n);
std::optional<std::int64_t> to_i64(const Number& n);
// [any-thread] The nearest 32-bit float; infinity past the largest float, zero below the smallest.
float to_f32(const Number& n);

// Reads one document left to right. Every read fails on malformed text (RFC 8259, no leading
// byte-order mark, strings valid UTF-8 without lone surrogates) and the failure sticks: once
// ok() is false, every later read fails too. Nesting deeper than MAX_DEPTH fails, which bounds
// the recursion whatever the input. [any-thread] A reader belongs to the thread that made it.
class Reader {
 public:
  static constexpr int MAX_DEPTH = 128;
  enum class Kind { Object, Array, String, Number, Bool, Null, Invalid };

  explicit Reader(std::string_view text) : s_(text) {}
  // What the next value is, after skipping whitespace; Invalid at the end of the text.
  Kind peek();
  bool read_string(std::string& out);
  bool read_number(Number& out);
  bool read_bool(bool& out);
  bool read_null();
  // Checks the next value and moves past it, keeping nothing.
  bool skip_value();
  // member(const std::string& key) must read exactly one value and return false to stop.
  template <class F>
  bool read_object(F&& member);
  // element(std::size_t index) must read exactly one value and return false to stop.
  template <class F>
  bool read_array(F&& element);
  // True when only whitespace is left.
  bool at_end();
  bool ok() const { return ok_; }

 private:
  bool fail() {
    ok_ = false;
    return false;
  }
  void skip_whitespace();
  bool take(char c);  // after whitespace
  bool enter(char open);
  bool literal(std::string_view word);
  bool append_escape(std::string& out);

  std::string_view s_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool ok_ = true;
};

template <class F>
bool Reader::read_object(F&& member) {
  if (!enter('{')) return false;
  if (take('}')) {
    --depth_;
    return true;
  }
  std::string key;
  for (;;) {
    if (peek() != Kind::String || !read_string(key)) return fail();
    if (!take(':')) return fail();
    if (!member(std::as_const(key)) || !ok_) return fail();
    if (take(',')) continue;
    if (!take('}')) return fail();
    --depth_;
    return true;
  }
}

template <class F>
bool Reader::read_array(F&& element) {
  if (!enter('[')) return false;
  if (take(']')) {
    --depth_;
    return true;
  }
  for (std::size_t i = 0;; ++i) {
    if (!element(i) || !ok_) return fail();
    if (take(',')) continue;
    if (!take(']')) return fail();
    --depth_;
    return true;
  }
}

// [any-thread] Appends a 32-bit float as the shortest decimal that reads back as the same float,
// always with a fraction or an exponent part: 1.5, 6000.0, -50.0, 0.0, 0.001, 1e-7, 1.5e20.
// Decimal exponents from -6 to 12 are written out in full; NaN and infinities are written as null.
void append_f32(std::string& out, float v);
// [any-thread] Appends a quoted string, escaping quotes, backslashes and control characters.
void append_string(std::string& out, std::string_view s);

}  // namespace tessel::json
