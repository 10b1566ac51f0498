/*
 * Converts a parameter's value between the plain unit the user sees, the 0 to 1 normalized scale,
 * the number exchanged with the host, and text. The ParamDef row passed in picks the branch, and
 * clamp_plain brings plain values into range before they are normalized or shown. The host
 * conversions are built on the normalized ones, with step indices in place of fractions for
 * stepped rows. Nothing here keeps state, so calls can come in any order.
 */
#include "core/param_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <span>

namespace tessel {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The size test must come first, since std::equal reads as many characters of b as a has. The
// casts keep bytes above 127 from reaching std::tolower as negative values.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A leading decimal number; the rest of the text is left in `rest`.
std::optional<double> leading_number(std::string_view s, std::string_view& rest) {
  // std::from_chars does not accept a leading plus sign, so it is dropped here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // std::from_chars also reads "inf" and "nan", which the finite test turns away. On failure
  // `rest` is left untouched.
  if (r.ec != std::errc{} || !std::isfinite(v)) return std::nullopt;
  rest = trim(std::string_view(r.ptr, static_cast<std::size_t>(s.data() + s.size() - r.ptr)));
  return v;
}

// Names and ids are tried before numbers. With three variants "2" gives 2, while "3", "1.5" and "2
// x" give nothing; an empty variant list makes `last` -1, so no number passes.
std::optional<double> parse_enum(std::string_view s, std::span<const EnumVariant> variants) {
  for (std::size_t i = 0; i < variants.size(); ++i)
    if (iequals(s, variants[i].name) || iequals(s, variants[i].id)) return static_cast<double>(i);
  std::string_view rest;
  const auto v = leading_number(s, rest);
  const double last = static_cast<double>(variants.size()) - 1.0;
  if (v && rest.empty() && *v >= 0 && *v <= last && *v == std::floor(*v)) return v;
  return std::nullopt;
}

// [any-thread] `decimals` digits after a point, correctly rounded. std::to_chars ignores the process locale,
// which a host's other modules may have set to one with a decimal comma (printf follows it).
std::string fixed_decimal(double v, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

}  // namespace

std::optional<std::size_t> param_index_of(std::uint32_t clap_id) {
  for (std::size_t i = 0; i < PARAM_COUNT; ++i)
    if (PARAM_DEFS[i].clap_id() == clap_id) return i;
  return std::nullopt;
}

std::optional<std::size_t> param_index_of_id(std::string_view id) {
  for (std::size_t i = 0; i < PARAM_COUNT; ++i)
    if (id == PARAM_DEFS[i].id) return i;
  return std::nullopt;
}

double clamp_plain(const ParamDef& p, double plain) {
  // NaN has to be replaced before the clamp, because its comparisons are all false and std::clamp
  // would hand it back.
  if (std::isnan(plain)) plain = p.def;
  plain = std::clamp(plain, p.min, p.max);
  return p.stepped() ? std::round(plain) : plain;
}

double to_normalized(const ParamDef& p, double plain) {
  plain = clamp_plain(p, plain);
  const double lin = (plain - p.min) / (p.max - p.min);
  // A skew below 1 gives the low end more of the travel. With High (1000 to 12000, skew 0.5), 3750
  // is a quarter of the range and maps to 0.5; from_normalized squares 0.5 to get back to 3750.
  return p.mapping == ParamMapping::Skewed ? std::pow(lin, static_cast<double>(p.skew)) : lin;
}

double from_normalized(const ParamDef& p, double n) {
  if (std::isnan(n)) return p.def;
  n = std::clamp(n, 0.0, 1.0);
  switch (p.mapping) {
    case ParamMapping::Linear: return p.min + (p.max - p.min) * n;
    case ParamMapping::Skewed: return p.min + (p.max - p.min) * std::pow(n, 1.0 / static_cast<double>(p.skew));
    case ParamMapping::Stepped: break;
  }
  // Exactly 0.5 reads as off here, where the rounding below would give 1.
  if (p.kind == ParamKind::Boolean) return n > 0.5 ? 1.0 : 0.0;
  return p.min + std::round(n * (p.max - p.min));
}

double to_host(const ParamDef& p, double plain) {
  return p.stepped() ? clamp_plain(p, plain) - p.min : to_normalized(p, plain);
}

double from_host(const ParamDef& p, double host_value) {
  if (std::isnan(host_value)) return p.def;
  // Dividing by host_max turns a step index into a fraction that from_normalized rounds back to a
  // whole step. For Sections (1 to 4) host value 2 becomes 2/3, then 1 + round(2) = 3, and
  // to_host(3) returns 2.
  return from_normalized(p, std::clamp(host_value, 0.0, p.host_max()) / p.host_max());
}

std::string shortest_decimal(float v) {
  if (v == 0.0f) v = 0.0f;  // never "-0"
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string_view enum_stored_id(const ParamDef& p, std::size_t index) {
  return index < p.variants.size() ? p.variants[index].id : std::string_view{};
}

std::string param_text(const ParamDef& p, double plain) {
  plain = clamp_plain(p, plain);
  switch (p.text) {
    case ParamText::Seconds2: return fixed_decimal(plain, 2) + " s";
    case ParamText::Frequency:
      if (plain < 1000.0) return fixed_decimal(plain, 0) + " Hz";
      return fixed_decimal(plain / 1000.0, 2) + " kHz";
    case ParamText::Integer: return std::to_string(static_cast<int>(plain));
    case ParamText::ShortestDb: return shortest_decimal(static_cast<float>(plain)) + " dB";
    // The clamp above keeps this index inside the variants, as long as the row's max minus min is
    // the variant count less one.
    case ParamText::VariantName: return p.variants[static_cast<std::size_t>(plain - p.min)].name;
    case ParamText::OnOff: return plain > 0.5 ? "On" : "Off";
  }
  return {};
}

std::optional<double> parse_param_text(const ParamDef& p, std::string_view text) {
  const std::string_view s = trim(text);
  if (s.empty()) return std::nullopt;
  switch (p.text) {
    case ParamText::VariantName: return parse_enum(s, p.variants);
    case ParamText::OnOff:
      if (iequals(s, "on") || s == "1") return 1.0;
      if (iequals(s, "off") || s == "0") return 0.0;
      return std::nullopt;
    default: break;
  }
  std::string_view unit;
  auto v = leading_number(s, unit);
  if (!v) return std::nullopt;
  switch (p.text) {
    case ParamText::Seconds2:
      if (!unit.empty() && !iequals(unit, "s")) {
        if (!iequals(unit, "ms")) return std::nullopt;
        *v /= 1000.0;
      }
      break;
    case ParamText::Frequency:
      if (iequals(unit, "k") || iequals(unit, "khz"))
        *v *= 1000.0;
      else if (!unit.empty() && !iequals(unit, "hz"))
        return std::nullopt;
      break;
    case ParamText::ShortestDb:
      if (!unit.empty() && !iequals(unit, "db")) return std::nullopt;
      break;
    case ParamText::Integer:
      if (!unit.empty()) return std::nullopt;
      break;
    default: return std::nullopt;
  }
  // Numbers outside the range are pulled in, not refused: "250 ms" for Response becomes 0.25 and
  // then 0.3, and "2.6" for Sections rounds to 3.
  return clamp_plain(p, *v);
}

}  // namespace tessel
