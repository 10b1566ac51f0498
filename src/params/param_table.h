// The nine parameters: identities, ranges, mappings and texts. No CLAP types here, so the rules
// can be tested on their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace tessel {

enum class ParamKind : std::uint8_t { Float, Integer, Enumeration, Boolean };
enum class ParamMapping : std::uint8_t { Linear, Skewed, Stepped };
enum class ParamText : std::uint8_t { Seconds2, Frequency, Integer, ShortestDb, ModeName, ListenName, OnOff };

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

// Hosts store these numbers in projects: h = h * 31 + byte, wrapping, top bit cleared.
constexpr std::uint32_t clap_param_id(std::string_view id) {
  std::uint32_t h = 0;
  for (char c : id) h = h * 31u + static_cast<unsigned char>(c);
  return h & 0x7fffffffu;
}

struct ParamDef {
  const char* id;
  const char* name;
  ParamKind kind;
  ParamMapping mapping;
  double min;
  double max;
  double def;
  float skew;  // exponent of the skewed mapping
  ParamText text;
  std::uint32_t clap_id() const { return clap_param_id(id); }
  bool stepped() const { return mapping == ParamMapping::Stepped; }
  // Largest host value of a stepped parameter (values - 1); 1 for continuous ones.
  double host_max() const { return stepped() ? max - min : 1.0; }
};

// Ranges and defaults are the core's (settings.h); stepped kinds count from 0 or 1 in whole steps.
inline constexpr std::array<ParamDef, PARAM_COUNT> PARAM_DEFS{{
    {"mode", "Mode", ParamKind::Enumeration, ParamMapping::Stepped, 0, MODE_VARIANTS.size() - 1.0, 0, 1.0f,
     ParamText::ModeName},
    {"response", "Response", ParamKind::Float, ParamMapping::Skewed, RESPONSE_RANGE.min, RESPONSE_RANGE.max,
     RESPONSE_RANGE.def, 0.5f, ParamText::Seconds2},
    {"low", "Low", ParamKind::Float, ParamMapping::Skewed, LOW_RANGE.min, LOW_RANGE.max, LOW_RANGE.def, 0.35355338f,
     ParamText::Frequency},
    {"high", "High", ParamKind::Float, ParamMapping::Skewed, HIGH_RANGE.min, HIGH_RANGE.max, HIGH_RANGE.def, 0.5f,
     ParamText::Frequency},
    {"sections", "Sections", ParamKind::Integer, ParamMapping::Stepped, SECTIONS_RANGE.min, SECTIONS_RANGE.max,
     SECTIONS_RANGE.def, 1.0f, ParamText::Integer},
    {"gate", "Gate", ParamKind::Float, ParamMapping::Linear, GATE_RANGE.min, GATE_RANGE.max, GATE_RANGE.def, 1.0f,
     ParamText::ShortestDb},
    {"listen", "Listen", ParamKind::Enumeration, ParamMapping::Stepped, 0, LISTEN_VARIANTS.size() - 1.0, 0, 1.0f,
     ParamText::ListenName},
    {"output", "Output", ParamKind::Float, ParamMapping::Linear, OUTPUT_RANGE.min, OUTPUT_RANGE.max, OUTPUT_RANGE.def,
     1.0f, ParamText::ShortestDb},
    {"bypass", "Bypass", ParamKind::Boolean, ParamMapping::Stepped, 0, 1, 0, 1.0f, ParamText::OnOff},
}};

// [any-thread] Index of the parameter with this CLAP id, if any.
std::optional<std::size_t> param_index_of(std::uint32_t clap_id);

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
