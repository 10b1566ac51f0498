// The state document: the bytes written and the documents accepted and refused.
#include "state/state_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "editor/editor_frame.h"
#include "params/plugin_params.h"
#include "state/json_text.h"
#include "state/plugin_state.h"
#include "state_fixtures.h"

using namespace tessel;
using tessel::testing::DEFAULT_DOCUMENT;
using tessel::testing::default_with;

namespace {

// A document with the given "params" and "fields" members.
std::string doc(std::string_view params, std::string_view fields) {
  // Callers pass bare members without the outer braces, so an empty argument gives an empty
  // object. Both objects are present in each result because a document lacking either one is
  // refused. The version is fixed text, since a document with another version, or none, loads the
  // same way.
  return R"({"version":"0.4.0","params":{)" + std::string(params) + R"(},"fields":{)" + std::string(fields) + "}}";
}

// An inner document as the JSON string that carries it (the inner texts here have no backslashes).
std::string quoted(std::string_view inner) {
  std::string out = "\"";
  for (char c : inner) {
    // Only the quote gets a backslash, so {"size":[1,2]} becomes "{\"size\":[1,2]}". A backslash
    // in the inner text would pass through as it is and change what the string decodes to.
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The field's value is a JSON string that itself contains JSON. That gives two layers of parsing,
// which is why a broken inner text can be skipped while the outer document still loads.
std::string fit_field(std::string_view inner) { return R"("tessel-fit":)" + quoted(inner); }
std::string editor_field(std::string_view inner) { return R"("editor":)" + quoted(inner); }

// Both constants serve two purposes: as a member handed to doc(), and as the text default_with
// looks for or puts in. They must therefore match the saved text character for character.
const std::string_view HOLD = R"("mode":{"string":"hold"})";
const std::string_view FOLLOW = R"("mode":{"string":"follow"})";
// The backslashes are literal characters of the raw string: this is the default fit as it appears
// inside the saved document, already escaped, so that default_with can find and replace it.
const std::string_view FIT_DEFAULT =
    R"({\"flip\":false,\"count\":0,\"sections\":[{\"fc\":1000.0,\"q\":0.7},{\"fc\":1000.0,\"q\":0.7},)"
    R"({\"fc\":1000.0,\"q\":0.7},{\"fc\":1000.0,\"q\":0.7}]})";

// One instance's records as a project keeps them.
struct Records {
  PluginParams params;
  EditorState editor;
  AlignmentSlot alignment;
};
std::string save(const Records& r) { return save_state_document(r.params, r.editor, r.alignment); }
bool load(Records& r, std::string_view document) {
  return load_state_document(r.params, r.editor, r.alignment, document);
}

// What a fresh instance saves after loading `document`, and whether the load succeeded.
std::pair<bool, std::string> load_then_save(std::string_view document) {
  // Fresh records for each document mean the saved text shows the defaults plus this document's
  // changes and nothing from an earlier case. The text is returned after a failed load too.
  Records r;
  const bool ok = load(r, document);
  return {ok, save(r)};
}

}  // namespace

TEST(StateDocument, FreshInstanceWritesTheDefaultDocument) {
  Records r;
  EXPECT_EQ(save(r), DEFAULT_DOCUMENT);
  // Host modulation is not saved.
  r.params[P_GATE].set_modulation(0.25);
  r.params[P_SECTIONS].set_modulation(-1.0);
  EXPECT_EQ(save(r), DEFAULT_DOCUMENT);
}

// Sets each parameter, the editor size and the fit to something other than the default, then
// compares the whole text, so kinds, key order and number format are checked together.
TEST(StateDocument, EveryValueIsWrittenInItsKind) {
  Records r;
  // Enumerations are set by index and saved by name: mode 2 is written as "hold" and, below,
  // listen 2 as "sum-dry".
  r.params[P_MODE].set_plain(2);
  r.params[P_RESPONSE].set_plain(0.3);
  r.params[P_LOW].set_plain(82.09);
  r.params[P_HIGH].set_plain(12000);
  r.params[P_SECTIONS].set_plain(1);
  r.params[P_GATE].set_plain(-47.5);
  r.params[P_LISTEN].set_plain(2);
  r.params[P_OUTPUT].set_plain(-0.1);
  r.params[P_BYPASS].set_plain(1);
  r.editor.set_size({1300, 812});
  Fit fit;
  fit.flip = true;
  fit.count = 3;
  // All four sections are written although count is 3, and the extreme values come out as they
  // were stored. Saving neither trims the fit to its count nor brings it into a usable range.
  fit.sections = {Section{61.5f, 0.25f}, Section{123456.79f, 4.0f}, Section{1e-7f, 1e13f}, Section{-0.0f, 3e38f}};
  r.alignment.write(fit);
  // The order of keys is part of the expected bytes: parameters and fields are alphabetical, while
  // the inner fit keeps flip, count, sections. The version comes from the TESSEL_VERSION macro,
  // joined in as an adjacent literal, so the test follows the version being built.
  EXPECT_EQ(save(r),
            R"({"version":")" TESSEL_VERSION
            R"(","params":{"bypass":{"bool":true},"gate":{"f32":-47.5},"high":{"f32":12000.0},)"
            R"("listen":{"string":"sum-dry"},"low":{"f32":82.09},"mode":{"string":"hold"},"output":{"f32":-0.1},)"
            R"("response":{"f32":0.3},"sections":{"i32":1}},"fields":{"editor":"{\"size\":[1300,812]}",)"
            R"("tessel-fit":"{\"flip\":true,\"count\":3,\"sections\":[{\"fc\":61.5,\"q\":0.25},)"
            R"({\"fc\":123456.79,\"q\":4.0},{\"fc\":1e-7,\"q\":1e13},{\"fc\":-0.0,\"q\":3e38}]}"}})");
}

