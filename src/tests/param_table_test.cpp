/*
 * Checks the parameter table: ids, the mappings between normalized, plain and host values, and the
 * display texts written and read back. Cases pick a row of PARAM_DEFS by its P_ index and compare
 * the free functions with fixed numbers or with their own inverse. The last tests turn to state
 * built around the table: modulation in PluginParams and the starting values of the shared
 * records.
 */
#include "core/param_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "params/plugin_params.h"
#include "shared/alignment_slot.h"
#include "shared/editor_state.h"

using namespace tessel;

TEST(ParamTable, ClapIdsFollowTheHashRule) {
  // One id per row, in PARAM_DEFS order. The loop below runs to PARAM_COUNT, so a new parameter
  // needs its entry here. Hosts refer to parameters by these ids, so a changed number cuts off
  // existing automation.
  const std::uint32_t expected[] = {3357091, 1807160385, 107348,     3202466,  947936814,
                                    3165387, 1044975047, 1141971201, 773352680};
  for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
    EXPECT_EQ(PARAM_DEFS[i].clap_id(), expected[i]) << PARAM_DEFS[i].id;
    EXPECT_EQ(param_index_of(expected[i]), i);
  }
  EXPECT_FALSE(param_index_of(0).has_value());
}

TEST(ParamTable, MappingsAtKnownPoints) {
  struct Case {
    std::size_t index;
    double normalized;
    double plain;
    double tolerance;
  };
  // Tolerance 0 demands the exact value. Stepped rows round: Sections at 0.5 is 1 + 0.5 * 3 = 2.5,
  // giving 3, while Bypass at exactly 0.5 stays off and switches on only above it.
  const Case cases[] = {
      {P_LOW, 0.5, 82.09, 0.01},   {P_HIGH, 0.5, 3750, 1e-9},    {P_RESPONSE, 0.5, 1.475, 1e-9},
      {P_LOW, 0.41138, 60, 0.002}, {P_HIGH, 0.67420, 6000, 0.1}, {P_RESPONSE, 0.50529, 1.5, 1e-4},
      {P_GATE, 0.5, -50, 0},       {P_OUTPUT, 0.5, 0, 0},        {P_OUTPUT, 0, -12, 0},
      {P_SECTIONS, 0, 1, 0},       {P_SECTIONS, 1, 4, 0},        {P_SECTIONS, 0.5, 3, 0},  // halves away from zero
      {P_BYPASS, 0.5, 0, 0},       {P_BYPASS, 0.51, 1, 0},       {P_MODE, 0.75, 2, 0},
  };
  for (const Case& c : cases) {
    const ParamDef& p = PARAM_DEFS[c.index];
    EXPECT_NEAR(from_normalized(p, c.normalized), c.plain, c.tolerance) << p.id << " " << c.normalized;
  }
  // Round trips of continuous values, and clamping before mapping.
  for (const ParamDef& p : PARAM_DEFS) {
    // Many normalized values share one step, so a stepped parameter can't return the one it
    // started from.
    if (p.stepped()) continue;
    for (double n : {0.0, 0.1, 0.37, 0.9, 1.0}) EXPECT_NEAR(to_normalized(p, from_normalized(p, n)), n, 1e-12) << p.id;
    // The added 1000 keeps the input above the range even for a negative maximum: -30 gives 700.
    EXPECT_EQ(to_normalized(p, p.max * 10 + 1000), 1.0);
    EXPECT_EQ(to_normalized(p, p.min - 1000), 0.0);
  }
}

TEST(ParamTable, HostRepresentation) {
  const ParamDef& sections = PARAM_DEFS[P_SECTIONS];
  // The host counts steps from 0, so Sections 1 to 4 is 0 to 3 there.
  EXPECT_EQ(sections.host_max(), 3.0);
  EXPECT_EQ(from_host(sections, 0), 1.0);
  EXPECT_EQ(from_host(sections, 3), 4.0);
  EXPECT_EQ(from_host(sections, 99), 4.0);
  EXPECT_EQ(to_host(sections, 4), 3.0);
  EXPECT_EQ(to_host(PARAM_DEFS[P_LISTEN], 2), 2.0);
  EXPECT_EQ(from_host(PARAM_DEFS[P_BYPASS], 1), 1.0);
  // Continuous parameters are normalized on the host side: -3 clamps to 0, the bottom of the
  // range, and isn't read as -3 dB.
  EXPECT_EQ(from_host(PARAM_DEFS[P_GATE], -3), -70.0);
}

TEST(ParamTable, Texts) {
  struct Case {
    std::size_t index;
    double plain;
    const char* text;
  };
  // Frequencies switch to kHz at 1000, dB values drop trailing zeros, and negative zero loses its
  // sign.
  const Case cases[] = {
      {P_RESPONSE, 1.5, "1.50 s"},  {P_LOW, 60, "60 Hz"},        {P_LOW, 400, "400 Hz"},   {P_HIGH, 1000, "1.00 kHz"},
      {P_HIGH, 12000, "12.00 kHz"}, {P_HIGH, 6000, "6.00 kHz"},  {P_SECTIONS, 4, "4"},     {P_GATE, -50, "-50 dB"},
      {P_GATE, -47.5, "-47.5 dB"},  {P_OUTPUT, 2.25, "2.25 dB"}, {P_OUTPUT, 0, "0 dB"},    {P_OUTPUT, -0.0, "0 dB"},
      {P_OUTPUT, 0.1, "0.1 dB"},    {P_MODE, 1, "Learn"},        {P_LISTEN, 2, "Sum dry"}, {P_BYPASS, 0, "Off"},
      {P_BYPASS, 1, "On"},
  };
  for (const Case& c : cases) EXPECT_EQ(param_text(PARAM_DEFS[c.index], c.plain), c.text);
}

