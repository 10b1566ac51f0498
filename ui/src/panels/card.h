// The editor's framed panel.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>

#include "kit/region.h"

namespace tessel {

inline constexpr float CARD_MARGIN = 14.0f;
inline constexpr float CARD_BORDER = 1.0f;
// White at 16/255 (16 in each channel premultiplied; ImGui blends straight alpha).
inline constexpr ImU32 CARD_HIGHLIGHT = IM_COL32(255, 255, 255, 16);

// The content's size: a fixed width, and a height the content may exceed.
struct CardContent {
  float width;
  float min_height;
};

// [main-thread] Draws `content(width)` at the cursor inside a 14-point margin and a 1-point LINE
// border, over a CARD_TOP to SURFACE gradient, with a highlight line along the top on top of
// everything; advances the cursor past the card and returns its outer rectangle. The content's
// available width ends at `width` (text wraps there) and its drawing is clipped inside the border.
template <class Content>
ImRect card(CardContent size, Content&& content);

// The parts of card() that are not templated.
class CardFrame {
 public:
  explicit CardFrame(CardContent size);
  ~CardFrame();
  CardFrame(const CardFrame&) = delete;
  CardFrame& operator=(const CardFrame&) = delete;
  float content_width() const { return size_.width; }
  ImRect outer() const { return outer_; }
  void finish();

 private:
  CardContent size_;
  ImDrawListSplitter splitter_;
  ImDrawList* draw_;
  ImVec2 origin_;
  float line_height_ = 0.0f;
  ImRect outer_;
  std::optional<kit::WidthLimit> limit_;
  bool finished_ = false;
};

template <class Content>
ImRect card(CardContent size, Content&& content) {
  CardFrame frame(size);
  content(frame.content_width());
  frame.finish();
  return frame.outer();
}

}  // namespace tessel
