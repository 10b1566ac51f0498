// A made-up pair of bass layers that cancel: the material the demo runs on.
#pragma once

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

}  // namespace tessel::tools
