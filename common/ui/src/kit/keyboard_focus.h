// Keyboard focus in the kit: which item holds it, Tab stops, and Tab moving on from the focused
// item.
#pragma once

namespace tessel::kit {

// [main-thread] Whether the item just drawn holds keyboard focus: the navigation cursor is on it
// and the keyboard put or moved it there. A mouse click focuses an item too, but the pointer
// then owns the help, so that focus does not count.
bool item_has_keyboard_focus();

// [main-thread] While it lives, every item with an identity is a Tab stop. Tab lands on it
// without activating it (a value box starts text entry, as ImGui does for its fields).
class TabStops {
 public:
  TabStops();
  ~TabStops();
  TabStops(const TabStops&) = delete;
  TabStops& operator=(const TabStops&) = delete;
};

// [main-thread] Called in each frame before the first Tab stop. ImGui 1.86 sends Tab to the first
// stop whenever no item is active; here Tab (and Shift+Tab) moves on from the item that holds
// focus, and the focus it lands on shows as keyboard focus.
void tab_from_focused_item();

}  // namespace tessel::kit