// Hosts load other modules that may switch the process to a locale with a decimal comma; the
// texts stay the same and read back, whatever the locale.
TEST(ParamTable, TextsIgnoreTheProcessLocale) {
  std::vector<std::string> in_c;
  const auto texts = [] {
    std::vector<std::string> out;
    // 1/64 is exact in binary, so the loop really reaches 1.0 and gives 65 texts per parameter.
    for (const ParamDef& p : PARAM_DEFS)
      for (double n = 0.0; n <= 1.0; n += 1.0 / 64) out.push_back(param_text(p, from_normalized(p, n)));
    return out;
  };
  // Must run before the locale changes, as these are the reference texts.
  in_c = texts();
  tessel::testing::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "no locale with a decimal comma (scripts/setup.sh generates de_DE.UTF-8)";
  EXPECT_EQ(texts(), in_c);
  EXPECT_EQ(param_text(PARAM_DEFS[P_RESPONSE], 1.5), "1.50 s");
  EXPECT_EQ(param_text(PARAM_DEFS[P_HIGH], 6000), "6.00 kHz");
  EXPECT_EQ(param_text(PARAM_DEFS[P_OUTPUT], -2.25), "-2.25 dB");
  // Walks in_c in the order the lambda filled it, so both loops must keep the same steps.
  std::size_t i = 0;
  for (const ParamDef& p : PARAM_DEFS)
    for (double n = 0.0; n <= 1.0; n += 1.0 / 64, ++i) {
      const auto back = parse_param_text(p, in_c[i]);
      ASSERT_TRUE(back) << in_c[i];
      // Compares texts, not values, because a text may have rounded its value.
      EXPECT_EQ(param_text(p, *back), in_c[i]);
    }
}

TEST(ParamTable, ParsingAcceptsNumbersUnitsAndNames) {
  struct Case {
    std::size_t index;
    const char* text;
    std::optional<double> plain;
  };
  // Units are optional and ignore case, but must suit the parameter. Numbers beyond a continuous
  // range clamp (99999 gives 12000), whereas an unknown choice index such as Mode 3 is refused.
  const Case cases[] = {
      {P_LOW, "82", 82},
      {P_LOW, "82 Hz", 82},
      {P_LOW, " 82hz ", 82},
      {P_HIGH, "6 kHz", 6000},
      {P_HIGH, "3.75k", 3750},
      {P_HIGH, "99999", 12000},
      {P_GATE, "-40 dB", -40},
      {P_GATE, "-40dB", -40},
      {P_OUTPUT, "+3", 3},
      {P_RESPONSE, "2 s", 2},
      {P_RESPONSE, "500 ms", 0.5},
      {P_SECTIONS, "2", 2},
      {P_MODE, "Hold", 2},
      {P_MODE, "hold", 2},
      {P_MODE, "1", 1},
      {P_LISTEN, "sum-dry", 2},
      {P_LISTEN, "Sum dry", 2},
      {P_BYPASS, "On", 1},
      {P_BYPASS, "off", 0},
      {P_LOW, "", std::nullopt},
      {P_LOW, "abc", std::nullopt},
      {P_LOW, "60 dB", std::nullopt},
      {P_GATE, "nan", std::nullopt},
      {P_GATE, "inf", std::nullopt},
      {P_MODE, "3", std::nullopt},
      {P_BYPASS, "maybe", std::nullopt},
      {P_SECTIONS, "2 sections", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_param_text(PARAM_DEFS[c.index], c.text), c.plain) << c.text;
}

TEST(ParamTable, ShortestDecimalReadsBackAsTheSameFloat) {
  // 1e-7f is small enough that common formatting would use an exponent, which the texts must not
  // contain.
  for (float v : {-50.0f, -47.5f, 2.25f, 0.1f, -11.999f, 1e-7f, 3.3333333f}) {
    const std::string s = shortest_decimal(v);
    EXPECT_EQ(std::stof(s), v) << s;
    EXPECT_EQ(s.find('e'), std::string::npos) << s;
  }
}

TEST(PluginParams, ModulationMovesOnlyTheModulatedValue) {
  PluginParams params;
  params[P_OUTPUT].set_plain(0.0);
  // Modulation adds in normalized units: 0.5 + 0.25 = 0.75, which is 6 dB on the -12 to 12 range.
  params[P_OUTPUT].set_modulation(0.25);  // a quarter of the range up
  EXPECT_EQ(params[P_OUTPUT].plain(), 0.0);
  EXPECT_DOUBLE_EQ(params[P_OUTPUT].modulated_plain(), 6.0);
  // The settings carry the modulated value, not the plain one.
  EXPECT_FLOAT_EQ(params.settings().output, 6.0f);
  params[P_OUTPUT].set_modulation(10.0);  // clamped at the end of the range
  EXPECT_DOUBLE_EQ(params[P_OUTPUT].modulated_plain(), 12.0);
  params[P_OUTPUT].set_plain(1e9);
  EXPECT_EQ(params[P_OUTPUT].plain(), 12.0);
}

TEST(SharedRecords, FreshOnesHoldTheDefaultEditorSizeAndNoAlignment) {
  EXPECT_EQ(EditorState{}.size(), (EditorSize{1040, 650}));
  EXPECT_EQ(AlignmentSlot{}.read(), Fit{});
}