TEST(StateDocument, FloatsAreShortestWithAFractionOrExponent) {
  struct Case {
    float v;
    const char* text;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The pairs around each switch of notation pin it down: 1e-6 is still written out while 1e-7
  // takes an exponent, and 1e12 is written out while 1e13 is not. The smallest subnormal is about
  // 1.4e-45, yet "1e-45" is enough to read it back. Infinities and NaN have no JSON number, so
  // they become null.
  const Case cases[] = {
      {1.5f, "1.5"},
      {6000.0f, "6000.0"},
      {-50.0f, "-50.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {0.7f, "0.7"},
      {0.3f, "0.3"},
      {345600.0f, "345600.0"},
      {16777216.0f, "16777216.0"},
      {1e-6f, "0.000001"},
      {1.25e-6f, "0.00000125"},
      {1e-7f, "1e-7"},
      {-1.5e-7f, "-1.5e-7"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e13"},
      {3.4028235e38f, "3.4028235e38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::nanf(""), "null"},
      {inf, "null"},
      {-inf, "null"},
  };
  for (const Case& c : cases) {
    std::string out;
    json::append_f32(out, c.v);
    EXPECT_EQ(out, c.text) << c.v;
  }
}

// Against printf: the fewest significant digits that read back as the same float, and the value
// itself read back bit for bit, for floats of every magnitude.
TEST(StateDocument, FloatTextIsTheShortestRoundTrip) {
  // The fixed seed makes each run test the same floats, so a failure can be repeated.
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns, rather than random values, spread the samples evenly over the
    // exponents, so tiny and huge floats turn up as often as ordinary ones.
    std::uint32_t bits = rng();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    // Infinities and NaN are written as null and have no digits to compare.
    if (!std::isfinite(v)) continue;
    std::string text;
    json::append_f32(text, v);
    // A point or an exponent has to be there even for whole numbers, so the text stays
    // recognisable as a float: 6000 is written "6000.0".
    ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
    const float back = std::strtof(text.c_str(), nullptr);
    // Comparing bytes rather than values also catches a lost sign on zero, because -0.0 == 0.0 is
    // true.
    ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    int fewest = 1;
    // The loop has no end condition because it needs none: nine significant digits identify any
    // finite float, so the break is reached by then.
    for (char buf[64];; ++fewest) {
      std::snprintf(buf, sizeof buf, "%.*g", fewest, static_cast<double>(v));
      if (std::strtof(buf, nullptr) == v) break;
    }
    // Significant digits written: zeros that only place the point ("6000.0", "0.007") do not count.
    std::string digits;
    // Cutting at 'e' keeps the exponent's digits out of the count. Without an 'e', find returns
    // npos and substr keeps the whole text.
    for (char c : text.substr(0, text.find('e')))
      if (c >= '0' && c <= '9') digits += c;
    // Dropping zeros at both ends leaves the significant digits: "6000.0" gives 60000 and then 6,
    // and "0.007" gives 0007 and then 7.
    digits.erase(0, digits.find_first_not_of('0'));
    digits.erase(digits.find_last_not_of('0') + 1);
    // For zero every digit has just been stripped, while printf still needs one, so the counts
    // cannot match. The round trip above has already been checked for it.
    if (v == 0.0f) continue;
    ASSERT_EQ(static_cast<int>(digits.size()), fewest) << text;
  }
}

TEST(StateDocument, DefaultDocumentLoadsIntoAFreshInstanceUnchanged) {
  const auto [ok, saved] = load_then_save(DEFAULT_DOCUMENT);
  EXPECT_TRUE(ok);
  EXPECT_EQ(saved, DEFAULT_DOCUMENT);
  // Whitespace around and inside the document changes nothing either.
  std::string spaced;
  // These two flags track whether the copy is inside a string. Whitespace may be added only
  // between tokens: inside a string it would change the content, and a raw tab there makes the
  // document invalid.
  bool in_string = false, escaped = false;
  for (char c : DEFAULT_DOCUMENT) {
    spaced += c;
    if (in_string) {
      // Only an unescaped quote ends the string. The inner documents are full of \" sequences,
      // which must not be taken for the end.
      in_string = escaped || c != '"';
      // A backslash that is itself escaped does not escape what follows, so in \\" the quote does
      // close the string.
      escaped = !escaped && c == '\\';
    } else if (c == '"') {
      in_string = true;
    } else if (c == ',' || c == ':' || c == '{') {
      spaced += " \n\t\r";
    }
  }
  EXPECT_EQ(load_then_save("\n " + spaced + " \r\n"), std::make_pair(true, std::string(DEFAULT_DOCUMENT)));
}

// Documents that load: the instance saved afterwards shows what they changed.
TEST(StateDocument, DocumentsThatLoad) {
  struct Case {
    const char* name;
    std::string document;
    std::string saved;
  };
  const std::string hold = default_with({{FOLLOW, HOLD}});
  // Parameter entries are judged one by one: a wrong kind, an unknown name or an i32 beyond 32
  // bits skips just that entry. Numbers out of range are clamped, so 1e999 for response ends at
  // 5.0 and sections 9 at its default of 4, which is why the expected text does not mention it. A
  // fit is not clamped on load: count 9 and a q of -1 are saved again as read. It may also be
  // given as arrays in the order flip, count, sections, with each section as fc, q.
  const Case cases[] = {
      {"mode hold only", doc(HOLD, ""), hold},
      {"no version", R"({"params":{"mode":{"string":"hold"}},"fields":{}})", hold},
      {"other version", R"({"version":"","fields":{},"params":{"mode":{"string":"hold"}},"extra":[1,{}]})", hold},
      {"escaped key", doc(R"("mod\u0065":{"string":"hold"})", ""), hold},
      {"later entry wins", doc(R"("mode":{"string":"learn"},"mode":{"string":"hold"})", ""), hold},
      {"wrong kinds and unknown keys",
       doc(R"("mode":{"f32":1.0},"gate":{"i32":-40},"bypass":{"i32":1},"sections":{"f32":2.0},)"
           R"("sections":{"i32":2.5},"sections":{"i32":3000000000},"low":{"f32":"90"},"low":{"f32":null},)"
           R"("low":5,"low":{},"low":[{"f32":90.0}],"low":{"f32":90.0,"i32":3},"low":{"F32":90.0},)"
           R"("listen":{"bool":true},"mode":{"string":"Hold"},"mode":{"string":"sideways"},)"
           R"("Mode":{"string":"hold"},"nonsense":{"f32":1.0},"":null)",
           ""),
       std::string(DEFAULT_DOCUMENT)},
      {"values clamped",
       doc(R"("gate":{"f32":-90.0},"high":{"f32":1e9},"response":{"f32":1e999},"low":{"f32":-1e-50},)"
           R"("sections":{"i32":9},"output":{"f32":12.5})",
           ""),
       default_with({{R"("gate":{"f32":-50.0})", R"("gate":{"f32":-70.0})"},
                     {R"("high":{"f32":6000.0})", R"("high":{"f32":12000.0})"},
                     {R"("response":{"f32":1.5})", R"("response":{"f32":5.0})"},
                     {R"("low":{"f32":60.0})", R"("low":{"f32":30.0})"},
                     {R"("output":{"f32":0.0})", R"("output":{"f32":12.0})"}})},
      {"sections below range", doc(R"("sections":{"i32":-5})", ""),
       default_with({{R"("sections":{"i32":4})", R"("sections":{"i32":1})"}})},
      {"enumerations by index, clamped", doc(R"("listen":{"i32":2},"mode":{"i32":7})", ""),
       default_with({{FOLLOW, HOLD}, {R"("listen":{"string":"layer"})", R"("listen":{"string":"sum-dry"})"}})},
      {"every kind",
       doc(R"("bypass":{"bool":true},"high":{"f32":7000},"output":{"f32":0.1},"listen":{"string":"sum"},)"
           R"("sections":{"i32":2})",
           ""),
       default_with({{R"("bypass":{"bool":false})", R"("bypass":{"bool":true})"},
                     {R"("high":{"f32":6000.0})", R"("high":{"f32":7000.0})"},
                     {R"("output":{"f32":0.0})", R"("output":{"f32":0.1})"},
                     {R"("listen":{"string":"layer"})", R"("listen":{"string":"sum"})"},
                     {R"("sections":{"i32":4})", R"("sections":{"i32":2})"}})},
      {"editor size", doc("", editor_field(R"({"size":[1300,812],"scale":2})")),
       default_with({{R"([1040,650])", R"([1300,812])"}})},
      {"count 9 kept as read",
       doc("", fit_field(R"({"flip":true,"count":9,"sections":[{"fc":100.0,"q":0.5},{"fc":200.0,"q":1.0},)"
                         R"({"fc":300.0,"q":2.0},{"fc":400.0,"q":3.0}]})")),
       default_with({{FIT_DEFAULT,
                      R"({\"flip\":true,\"count\":9,\"sections\":[{\"fc\":100.0,\"q\":0.5},{\"fc\":200.0,\"q\":1.0},)"
                      R"({\"fc\":300.0,\"q\":2.0},{\"fc\":400.0,\"q\":3.0}]})"}})},
      {"fit unsanitised, as arrays, other keys skipped",
       doc("", fit_field(R"( [false, 2, [[5, 9], {"q":0.05,"fc":1e6,"note":[]}, [0,0], [-0.0,-1]]] )")),
       default_with(
           {{FIT_DEFAULT,
             R"({\"flip\":false,\"count\":2,\"sections\":[{\"fc\":5.0,\"q\":9.0},{\"fc\":1000000.0,\"q\":0.05},)"
             R"({\"fc\":0.0,\"q\":0.0},{\"fc\":-0.0,\"q\":-1.0}]})"}})},
      {"other fields ignored", doc("", R"("tessel-fit":7,"editor":{"size":[1,2]},"other":"{}")"),
       std::string(DEFAULT_DOCUMENT)},
  };
  for (const Case& c : cases) {
    const auto [ok, saved] = load_then_save(c.document);
    EXPECT_TRUE(ok) << c.name;
    EXPECT_EQ(saved, c.saved) << c.name;
  }
}

// A broken inner document skips its field; the parameters of the same document still load.
TEST(StateDocument, BrokenInnerDocumentsAreSkipped) {
  // A fit is taken whole or not at all: flip, count and sections once each, exactly four sections,
  // two numbers per section, and a non-negative integer count, for which 2^64 is too large. Unlike
  // a parameter, where 1e999 is clamped, a section value beyond the float range such as 1e39
  // spoils the whole fit.
  const char* const broken_fits[] = {
      R"({"flip":true,"count":1,"sections":[{"fc":100,"q":1},{"fc":100,"q":1},{"fc":100,"q":1}]})",
      R"({"flip":true,"count":1,"sections":[[1,1],[1,1],[1,1],[1,1],[1,1]]})",
      R"({"flip":true,"sections":[[1,1],[1,1],[1,1],[1,1]]})",
      R"({"flip":true,"flip":true,"count":1,"sections":[[1,1],[1,1],[1,1],[1,1]]})",
      R"({"flip":true,"count":-1,"sections":[[1,1],[1,1],[1,1],[1,1]]})",
      R"({"flip":true,"count":1.0,"sections":[[1,1],[1,1],[1,1],[1,1]]})",
      R"({"flip":true,"count":18446744073709551616,"sections":[[1,1],[1,1],[1,1],[1,1]]})",
      R"({"flip":1,"count":1,"sections":[[1,1],[1,1],[1,1],[1,1]]})",
      R"({"flip":true,"count":1,"sections":[[1,1],[1,1],[1,1],{"fc":1}]})",
      R"({"flip":true,"count":1,"sections":[[1,1],[1,1],[1,1],{"fc":1,"q":1,"q":2}]})",
      R"({"flip":true,"count":1,"sections":[[1,1],[1,1],[1,1],[1]]})",
      R"({"flip":true,"count":1,"sections":[[1,1],[1,1],[1,1],[1,1,1]]})",
      R"({"flip":true,"count":1,"sections":[[1,1],[1,1],[1,1],["1",1]]})",
      R"({"flip":true,"count":1,"sections":[[1,1],[1,1],[1,1],[null,1]]})",
      R"({"flip":true,"count":1,"sections":[[1,1],[1,1],[1,1],[1e39,1]]})",
      R"([true,1])",
      R"([true,1,[[1,1],[1,1],[1,1],[1,1]],0])",
      R"({"flip":true,"count":1,"sections":[[1,1],[1,1],[1,1],[1,1]]} {})",
      R"({"flip":true,"count":1,"sections":[[1,1],[1,1],[1,1],[1,1]],})",
      R"(true)",
      R"()",
  };
  const std::string hold = default_with({{FOLLOW, HOLD}});
  for (const char* fit : broken_fits) {
    // Many of these texts set flip to true before the fault, so a fit applied piece by piece would
    // show in the saved text. Mode hold proves the parameters were still loaded.
    const auto [ok, saved] = load_then_save(doc(HOLD, fit_field(fit)));
    EXPECT_TRUE(ok) << fit;
    EXPECT_EQ(saved, hold) << fit;
  }
  // The size must be exactly two unsigned 32-bit integers: 4294967296 is one too many, and 800.0
  // is refused for its fraction. The array form that a fit may take is not accepted here.
  const char* const broken_editors[] = {
      R"({"size":[800]})",
      R"({"size":[800,500,1]})",
      R"({"size":[-1,5]})",
      R"({"size":[4294967296,5]})",
      R"({"size":[800.0,500]})",
      R"({"size":[1,2],"size":[1,2]})",
      R"({"width":800})",
      R"([[800,500]])",
      R"({"size":[800,500]}x)",
      R"({"size":"800x500"})",
      R"(nul)",
  };
  for (const char* editor : broken_editors) {
    const auto [ok, saved] = load_then_save(doc(HOLD, editor_field(editor)));
    EXPECT_TRUE(ok) << editor;
    EXPECT_EQ(saved, hold) << editor;
  }
  // A broken field does not undo an earlier good one of the same key.
  const auto [ok, saved] =
      load_then_save(doc("", editor_field(R"({"size":[1900,1200]})") + "," + editor_field(R"({"size":[]})")));
  EXPECT_TRUE(ok);
  // The later field has an empty size and is skipped, so the 1900 by 1200 set by the first stays.
  EXPECT_EQ(saved, default_with({{"[1040,650]", "[1900,1200]"}}));
}

// Documents that fail: the load reports failure and changes nothing, though each carries a change.
TEST(StateDocument, DocumentsThatFailChangeNothing) {
  std::string deep = "[";
  for (int i = 0; i < 126; ++i) deep = "[" + deep + "]";  // 127 arrays inside two objects: 129 levels
  // Closes the very first bracket, which the loop left open.
  deep += "]";
  // Both params and fields must be there, once each, as objects; version may be missing but must
  // not be a number. The rest break JSON itself: stray commas, malformed numbers, lone surrogates,
  // a raw tab, bad UTF-8 (a cut-off sequence, an encoded surrogate, an overlong form), a byte
  // order mark, or anything but whitespace after the end. The final NUL is added as a separate
  // string because a literal converted to std::string would stop at it.
  const std::string cases[] = {
      "",
      "   ",
      "null",
      "[]",
      R"("text")",
      "{}",
      R"({"params":{"mode":{"string":"hold"}}})",
      R"({"fields":{},"version":"0.4.0"})",
      R"({"params":[],"fields":{}})",
      R"({"params":{"mode":{"string":"hold"}},"fields":[]})",
      R"({"params":{"mode":{"string":"hold"}},"fields":null})",
      R"({"version":4,"params":{"mode":{"string":"hold"}},"fields":{}})",
      R"({"params":{"mode":{"string":"hold"}},"params":{},"fields":{}})",
      R"({"params":{"mode":{"string":"hold"}},"fields":{},"fields":{}})",
      R"({"params":{"mode":{"string":"hold"},},"fields":{}})",
      R"({"params":{"mode":{"string":"hold"}},"fields":{}}})",
      R"({"params":{"mode":{"string":"hold"}},"fields":{}} x)",
      R"({"params":{"mode":{"string":"hold"}},"fields":{}}{})",
      R"({'params':{"mode":{"string":"hold"}},"fields":{}})",
      R"({"params":{"mode":{"string":"hold"},"gate":{"f32":NaN}},"fields":{}})",
      R"({"params":{"mode":{"string":"hold"},"gate":{"f32":-050}},"fields":{}})",
      R"({"params":{"mode":{"string":"hold"},"gate":{"f32":-50.}},"fields":{}})",
      R"({"params":{"mode":{"string":"hold"},"gate":{"f32":+50}},"fields":{}})",
      R"({"params":{"mode":{"string":"hold"}},"fields":{"x":"\ud800"}})",
      R"({"params":{"mode":{"string":"hold"}},"fields":{"x":"\udc00\ud800"}})",
      R"({"params":{"mode":{"string":"hold"}},"fields":{"x":"\x"}})",
      "{\"params\":{\"mode\":{\"string\":\"hold\"}},\"fields\":{\"x\":\"tab\tinside\"}}",
      "{\"params\":{\"mode\":{\"string\":\"hold\"}},\"fields\":{\"x\":\"\xC3\x28\"}}",
      "{\"params\":{\"mode\":{\"string\":\"hold\"}},\"fields\":{\"x\":\"\xED\xA0\x80\"}}",
      "{\"params\":{\"mode\":{\"string\":\"hold\"}},\"fields\":{\"x\":\"\xC0\xAF\"}}",
      "\xEF\xBB\xBF{\"params\":{\"mode\":{\"string\":\"hold\"}},\"fields\":{}}",
      R"({"params":{"mode":{"string":"hold"}},"fields":{"x":)" + deep + "}}",
      R"({"params":{"mode":{"string":"hold"}},"fields":{"x":"unterminated}})",
      R"({"params":{"mode":{"string":"hold"}},"fields":{}})" + std::string(1, '\0'),
  };
  for (const std::string& c : cases) {
    Records r;
    // A size other than the default reveals a load that resets the records before it fails; with
    // default records that would go unnoticed.
    r.editor.set_size({700, 400});
    const std::string before = save(r);
    EXPECT_FALSE(load(r, c)) << c;
    // In many cases mode hold is read before the fault, so equality here shows that nothing is
    // applied until the whole document has been accepted.
    EXPECT_EQ(save(r), before) << c;
  }
  // One level less nesting, valid UTF-8 and escapes of every kind are fine.
  std::string shallow = "[";
  // This makes 126 arrays, which with the two objects around them is 128 levels. Since 129 are
  // refused above, the two cases fix the limit exactly.
  for (int i = 0; i < 125; ++i) shallow = "[" + shallow + "]";
  shallow += "]";
  const std::string hold = default_with({{FOLLOW, HOLD}});
  // The unknown fields are skipped but still have to be valid, so they exercise the parser without
  // affecting the result. The second holds raw characters of two, three and four bytes, and a
  // surrogate pair that encodes the same character as the four-byte one.
  for (const std::string& c :
       {doc(HOLD, R"("x":)" + shallow), doc(HOLD, "\"\xC3\xA9t\xE2\x82\xAC\xF0\x9F\x8E\xB8\":\"\\ud83c\\udfb8\""),
        doc(HOLD, R"("x":"\"\\\/\b\f\n\r\t\u00e9")")})
    EXPECT_EQ(load_then_save(c), std::make_pair(true, hold)) << c;
}

TEST(StateDocument, LoadSetsTheSlotAndEditorOnlyWhenGiven) {
  Records r;
  Fit held;
  held.count = 2;
  held.sections[0] = {77.0f, 1.5f};
  r.alignment.write(held);
  // Smaller than the minimum that loading enforces. It survives the first load below because
  // bounds are applied to a size read from a document, not to one already held.
  r.editor.set_size({640, 480});
  ASSERT_TRUE(load(r, doc(HOLD, "")));
  EXPECT_EQ(r.alignment.read(), held);
  EXPECT_EQ(r.editor.size(), (EditorSize{640, 480}));
  // The default document names both fields, so here the held fit and size are replaced by the
  // defaults. Leaving a field out and giving its default value are different things.
  ASSERT_TRUE(load(r, DEFAULT_DOCUMENT));
  EXPECT_EQ(r.alignment.read(), Fit{});
  EXPECT_EQ(r.editor.size(), EditorSize{});
}

// Any size a Tessel stores (the default, or one made with the resize corner) loads as written; a
// size no Tessel could have written (zero, or wider than any desktop) is brought side by side into
// the corner's minimum and 16384 before the host can be handed it.
TEST(StateDocument, LoadedEditorSizesAreBounded) {
  struct Case {
    EditorSize stored, loaded;
  };
  // Width and height are bounded independently: 800 by 4294967295 becomes 960 by 16384. The values
  // one step outside, 959 by 609 and 16385, check the edges, and 4294967295 is the largest number
  // the field can hold.
  const Case cases[] = {
      {{1040, 650}, {1040, 650}},         {{960, 610}, {960, 610}}, {{16384, 16384}, {16384, 16384}},
      {{3000, 1900}, {3000, 1900}},       {{0, 0}, {960, 610}},     {{4294967295u, 700}, {16384, 700}},
      {{800, 4294967295u}, {960, 16384}}, {{959, 609}, {960, 610}}, {{16385, 1}, {16384, 610}},
  };
  for (const Case& c : cases) {
    Records r;
    // Writing the size directly, without going through an EditorState, puts the unbounded numbers
    // into the document, so any correction seen afterwards was made by the load.
    const std::string inner = write_editor_document(c.stored);
    ASSERT_TRUE(load(r, doc("", editor_field(inner))));
    EXPECT_EQ(r.editor.size(), c.loaded) << inner;
  }
}
