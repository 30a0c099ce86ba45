// SPDX-License-Identifier: MIT
#pragma once

#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge::bench {

// Every section on, master filter moving, distortion at 12 bit and 11 kHz, two seconds.
inline void SetUpEverySection(SoundParameters& p, EnvelopeTable& e) {
  p.chkOn = {1, 1, 1, 1, 1, 1};
  p.sliLev = {150, 90, 120, 80, 80};
  p.sliTDroop = 25;
  p.sliNSlope = -40;
  p.comOMethod = 1;
  p.comOW2 = 2;
  p.chkOTrack1 = 1;
  p.MasterFilter = 1;
  p.sliDist = 12;
  p.comDB = 2;
  p.comDF = 1;
  for (int i = 1; i <= 6; ++i) ParseEnvelope(e, i, "0,100 20000,60 60000,30 86000,0");
  ParseEnvelope(e, 7, "0,100 10000,20 40000,90 86000,40");
}

}  // namespace boomforge::bench
