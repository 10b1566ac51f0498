// A text that can be selected: the kit's selectable label and push button.
#pragma once

#include "widget_types.h"

namespace tessel::kit {

// [main-thread] `text` at `size` points in TEXT inside a 12 × 6 margin: ACCENT_DIM behind it when
// selected, the hovered and pressed looks of the theme otherwise, an ACCENT outline while it holds
// keyboard focus; `hover`, if given, in a tooltip after the hover delay. Clicked by the primary
// button or by keyboard activation. Its identity is the text in the current ID scope.
Interaction selectable_label(const char* text, bool selected, float size = 12.0f, const char* hover = nullptr);

// [main-thread] The same in the look of a push button: the idle fill and border when at rest.
Interaction push_button(const char* text, float size);

// [main-thread] Width and height of a selectable label or push button showing `text` at `size`.
ImVec2 selectable_size(const char* text, float size);

}  // namespace tessel::kit
