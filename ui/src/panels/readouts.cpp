/*
 * Turns the last analysis report into text with a colour and stacks it as labels above two level
 * meters. The text functions draw nothing and depend only on their arguments; readouts and
 * time_offset_readout call them and do the drawing. readouts takes the mode from values and the
 * held levels from state, and the only thing it changes is the help text. time_offset_readout is
 * separate because the controls panel draws it in its own column.
 */
#include "readouts.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frequency_text.h"
#include "kit/caption.h"
#include "kit/fonts.h"
#include "kit/keyboard_focus.h"
#include "kit/label.h"
#include "kit/level_meter.h"
#include "kit/palette.h"
#include "kit/region.h"

namespace tessel {

namespace {

constexpr const char* EM_DASH = "\xE2\x80\x94";
constexpr const char* EN_DASH = "\xE2\x80\x93";

// fmt must hold exactly one conversion that takes a double; a result longer than 63 characters is
// cut.
std::string format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

}  // namespace

// Statuses such as Late or Unrelated still count as measured, so their figures are shown beside
// the status message.
bool report_measured(const AnalysisReport& r) {
  return r.status != AnalysisStatus::Listening && r.status != AnalysisStatus::SidechainSilent &&
         r.status != AnalysisStatus::UnderGate;
}

ColouredText recovered_text(const AnalysisReport& r) {
  if (!report_measured(r)) return {EM_DASH, kit::TRACK};
  return {format("%+.1f dB", static_cast<double>(r.recovered_db)), kit::TEXT};
}

// A cost of 1.5 over a band from 60 to 6000 reads "Cancellation cost 1.5 dB, 60 Hz–6.0 kHz".
std::string recovered_sub_line(const AnalysisReport& r) {
  if (!report_measured(r)) return "Average per band, between Low and High";
  return "Cancellation cost " + format("%.1f", static_cast<double>(r.cancellation_cost_db)) + " dB, " +
         editor_frequency_text(r.band_low_hz) + EN_DASH + editor_frequency_text(r.band_high_hz);
}

// The frequency is right-aligned to nine characters, so "60 Hz" gets four spaces in front and the
// Q values line up in the monospace label.
std::string section_line(const Section& s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%9s  Q %.2f", editor_frequency_text(s.fc).c_str(), static_cast<double>(s.q));
  return buf;
}

// The routing hint needs both conditions: once the sidechain has been seen, or while its held
// level is -90 or more, the report's status decides instead.
ColouredText status_line(const AnalysisReport& r, std::int32_t mode, bool sidechain_seen, float held_side_db) {
  if (!sidechain_seen && held_side_db < -90.0f)
    return {"No sidechain signal. Route the other layer to Tessel's sidechain input.", kit::TRACK};
  switch (r.status) {
    case AnalysisStatus::Listening: return {"Listening\xE2\x80\xA6", kit::TEXT_MUTED};
    case AnalysisStatus::SidechainSilent: return {"The sidechain is silent.", kit::TEXT_MUTED};
    case AnalysisStatus::UnderGate: return {"One layer is under the gate.", kit::TEXT_MUTED};
    case AnalysisStatus::Unrelated:
      return {"Layers unrelated: free-running oscillators or different notes. Enable retrigger.", kit::BLUE};
    case AnalysisStatus::Late:
      return {"This layer is " + format("%.2f", static_cast<double>(r.offset_ms)) +
                  " ms late. Tessel cannot move it earlier: put Tessel on the other layer.",
              kit::ACCENT};
    case AnalysisStatus::OtherLayer:
      return {"Tessel on the other layer would win back " + format("%.1f", static_cast<double>(r.other_layer_db)) +
                  " dB more: put Tessel on the other layer.",
              kit::ACCENT};
    case AnalysisStatus::Measuring:
      // The mode matters only in the Measuring case; the other statuses read the same in each
      // mode. The numbers match the indices in MODE_LABELS.
      if (mode == 1) return {"Learning\xE2\x80\xA6 " + std::to_string(r.frames) + " frames", kit::ACCENT};
      if (mode == 2) return {"Holding the alignment.", kit::TEXT_SOFT};
      return {"Following.", kit::TEXT_SOFT};
  }
  // Reached only when the status matches none of the cases above.
  return {"Listening\xE2\x80\xA6", kit::TEXT_MUTED};
}

// Written as a negated comparison so that a NaN confidence also gives the dash, as does exactly
// 0.3.
ColouredText time_offset_text(float offset_ms, float confidence) {
  if (!(confidence > 0.3f)) return {EM_DASH, kit::TRACK};
  return {format("%+.2f ms", static_cast<double>(offset_ms)), kit::TEXT};
}

void readouts(const ControlValues& values, EditorUiState& state) {
  const AnalysisReport& r = state.last_report;
  kit::caption("RECOVERED");
  const ColouredText recovered = recovered_text(r);
  kit::label(recovered.text.c_str(), 44.0f, recovered.colour, kit::Family::Medium);
  kit::label(recovered_sub_line(r).c_str(), 12.0f, kit::TEXT_MUTED);
  kit::vspace(10.0f);

  kit::caption("ALIGNMENT");
  if (r.fit.flip)
    kit::label("Polarity flipped", 14.0f, kit::ACCENT);
  else
    kit::label("Polarity normal", 14.0f, kit::TEXT_SOFT);
  // Caps the reported count so that the loop below cannot index past MAX_SECTIONS.
  const std::size_t shown = std::min<std::uint64_t>(r.fit.count, MAX_SECTIONS);
  if (shown == 0) kit::label("No allpass sections", 13.0f, kit::TEXT_MUTED);
  // The section lines form one block, a line per section without item spacing between them.
  std::string lines;
  for (std::size_t k = 0; k < shown; ++k) {
    if (k > 0) lines += '\n';
    lines += section_line(r.fit.sections[k]);
  }
  if (shown > 0) kit::label(lines.c_str(), 13.0f, kit::TEXT_SOFT, kit::Family::Monospace);
  if (shown > 0) {
    // The two frequencies are fixed labels, not report values, and read "500 Hz–4.0 kHz".
    const std::string spread = "Delay spread " + format("%.2f", static_cast<double>(r.delay_spread_ms)) + " ms, " +
                               editor_frequency_text(500.0f) + EN_DASH + editor_frequency_text(4000.0f);
    kit::label(spread.c_str(), 12.0f, kit::TEXT_MUTED);
    // The line takes hover and keyboard focus like a control, for its help.
    const ImRect line(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    // ItemAdd makes this rectangle the last item, so it must come before the hover and focus
    // checks and after the label's own rectangle has been read. The id is what lets keyboard focus
    // land on it.
    ImGui::ItemAdd(line, ImGui::GetID("##delay-spread"));
    if (ImGui::IsItemHovered() || kit::item_has_keyboard_focus()) state.help_text = DELAY_SPREAD_HELP;
    if (r.delay_spread_ms > DELAY_SPREAD_WARNING_MS)
      kit::label("Clicks may soften: compare SUM, SUM DRY", 12.0f, kit::TRACK);
  }
  kit::vspace(10.0f);

  const ColouredText status = status_line(r, values.step(P_MODE), state.sidechain_seen, state.held_side_db);
  kit::label(status.text.c_str(), 13.0f, status.colour);
  kit::vspace(10.0f);

  // The value text must stay inside the column: the bar gives way when the column is narrow.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // What is left for the bar once the name, the value text and the two gaps between the three are
  // taken off. The sample string stands for the value's width, so the bar's length does not change
  // with the level.
  const float room = ImGui::GetContentRegionAvail().x - kit::METER_NAME_WIDTH - 2.0f * spacing -
                     kit::text_size(kit::Family::Proportional, 12.0f, "-00.0 dB").x;
  // A negative room, say -5.2 in a very narrow column, floors to -6 and is raised to 0; a wide
  // column stops at METER_BAR_WIDTH.
  const float bar = std::clamp(std::floor(room), 0.0f, METER_BAR_WIDTH);
  kit::level_meter("MAIN", state.held_main_db, kit::TEXT_SOFT, bar);
  kit::level_meter("SIDECHAIN", state.held_side_db, kit::ACCENT, bar);
  if (state.skipped_blocks != 0) {
    const std::string notice = std::to_string(state.skipped_blocks) + " blocks skipped (CPU busy)";
    kit::label(notice.c_str(), 11.0f, kit::TRACK);
  }
}

// Depends on the offset's own confidence and not on the status, so the dash can appear here while
// the recovered figure is shown. The long note wraps at the width limit the controls panel sets
// around this call.
void time_offset_readout(const AnalysisReport& r) {
  kit::caption("TIME OFFSET");
  const ColouredText offset = time_offset_text(r.offset_ms, r.offset_confidence);
  kit::label(offset.text.c_str(), 22.0f, offset.colour, kit::Family::Medium);
  kit::label("Positive: this layer is late. Tessel can only delay it, so a late layer needs Tessel on the other one.",
             11.0f, kit::TRACK);
}

}  // namespace tessel
