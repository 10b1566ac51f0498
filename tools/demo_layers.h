// A made-up pair of bass layers that cancel: the material the demo runs on.
#pragma once

#include <string>
#include <vector>

#include "wav_file.h"

namespace tessel::tools {

// Stereo main layer and sidechain layer at `fs`, `seconds` long. The main layer is a 55 Hz
// sawtooth-like bass with a little noise; the sidechain is the same note through a different
// phase response (a 250 Hz allpass and a polarity flip), so their plain sum is thin.
struct DemoLayers {
  AudioFile main;
  AudioFile side;
};
DemoLayers make_demo_layers(double fs, double seconds);

// Small pairs that put the analysis in each situation its status line tells of, `seconds` long
// at `fs` (the guide's pictures are drawn from them):
//   no-sidechain      the demo's main layer and a sidechain that never carries signal
//   sidechain-silent  the sidechain plays very quietly for half a second, then stops
//   under-gate        the sidechain plays throughout at about -62 dBFS, under the default gate
//   unrelated         a 55 Hz note against a free-running 61.7 Hz note with noise of its own
//   late              the same bass on both, the main layer 1.5 ms behind the sidechain
//   other-layer       the bass through an ordinary 80 Hz low cut against a linear-phase one
//   demo              the demo pair (make_demo_layers)
struct NamedLayers {
  std::string name;
  DemoLayers layers;
};
std::vector<NamedLayers> make_status_layers(double fs, double seconds);

}  // namespace tessel::tools
