#include "card.h"

#include <imgui_internal.h>

#include <algorithm>

#include "kit/paint.h"
#include "kit/palette.h"

namespace tessel {

namespace {
constexpr float INSET = CARD_BORDER + CARD_MARGIN;
}

CardFrame::CardFrame(CardContent size) : size_(size), draw_(ImGui::GetWindowDrawList()) {
  origin_ = ImGui::GetCursorScreenPos();
  // The line the card sits on (after SameLine, the cards before it on the same row).
  line_height_ = ImGui::GetCurrentWindow()->DC.CurrLineSize.y;
  // Channel 0 takes the gradient and the border once the card's size is known.
  splitter_.Split(draw_, 2);
  splitter_.SetCurrentChannel(draw_, 1);
  ImGui::SetCursorScreenPos(ImVec2(origin_.x + INSET, origin_.y + INSET));
  ImGui::BeginGroup();
  const float content_left = origin_.x + INSET;
  limit_.emplace(content_left + size_.width, origin_.x + CARD_BORDER, content_left + size_.width + CARD_MARGIN);
}

void CardFrame::finish() {
  if (finished_) return;
  finished_ = true;
  limit_.reset();
  ImGui::EndGroup();
  const ImVec2 used = ImGui::GetItemRectSize();
  const float h = std::max(used.y, size_.min_height);
  outer_ = ImRect(origin_, ImVec2(origin_.x + size_.width + 2 * INSET, origin_.y + h + 2 * INSET));
  splitter_.SetCurrentChannel(draw_, 0);
  kit::vertical_gradient(*draw_, outer_.Min, outer_.Max, kit::CARD_TOP, kit::SURFACE);
  kit::stroke_inside(*draw_, outer_.Min, outer_.Max, kit::LINE, CARD_BORDER);
  splitter_.Merge(draw_);
  // The row just below the border, from min x + 1 to max x − 1.
  draw_->AddRectFilled(ImVec2(outer_.Min.x + 1.0f, outer_.Min.y + 1.0f),
                       ImVec2(outer_.Max.x - 1.0f, outer_.Min.y + 2.0f), CARD_HIGHLIGHT);
  ImGui::SetCursorScreenPos(origin_);
  // The card's content ended the line; a card on a row is as tall as the row's tallest card.
  ImGui::GetCurrentWindow()->DC.CurrLineSize.y = line_height_;
  ImGui::Dummy(outer_.GetSize());
}

CardFrame::~CardFrame() { finish(); }

}  // namespace tessel
