// SPDX-License-Identifier: MIT
#include "fit/pitch_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/candidate_render.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {
namespace {

// The phase difference a - b in degrees, in (-180, 180].
double PhaseMiss(double a, double b) { return std::remainder(a - b, 360.0); }

TEST(TrackCycles, ReadsALowTonesSweepAndStartPhaseFromItsCycles) {
  // f1 is never below f2, so 1.5 * f1 further down lies above the whole sweep, as 95.55 Hz does
  // for 63.7 Hz. The third case does not sweep at all.
  const struct {
    double f1, f2;
    int droop;
    double phase;
  } cases[] = {
      {63.7, 46.4, 69, 90}, {120, 52, 30, 0}, {80, 80, 0, 250}, {200, 60, 45, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.f1) + " -> " + std::to_string(c.f2) + ", phase " + std::to_string(c.phase));
    SoundParameters p;
    EnvelopeTable envelopes;
    SetStartupEnvelopes(envelopes);
    p.chkOn = {1, 0, 0, 0, 0, 0};
    p.txtTF1 = std::to_string(c.f1);
    p.txtTF2 = std::to_string(c.f2);
    p.sliTDroop = c.droop;
    p.txtTPhase = std::to_string(c.phase);
    ParseEnvelope(envelopes, kEnvTone, "0,100 1100,40 6600,20 12000,0");
    CandidateRenderer renderer;
    std::vector<float> x;
    ASSERT_TRUE(renderer.Render(p, envelopes, x));

    const std::vector<PitchPoint> cycles = TrackCycles(x, 1.5 * c.f1);
    ASSERT_FALSE(cycles.empty());
    // 12000 is the sample at which the tone's envelope ends; it has to change together with the
    // last point given to ParseEnvelope.
    const ToneSweep sweep = FitSweep(cycles, 12000);
    // Where the tone has settled, within a fraction of a hertz; the bins of a 2048-point frame are 21.5 Hz.
    EXPECT_NEAR(SweepFrequency(sweep, 12000, 8000), SweepFrequency({c.f1, c.f2, c.droop}, 12000, 8000), 0.3);
    // The phase is read with the fitted sweep, so an error in the sweep shows here too. PhaseMiss
    // wraps the difference: 358 read for 0 is a miss of 2 degrees.
    EXPECT_NEAR(PhaseMiss(StartPhase(x, cycles, sweep, 12000), c.phase), 0.0, 10.0);
  }
}

TEST(TrackCycles, FindsNoToneInNoise) {
  std::vector<float> noise(20000);
  uint32_t state = 1;
  for (float& v : noise) {
    // Unsigned overflow wraps modulo 2^32, so the sequence is the same on every platform.
    state = state * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly; dividing by 2^24 and subtracting 0.5
    // gives values from -0.5 up to, but not including, 0.5.
    v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
  }
  EXPECT_TRUE(TrackCycles(noise, 3000).empty());
}

}  // namespace
}  // namespace boomforge
