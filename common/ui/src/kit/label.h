// Plain text in the kit's faces, and rows whose items are centred on one line.
#pragma once

#include <imgui.h>

#include "fonts.h"

namespace tessel::kit {

// [main-thread] `text` at `size` points in `colour`, wrapped at the available width.
void label(const char* text, float size, ImU32 colour, Family family = Family::Proportional);

// [main-thread] A row `height` points tall at the cursor whose items are centred vertically on
// it. Before each item call next() with the item's height and the gap before it (the item
// spacing when negative; the first item has none); the cursor then goes under the row.
class CentredRow {
 public:
  explicit CentredRow(float height);
  ~CentredRow();
  CentredRow(const CentredRow&) = delete;
  CentredRow& operator=(const CentredRow&) = delete;
  void next(float item_height, float gap = -1.0f);
  // Moves the cursor to x (screen) for the next item, keeping it on the row.
  void next_at(float x, float item_height);
  float top() const { return top_; }

 private:
  float top_;
  float height_;
  bool first_ = true;
};

}  // namespace tessel::kit
