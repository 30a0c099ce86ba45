// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"

namespace boomforge {

// Sound i of a kit of varied sounds: sections, slopes, waves, band widths,
// filters, distortion and lengths (about 0.1 to 0.6 s) change from one to the next.
inline void WriteVariedSound(const std::filesystem::path& file, int i) {
  SoundParameters p;
  EnvelopeTable e;
  SetStartupEnvelopes(e);
  p.chkOn = {1, i % 2, i % 3 == 0, i % 4 == 1, i % 5 == 2, i % 6 == 3};
  p.sliTDroop = (i * 7) % 60;
  p.sliNSlope = (i * 13) % 200 - 100;
  p.txtNF = std::to_string(150 + 700 * (i % 7));
  p.sliNdF = (i * 11) % 100;
  p.txtNF2 = std::to_string(3000 + 900 * (i % 5));
  p.sliNdF2 = (i * 29) % 100;
  p.comOMethod = i % 3;
  p.comOW1 = i % 5;
  p.comOW2 = (i + 2) % 5;
  p.MasterFilter = i % 4 == 0;
  p.chkOFilter = i % 4 == 2;
  p.chkHPF = i % 8 == 0;
  p.comDB = i % 8;
  p.comDF = (i / 2) % 8;
  p.MasterLength = std::to_string(60 + 10 * (i % 10));
  const std::string end = std::to_string(4000 + 1500 * (i % 12));
  for (int k = 1; k <= 6; ++k) ParseEnvelope(e, k, "0,100 2000,40 " + end + ",0");
  ParseEnvelope(e, 7, "0,100 3000,30 " + end + ",80");
  SaveSoundFile(file.string(), p, e);
}

}  // namespace boomforge
