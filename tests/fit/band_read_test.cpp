// SPDX-License-Identifier: MIT
#include "fit/band_read.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "fit/candidate_render.h"
#include "fit/distance.h"
#include "fit/evaluator.h"
#include "fit/fit.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {
namespace {

// A long tone under a frequency-modulated partial, with a short band between them that holds about
// a tenth of the sound's energy.
Candidate ToneModulationAndBand() {
  Candidate c;
  SetStartupEnvelopes(c.envelopes);
  c.p.chkOn = {1, 0, 1, 1, 0, 0};
  c.p.sliLev[kSectionTone] = 126;
  c.p.txtTF1 = "170.2";
  c.p.txtTF2 = "165.0";
  c.p.sliTDroop = 1;
  ParseEnvelope(c.envelopes, kEnvTone, "0,100 21272,94 35529,80 49625,46 76303,0");
  c.p.sliLev[kSectionOvertones] = 153;
  c.p.txtOF1 = "1853.9";
  c.p.comOW1 = 0;
  c.p.txtOF2 = "343.7";
  c.p.comOW2 = 1;
  c.p.comOMethod = 1;
  c.p.sliOParam = 64;
  ParseEnvelope(c.envelopes, kEnvOvertoneA, "0,100 47142,61 77309,0");
  ParseEnvelope(c.envelopes, kEnvOvertoneB, "0,100 527,27 561,17 58337,11 79975,0");
  c.p.sliLev[kSectionBand1] = 142;
  c.p.txtNF = "975.4";
  c.p.sliNdF = 29;
  ParseEnvelope(c.envelopes, kEnvBand1, "0,100 9271,96 9964,0");
  return c;
}

Spectra SpectraOf(const Candidate& c, double floor) {
  std::vector<float> samples;
  CandidateRenderer renderer;
  EXPECT_TRUE(renderer.Render(c.p, c.envelopes, samples));
  DistanceMeter meter;
  return meter.Analyse(samples.data(), samples.size(), floor);
}

// A falling tone and a wide band far above it, both under a low-pass filter that leaves the band
// far less than a hundredth of the power: D counts its bins, the power barely does.
Candidate ToneAndBandUnderTheFilter() {
  Candidate c;
  SetStartupEnvelopes(c.envelopes);
  c.p.chkOn = {1, 0, 0, 1, 0, 0};
  c.p.MasterFilter = 1;
  ParseEnvelope(c.envelopes, kEnvFilter, "0,36 15000,27");
  c.p.sliLev[kSectionTone] = 133;
  c.p.txtTF1 = "195.3";
  c.p.txtTF2 = "85.9";
  c.p.sliTDroop = 67;
  ParseEnvelope(c.envelopes, kEnvTone, "0,100 2824,82 9535,52 14824,27 17207,0");
  c.p.sliLev[kSectionBand1] = 41;
  c.p.txtNF = "7287.1";
  c.p.sliNdF = 80;
  ParseEnvelope(c.envelopes, kEnvBand1, "0,100 9499,16 12413,0");
  return c;
}

// The same with a low noise beside the tone.
Candidate ToneNoiseAndBandUnderTheFilter() {
  Candidate c = ToneAndBandUnderTheFilter();
  c.p.chkOn[kSectionNoise] = 1;
  c.p.sliLev[kSectionNoise] = 38;
  c.p.sliNSlope = -94;
  ParseEnvelope(c.envelopes, kEnvNoise, "0,100 8098,87 8405,27 8701,0");
  return c;
}

// Where a fit's screen left it, without the band: a fast fall from far above for the tone, the noise
// a little quiet and its slope off, and the filter too open. The target stands highest above it at
// the tone and the noise, by a large share of the power, and the band lies under the filter's slope.
Candidate LookAlikeUnderAnOpenFilter() {
  Candidate c;
  SetStartupEnvelopes(c.envelopes);
  c.p.chkOn = {1, 1, 0, 0, 0, 0};
  c.p.MasterFilter = 1;
  ParseEnvelope(c.envelopes, kEnvFilter, "0,68 8014,53 16028,38");
  c.p.sliLev[kSectionTone] = 130;
  c.p.txtTF1 = "10522.94";
  c.p.txtTF2 = "85.86";
  c.p.sliTDroop = 87;
  c.p.txtTPhase = "0.0";
  ParseEnvelope(c.envelopes, kEnvTone, "0,100 8121,63 13148,38 15597,20 16500,9 16886,3 17144,0");
  c.p.sliLev[kSectionNoise] = 30;
  c.p.sliNSlope = -90;
  ParseEnvelope(c.envelopes, kEnvNoise, "0,84 1120,100 1680,68 4759,48 8819,27 9239,13 9659,9 11898,0");
  return c;
}

constexpr double kFineReadFloor = 1e-3;

Candidate WithoutBand(Candidate c) {
  c.p.chkOn[kSectionBand1] = 0;
  return c;
}

TEST(ReadMissingBand, ReadsTheBandACandidateLacksLoudOrQuietButNotAPartialItHasAtAnotherLevel) {
  const Candidate modulated = ToneModulationAndBand();
  // The modulated partial a little too quiet and its index off: its partials stand above the
  // candidate's by far more power than the band does, but only a little in proportion.
  Candidate partials = modulated;
  partials.p.sliLev[kSectionOvertones] = 144;
  partials.p.sliOParam = 42;
  const Candidate filtered = ToneAndBandUnderTheFilter();
  // The tone a little off, as a search leaves it.
  Candidate toneOff = filtered;
  toneOff.p.sliLev[kSectionTone] = 128;

  // Where a band is read: its centre lies within [hzFrom, hzTo], its span reaches below spanBelow
  // and above spanAbove, it ends near end, and (where holdsUntil > 0) holds its level until then.
  struct Band {
    double hzFrom, hzTo, spanBelow, spanAbove, end, endTolerance, holdsUntil;
  };
  struct Case {
    const char* name;
    const Candidate* target;
    Candidate candidate;
    std::optional<Band> band;
    double floor = kDistanceFloor;  // the fit's screen reads with its fine floor
  };
  const Band modulatedBand{955.4, 995.4, 975.4, 975.4, 9964, 300, 9000};
  // Under the filter the band's power lies mostly in its spread below its centre.
  const Band filteredBand{0, 7287.1, 3000, 7287.1, 12413, 1000, 0};
  const Candidate noisy = ToneNoiseAndBandUnderTheFilter();
  // Its quiet last part, falling from 16 at 9499, is hard to tell from the candidate's noise.
  const Band besideTheNoise{6000, 7287.1, 7287.1, 7287.1, 12413, 2000, 0};
  const Case cases[] = {
      {"the band missing", &modulated, WithoutBand(partials), modulatedBand},
      {"only the partials off", &modulated, partials, std::nullopt},
      {"the target itself", &modulated, modulated, std::nullopt},
      {"the quiet band under the filter missing", &filtered, WithoutBand(filtered), filteredBand},
      {"only the tone off under the filter", &filtered, toneOff, std::nullopt},
      {"the filtered target itself", &filtered, filtered, std::nullopt},
      {"the band missing beside a look-alike tone and noise", &noisy, LookAlikeUnderAnOpenFilter(), besideTheNoise,
       kFineReadFloor},
      {"the noisy target itself", &noisy, noisy, std::nullopt, kFineReadFloor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<BandRead> read =
        ReadMissingBand(SpectraOf(*c.target, c.floor), SpectraOf(c.candidate, c.floor), 0.02);
    ASSERT_EQ(read.has_value(), c.band.has_value());
    if (!read) continue;
    EXPECT_GE(read->hz, c.band->hzFrom);
    EXPECT_LE(read->hz, c.band->hzTo);
    EXPECT_LT(read->lowHz, c.band->spanBelow);
    EXPECT_GT(read->highHz, c.band->spanAbove);
    ASSERT_GE(read->envelope.size(), 2u);
    EXPECT_EQ(read->envelope.back().level, 0);
    EXPECT_NEAR(read->envelope.back().time, c.band->end, c.band->endTolerance) << "where the band ends";
    for (const EnvelopePoint& point : read->envelope) {
      if (point.time < c.band->holdsUntil) {
        EXPECT_GE(point.level, 75) << "the band holds its level until it falls";
      }
    }
  }
}

}  // namespace
}  // namespace boomforge
