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

Spectra SpectraOf(const Candidate& c) {
  std::vector<float> samples;
  CandidateRenderer renderer;
  EXPECT_TRUE(renderer.Render(c.p, c.envelopes, samples));
  DistanceMeter meter;
  return meter.Analyse(samples.data(), samples.size());
}

TEST(ReadMissingBand, ReadsTheBandACandidateLacksButNotAPartialItHasAtAnotherLevel) {
  const Candidate target = ToneModulationAndBand();
  const Spectra targetSpectra = SpectraOf(target);

  // The modulated partial a little too quiet and its index off: its partials stand above the
  // candidate's by far more power than the band does, but only a little in proportion.
  Candidate partials = target;
  partials.p.sliLev[kSectionOvertones] = 144;
  partials.p.sliOParam = 42;
  Candidate lacking = partials;
  lacking.p.chkOn[kSectionBand1] = 0;

  struct Case {
    const char* name;
    const Candidate* candidate;
    bool read;
  };
  const Case cases[] = {
      {"the band missing", &lacking, true},
      {"only the partials off", &partials, false},
      {"the target itself", &target, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<BandRead> read = ReadMissingBand(targetSpectra, SpectraOf(*c.candidate), 0.02);
    ASSERT_EQ(read.has_value(), c.read);
    if (!read) continue;
    EXPECT_NEAR(read->hz, 975.4, 20);
    EXPECT_LT(read->lowHz, read->hz);
    EXPECT_GT(read->highHz, read->hz);
    ASSERT_GE(read->envelope.size(), 2u);
    EXPECT_EQ(read->envelope.back().level, 0);
    EXPECT_NEAR(read->envelope.back().time, 9964, 300) << "where the band ends";
    for (const EnvelopePoint& point : read->envelope) {
      if (point.time < 9000) {
        EXPECT_GE(point.level, 75) << "the band holds its level until it falls";
      }
    }
  }
}

}  // namespace
}  // namespace boomforge
