// The nine parameters, each one row: identity, stored name, range, default, mapping, text and
// whether it moves in steps. The settings record, the host's table, the editor's values and its
// gestures are all made from these rows; no host or GUI types here, so the rules test on their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessel {

enum class ParamKind : std::uint8_t { Float, Integer, Enumeration, Boolean };
enum class ParamMapping : std::uint8_t { Linear, Skewed, Stepped };
enum class ParamText : std::uint8_t { Seconds2, Frequency, Integer, ShortestDb, VariantName, OnOff };

// The order hosts see, and the index of every per-parameter array.
enum ParamIndex : std::size_t {
  P_MODE,
  P_RESPONSE,
  P_LOW,
  P_HIGH,
  P_SECTIONS,
  P_GATE,
  P_LISTEN,
  P_OUTPUT,
  P_BYPASS,
  PARAM_COUNT
};

// One variant of an enumeration: the id saved in projects and the name hosts show.
struct EnumVariant {
  const char* id;
  const char* name;
};

// Indexed by the enumeration's value.
inline constexpr std::array<EnumVariant, 3> MODE_VARIANTS{{{"follow", "Follow"}, {"learn", "Learn"}, {"hold", "Hold"}}};
inline constexpr std::array<EnumVariant, 3> LISTEN_VARIANTS{
    {{"layer", "Layer"}, {"sum", "Sum"}, {"sum-dry", "Sum dry"}}};

// Hosts store these numbers in projects: h = h * 31 + byte, wrapping, top bit cleared.
constexpr std::uint32_t clap_param_id(std::string_view id) {
  std::uint32_t h = 0;
  for (char c : id) h = h * 31u + static_cast<unsigned char>(c);
  return h & 0x7fffffffu;
}

struct ParamDef {
  const char* id;    // stored in projects, and hashed into the host's id
  const char* name;  // what hosts and the editor call it
  ParamKind kind;
  ParamMapping mapping;
  double min;  // in the unit the user sees (seconds, Hz, dB, a count, an index)
  double max;
  double def;
  float skew;  // exponent of the skewed mapping
  ParamText text;
  std::span<const EnumVariant> variants{};  // enumerations only
  bool bypass = false;                      // the host may treat it as the plug-in's bypass switch
  constexpr std::uint32_t clap_id() const { return clap_param_id(id); }
  constexpr bool stepped() const { return mapping == ParamMapping::Stepped; }
  // Largest host value of a stepped parameter (values - 1); 1 for continuous ones.
  constexpr double host_max() const { return stepped() ? max - min : 1.0; }
};

// Stepped kinds count from 0 or 1 in whole steps.
inline constexpr std::array<ParamDef, PARAM_COUNT> PARAM_DEFS{{
    {"mode", "Mode", ParamKind::Enumeration, ParamMapping::Stepped, 0, MODE_VARIANTS.size() - 1.0, 0, 1.0f,
     ParamText::VariantName, MODE_VARIANTS},
    {"response", "Response", ParamKind::Float, ParamMapping::Skewed, 0.3, 5.0, 1.5, 0.5f, ParamText::Seconds2},
    {"low", "Low", ParamKind::Float, ParamMapping::Skewed, 30.0, 400.0, 60.0, 0.35355338f, ParamText::Frequency},
    {"high", "High", ParamKind::Float, ParamMapping::Skewed, 1000.0, 12000.0, 6000.0, 0.5f, ParamText::Frequency},
    {"sections", "Sections", ParamKind::Integer, ParamMapping::Stepped, 1, 4, 4, 1.0f, ParamText::Integer},
    {"gate", "Gate", ParamKind::Float, ParamMapping::Linear, -70.0, -30.0, -50.0, 1.0f, ParamText::ShortestDb},
    {"listen", "Listen", ParamKind::Enumeration, ParamMapping::Stepped, 0, LISTEN_VARIANTS.size() - 1.0, 0, 1.0f,
     ParamText::VariantName, LISTEN_VARIANTS},
    {"output", "Output", ParamKind::Float, ParamMapping::Linear, -12.0, 12.0, 0.0, 1.0f, ParamText::ShortestDb},
    {"bypass", "Bypass", ParamKind::Boolean, ParamMapping::Stepped, 0, 1, 0, 1.0f, ParamText::OnOff, {}, true},
}};

// One plain value per parameter, in table order.
using ParamValues = std::array<double, PARAM_COUNT>;

// [any-thread] Every parameter at its default.
constexpr ParamValues default_param_values() {
  ParamValues v{};
  for (std::size_t i = 0; i < PARAM_COUNT; ++i) v[i] = PARAM_DEFS[i].def;
  return v;
}

// [any-thread] Index of the parameter with this CLAP id, if any.
std::optional<std::size_t> param_index_of(std::uint32_t clap_id);
// [any-thread] Index of the parameter with this stored id ("mode", "sections"), if any.
std::optional<std::size_t> param_index_of_id(std::string_view id);

// [any-thread] Plain value clamped into the range (stepped kinds also rounded to a whole value).
double clamp_plain(const ParamDef& p, double plain);
// [any-thread] Plain to normalized (0..1) and back, clamping first.
double to_normalized(const ParamDef& p, double plain);
double from_normalized(const ParamDef& p, double normalized);
// [any-thread] What the host exchanges: normalized values for floats, step indices for the others.
double to_host(const ParamDef& p, double plain);
double from_host(const ParamDef& p, double host_value);

// [any-thread] The text shown for a plain value, unit included.
std::string param_text(const ParamDef& p, double plain);
// [any-thread] A number with or without its unit, or an enumeration / on-off name; the plain
// value, or nothing for text that does not read as a value.
std::optional<double> parse_param_text(const ParamDef& p, std::string_view text);

// [any-thread] The shortest decimal that reads back as the same 32-bit float, no exponent.
std::string shortest_decimal(float v);

// [any-thread] The stored id of an enumeration's variant ("follow", "sum-dry"), as saved in
// projects; empty for other kinds and for indexes past the last variant.
std::string_view enum_stored_id(const ParamDef& p, std::size_t index);

}  // namespace tessel
