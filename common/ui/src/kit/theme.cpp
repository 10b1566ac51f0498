/*
 * Maps each widget state to its colours and strokes and installs the matching style on the current
 * ImGui context. install_look installs the fonts, builds a complete style in a local object and
 * assigns it last. apply_colours takes the frame and button fills from state_look, so what ImGui
 * fills itself and what the kit paints share one source of values.
 */
#include "theme.h"

#include "fonts.h"
#include "palette.h"

namespace tessel::kit {

StateLook state_look(WidgetState state) {
  switch (state) {
    // The values follow StateLook's field order: fill, border, border width, foreground,
    // foreground width, rounding, expansion. Hovered and Pressed alone grow, by 1 point.
    case WidgetState::NonInteractive: return {SURFACE, LINE, 1.0f, TEXT, 1.0f, 3.0f, 0.0f};
    case WidgetState::Idle: return {SURFACE_RAISED, LINE, 1.0f, TEXT, 1.0f, 3.0f, 0.0f};
    case WidgetState::Hovered: return {SURFACE_HOVER, BORDER_HOVER, 1.0f, STROKE_HOVERED, 1.5f, 3.0f, 1.0f};
    case WidgetState::Pressed: return {ACCENT_DEEP, ACCENT, 1.0f, STROKE_PRESSED, 2.0f, 3.0f, 1.0f};
    case WidgetState::Open: return {SURFACE_RAISED, LINE, 1.0f, rgba(0xD2D2D2FF), 1.0f, 3.0f, 0.0f};
  }
  // Reached only by a value outside the enumerators; the recursion ends at once in the Idle case.
  return state_look(WidgetState::Idle);
}

namespace {

ImVec4 v4(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

void apply_colours(ImGuiStyle& style) {
  ImVec4* c = style.Colors;
  // Every text without a colour of its own.
  c[ImGuiCol_Text] = v4(TEXT);
  c[ImGuiCol_WindowBg] = v4(SURFACE);
  // Transparent, so a child window shows what its parent painted.
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = v4(SURFACE);
  c[ImGuiCol_Border] = v4(LINE);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  // Idle, hovered and pressed fills of frames (the value box), buttons and selectable labels.
  c[ImGuiCol_FrameBg] = v4(state_look(WidgetState::Idle).fill);
  c[ImGuiCol_FrameBgHovered] = v4(state_look(WidgetState::Hovered).fill);
  c[ImGuiCol_FrameBgActive] = v4(state_look(WidgetState::Pressed).fill);
  // Buttons copy the frame entries, so these three lines must follow the FrameBg ones.
  c[ImGuiCol_Button] = c[ImGuiCol_FrameBg];
  c[ImGuiCol_ButtonHovered] = c[ImGuiCol_FrameBgHovered];
  c[ImGuiCol_ButtonActive] = c[ImGuiCol_FrameBgActive];
  c[ImGuiCol_Header] = v4(ACCENT_DIM);  // a selected item's background
  c[ImGuiCol_HeaderHovered] = c[ImGuiCol_FrameBgHovered];
  c[ImGuiCol_HeaderActive] = c[ImGuiCol_FrameBgActive];
  c[ImGuiCol_CheckMark] = v4(TEXT);
  c[ImGuiCol_SliderGrab] = v4(TEXT);
  c[ImGuiCol_SliderGrabActive] = v4(STROKE_PRESSED);
  c[ImGuiCol_Separator] = v4(LINE);
  c[ImGuiCol_SeparatorHovered] = v4(BORDER_HOVER);
  c[ImGuiCol_SeparatorActive] = v4(ACCENT);
  c[ImGuiCol_ResizeGrip] = v4(TEXT);
  c[ImGuiCol_ResizeGripHovered] = v4(STROKE_HOVERED);
  c[ImGuiCol_ResizeGripActive] = v4(STROKE_PRESSED);
  c[ImGuiCol_TextSelectedBg] = v4(ACCENT_DIM);
  c[ImGuiCol_NavHighlight] = v4(ACCENT);
  c[ImGuiCol_ScrollbarBg] = v4(SURFACE);
  c[ImGuiCol_TableRowBgAlt] = v4(SURFACE);  // faint background
  c[ImGuiCol_DragDropTarget] = v4(ACCENT);
}

}  // namespace

// pixels_per_point goes to the fonts alone; the sizes below are set without it.
void install_look(float pixels_per_point) {
  ImGuiIO& io = ImGui::GetIO();
  install_fonts(io, pixels_per_point);

  ImGuiStyle style;  // the toolkit's defaults, then its dark visuals
  ImGui::StyleColorsDark(&style);
  // Must come after StyleColorsDark, which would overwrite these entries; colours not set here
  // keep the dark values.
  apply_colours(style);
  style.ItemSpacing = ITEM_SPACING;
  style.FramePadding = BUTTON_MARGIN;
  style.SelectableTextAlign = ImVec2(0.5f, 0.5f);
  style.WindowPadding = ImVec2(8.0f, 8.0f);
  style.IndentSpacing = 18.0f;
  style.WindowRounding = 6.0f;
  style.PopupRounding = 6.0f;
  style.ChildRounding = 0.0f;
  // Equals the rounding in state_look, so the border the kit strokes follows the corners of
  // ImGui's own fill.
  style.FrameRounding = 3.0f;
  style.GrabRounding = 3.0f;
  style.WindowBorderSize = 1.0f;
  style.PopupBorderSize = 1.0f;
  // Frame borders are drawn by the kit in the colour of the widget's state.
  style.FrameBorderSize = 0.0f;
  style.ChildBorderSize = 0.0f;
  style.DisplaySafeAreaPadding = ImVec2(3.0f, 3.0f);
  ImGui::GetStyle() = style;
}

}  // namespace tessel::kit
