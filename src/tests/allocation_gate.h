// Gates in the test program's operator new: a thread whose lane's gate is closed waits in its next
// allocation until the gate opens. Tests use them to hold a thread at a known point (its next
// allocation) for as long as they want, and to see that it got there. Threads start in the
// Unmarked lane, so a thread the code under test spawns (the analysis worker) is held by that
// lane's gate.
#pragma once

namespace tessel::testing {

enum class Lane { Unmarked, Free, Held };

// [any-thread] Puts the calling thread in a lane; Free is never held.
void enter_lane(Lane lane);
// [any-thread]
void close_gate(Lane lane);
void open_gate(Lane lane);
// [any-thread] Threads of the lane waiting at its gate now.
int held_at_gate(Lane lane);

}  // namespace tessel::testing
