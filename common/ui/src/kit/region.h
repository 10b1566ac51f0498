// Limits on the width a piece of content may use inside the editor's single window.
#pragma once

#include <imgui.h>

namespace tessel::kit {

// [main-thread] While it lives, the current window's content region and work rectangle end at
// `right` (so GetContentRegionAvail, full-width items and wrapped text stop there) and drawing is
// clipped to [clip_left, clip_right] horizontally, inside the clip already in force.
class WidthLimit {
 public:
  WidthLimit(float right, float clip_left, float clip_right);
  ~WidthLimit();
  WidthLimit(const WidthLimit&) = delete;
  WidthLimit& operator=(const WidthLimit&) = delete;

 private:
  float saved_work_right_;
  float saved_content_right_;
};

// [main-thread] A vertical space of h points between the previous item and the next one. ImGui has
// already moved the cursor down by the item spacing after the previous item; the explicit space
// replaces it. Where no item precedes in the current layout (the cursor was placed by hand) the
// space is added as it is.
void vspace(float h);

}  // namespace tessel::kit
