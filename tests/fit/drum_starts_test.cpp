// SPDX-License-Identifier: MIT
#include "fit/drum_starts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fit/candidate_render.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {
namespace {

// A 60 Hz tone and, where bandHz is not 0, a noise band there that ends long before the tone.
std::vector<float> ToneAndBand(double bandHz) {
  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  p.chkOn = {1, 0, 0, bandHz > 0 ? 1 : 0, 0, 0};
  p.txtTF1 = p.txtTF2 = "60";
  p.sliLev[0] = 150;
  p.sliLev[3] = 60;
  p.txtNF = std::to_string(bandHz);
  p.sliNdF = 40;
  ParseEnvelope(envelopes, kEnvTone, "0,100 4000,60 16000,0");
  ParseEnvelope(envelopes, kEnvBand1, "0,100 1500,30 3000,0");
  CandidateRenderer renderer;
  std::vector<float> x;
  EXPECT_TRUE(renderer.Render(p, envelopes, x));
  return x;
}

TEST(FindUpperBand, FindsTheNoiseHighAboveATone) {
  for (const double hz : {2500.0, 5000.0, 9000.0}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    const std::vector<float> x = ToneAndBand(hz);
    DistanceMeter meter;
    const std::optional<UpperBand> band = FindUpperBand(meter.Analyse(x.data(), x.size()), 60);
    ASSERT_TRUE(band.has_value());
    EXPECT_GT(band->hz, hz / 1.3);
    EXPECT_LT(band->hz, hz * 1.3);
    // Its amplitude follows the band's envelope, not the tone's: loud at first, then gone.
    ASSERT_GT(band->amplitude.size(), 16000 / band->hop);
    const double top = *std::max_element(band->amplitude.begin(), band->amplitude.end());
    EXPECT_GT(band->amplitude[1000 / band->hop], 0.3 * top);
    EXPECT_LT(band->amplitude[6000 / band->hop], 0.01 * top);
  }
}

TEST(FindUpperBand, FindsNoneAboveAPureTone) {
  const std::vector<float> x = ToneAndBand(0);
  DistanceMeter meter;
  EXPECT_FALSE(FindUpperBand(meter.Analyse(x.data(), x.size()), 60).has_value());
}

}  // namespace
}  // namespace boomforge
