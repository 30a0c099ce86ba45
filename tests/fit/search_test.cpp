// SPDX-License-Identifier: MIT
#include "fit/search.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fit/candidate_render.h"
#include "fit/distance.h"
#include "fit/evaluator.h"
#include "fit/fit.h"
#include "fit/pitch_track.h"
#include "fit/sound_encoding.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {
namespace {

// A low tone that reaches its end frequency within a few cycles, and a band above it.
Candidate LowToneAndBand() {
  Candidate c;
  SetStartupEnvelopes(c.envelopes);
  c.p.chkOn = {1, 0, 0, 1, 0, 0};
  c.p.sliLev[kSectionTone] = 154;
  c.p.txtTF1 = "41.10";
  c.p.txtTF2 = "27.80";
  c.p.sliTDroop = 98;
  c.p.txtTPhase = "0.0";
  ParseEnvelope(c.envelopes, kEnvTone, "0,100 812,87 4426,64 6958,0");
  c.p.sliLev[kSectionBand1] = 121;
  c.p.txtNF = "3873.00";
  c.p.sliNdF = 32;
  ParseEnvelope(c.envelopes, kEnvBand1, "0,100 860,72 1729,64 6888,18 10591,0");
  return c;
}

// A long low tone with a short band of the given centre, width and envelope.
Candidate LongToneAndBand(const char* hz, int width, const char* bandEnvelope) {
  Candidate c;
  SetStartupEnvelopes(c.envelopes);
  c.p.chkOn = {1, 0, 0, 1, 0, 0};
  c.p.sliLev[kSectionTone] = 150;
  c.p.txtTF1 = "90.00";
  c.p.txtTF2 = "60.00";
  ParseEnvelope(c.envelopes, kEnvTone, "0,100 4000,70 30000,30 66000,0");
  c.p.sliLev[kSectionBand1] = 142;
  c.p.txtNF = hz;
  c.p.sliNdF = width;
  ParseEnvelope(c.envelopes, kEnvBand1, bandEnvelope);
  return c;
}

// What step makes of a search against the render of target (left where the target does not render);
// step is given the search's result, in which it keeps the best sound offered.
Candidate AgainstRenderOf(const Candidate& target, const Candidate& left,
                          const std::function<Candidate(Search&, const Spectra&, const FitResult&)>& step) {
  std::vector<float> samples;
  CandidateRenderer renderer;
  if (!renderer.Render(target.p, target.envelopes, samples)) {
    ADD_FAILURE() << "the target does not render";
    return left;
  }
  DistanceMeter meter;
  const Spectra spectra = meter.Analyse(samples.data(), samples.size());
  Evaluator evaluator(spectra, 2);
  FitOptions options;
  FitResult result;
  result.distance = Evaluator::kFailedRender + 1;
  Search search(evaluator, options, result);
  return step(search, spectra, result);
}

// What the probe makes of left against the render of target, with the tone read as given.
Candidate ProbeAgainst(const Candidate& target, const Candidate& left,
                       const std::optional<std::pair<ToneSweep, double>>& toneRead = std::nullopt) {
  return AgainstRenderOf(target, left, [&](Search& search, const Spectra& spectra, const FitResult&) {
    if (toneRead) search.SetToneRead(toneRead->first, toneRead->second);
    return search.Probe(left, spectra, 1);
  });
}

// The best sound the frequency tuning finds from left against the render of target: left itself
// where no move is nearer.
Candidate TuneAgainst(const Candidate& target, const Candidate& left, long long evaluations) {
  return AgainstRenderOf(target, left, [&](Search& search, const Spectra& spectra, const FitResult& result) {
    search.TuneFrequencies(left, spectra, evaluations);
    return result.distance < Evaluator::kFailedRender ? Candidate{result.p, result.envelopes} : left;
  });
}

TEST(SearchProbe, TakesTheLowToneAsReadOnlyWhereItIsNearer) {
  const Candidate truth = LowToneAndBand();

  // Where the screen left the tone: three times too high, with a slow fall.
  Candidate left = truth;
  left.p.txtTF1 = "51.68";
  left.p.txtTF2 = "81.14";
  left.p.sliTDroop = 79;
  left.p.txtTPhase = "2.5";

  struct Case {
    const char* name;
    ToneSweep read;
    double phase;
    bool taken;
  };
  const Case cases[] = {
      {"the target's own sweep", {41.10, 27.80, 98}, 0.0, true},
      {"a sweep far from the target's", {900, 700, 10}, 180.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Candidate probed = ProbeAgainst(truth, left, std::make_pair(c.read, c.phase));
    const bool taken = probed.p.txtTF1 == FrequencyBoxText(c.read.f1) &&
                       probed.p.txtTF2 == FrequencyBoxText(c.read.f2) && probed.p.sliTDroop == c.read.droop &&
                       probed.p.txtTPhase == PhaseBoxText(c.phase);
    EXPECT_EQ(taken, c.taken);
    if (c.taken) {
      EXPECT_TRUE(probed.p == truth.p) << "the target itself";
    }
  }
}

TEST(SearchProbe, SwitchesOnAShortBandOnlyWhereTheTargetHasOne) {
  // The band sounds for the tone's first tenth only.
  const Candidate withBand = LongToneAndBand("975.40", 29, "0,100 2000,60 6600,0");
  Candidate tone = withBand;
  tone.p.chkOn[kSectionBand1] = 0;

  // Where the search left it: the band off, its envelope as long as the tone's.
  Candidate left = tone;
  ParseEnvelope(left.envelopes, kEnvBand1, "0,100 8000,60 26400,0");

  struct Case {
    const char* name;
    const Candidate* target;
    bool bandOn;
  };
  const Case cases[] = {{"a target with the short band", &withBand, true}, {"a target without it", &tone, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Candidate probed = ProbeAgainst(*c.target, left);
    EXPECT_EQ(probed.p.chkOn[kSectionBand1], c.bandOn ? 1 : 0);
    if (c.bandOn) {
      EXPECT_EQ(FormatEnvelope(probed.envelopes, kEnvBand1), FormatEnvelope(withBand.envelopes, kEnvBand1));
      EXPECT_TRUE(probed.p == withBand.p) << "the target itself";
    }
  }
}

TEST(SearchProbe, SwitchesOnABandAsReadFromTheTarget) {
  // Where the search left it: the band off, far from the target's and far longer; and as well under
  // a low-pass filter, which the probe's own neighbours switch off.
  Candidate left = LongToneAndBand("2500.00", 60, "0,100 8000,60 26400,0");
  left.p.chkOn[kSectionBand1] = 0;
  Candidate filtered = left;
  filtered.p.MasterFilter = 1;
  ParseEnvelope(filtered.envelopes, kEnvFilter, "0,12 66000,12");

  struct Case {
    const char* name;
    Candidate target;
    const Candidate* left;
    double hz, end;
  };
  const Case cases[] = {
      {"a band of a fifth of a second", LongToneAndBand("975.40", 29, "0,100 9271,96 9964,0"), &left, 975.4, 9964},
      {"a shorter, wider band higher up", LongToneAndBand("3300.00", 45, "0,100 3000,50 5000,0"), &left, 3300, 5000},
      {"the band and the filter", LongToneAndBand("975.40", 29, "0,100 9271,96 9964,0"), &filtered, 975.4, 9964},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Candidate probed = ProbeAgainst(c.target, *c.left);
    EXPECT_EQ(probed.p.MasterFilter, 0);
    ASSERT_EQ(probed.p.chkOn[kSectionBand1], 1);
    EXPECT_NEAR(std::stod(probed.p.txtNF), c.hz, 0.03 * c.hz);
    const EnvelopeRow& row = probed.envelopes.Row(kEnvBand1);
    EXPECT_NEAR(row[static_cast<size_t>(EndMarkSlot(row) - 1)].time, c.end, 0.05 * c.end);
  }
}

// A run apart draws its first steps from a stream of its own: screened in the midst of the others, it
// changes none of their results, nor those of a second round of them (as the second screen draws
// after the first); in the shared stream it would change both.
TEST(SearchRunAll, ARunApartChangesNoOtherRunsFirstSteps) {
  const Candidate truth = LowToneAndBand();
  std::vector<boomforge::Run> runs;
  for (const char* f2 : {"35.00", "30.50", "25.00"}) {
    Candidate start = truth;
    start.p.txtTF2 = f2;
    start.p.sliLev[kSectionBand1] = 100;
    runs.push_back(MakeRun(EncodeSound(start.p, start.envelopes, 44100, true), kScreenStep));
    runs.back().evaluations = 40;
  }
  boomforge::Run extra = runs.front();
  // The runs' best points, in the first round and in the second, with the extra run screened second.
  const auto screened = [&](std::optional<bool> apart) {
    std::vector<std::vector<double>> points;
    AgainstRenderOf(truth, truth, [&](Search& search, const Spectra& spectra, const FitResult&) {
      for (int round = 0; round < 2; ++round) {
        std::vector<boomforge::Run> screen = runs;
        if (apart && round == 0) {
          screen.insert(screen.begin() + 1, extra);
          screen[1].apart = *apart;
        }
        search.RunAll(screen, spectra, spectra);
        if (apart && round == 0) screen.erase(screen.begin() + 1);
        for (const boomforge::Run& run : screen) points.push_back(run.x);
      }
      return truth;
    });
    return points;
  };
  const auto alone = screened(std::nullopt);
  EXPECT_EQ(screened(true), alone);
  EXPECT_NE(screened(false), alone) << "the runs' results do not depend on their draws";
}

TEST(SearchTuning, ReachesTheTargetsHundredthsBelowThePolishsSteps) {
  // A tone under an FM pair of overtones and a short band, whose D is narrow in every frequency.
  Candidate truth;
  SetStartupEnvelopes(truth.envelopes);
  truth.p.chkOn = {1, 0, 1, 1, 0, 0};
  truth.p.sliLev[kSectionTone] = 126;
  truth.p.txtTF1 = "170.20";
  truth.p.txtTF2 = "165.00";
  truth.p.sliTDroop = 1;
  truth.p.txtTPhase = "0.0";
  ParseEnvelope(truth.envelopes, kEnvTone, "0,100 6000,80 14000,40 22000,0");
  truth.p.sliLev[kSectionOvertones] = 153;
  truth.p.txtOF1 = "1853.90";
  truth.p.txtOF2 = "343.70";
  truth.p.comOW2 = 1;
  truth.p.comOMethod = 1;
  truth.p.sliOParam = 64;
  ParseEnvelope(truth.envelopes, kEnvOvertoneA, "0,100 12000,61 20000,0");
  ParseEnvelope(truth.envelopes, kEnvOvertoneB, "0,100 527,27 561,17 15000,11 21000,0");
  truth.p.sliLev[kSectionBand1] = 142;
  truth.p.txtNF = "975.40";
  truth.p.sliNdF = 29;
  ParseEnvelope(truth.envelopes, kEnvBand1, "0,100 2300,96 2500,0");
  // A band that is off keeps its box as it is.
  truth.p.txtNF2 = "2751.63";

  // Where a fit stopped: frequencies off by less than the polish's smallest step of them; and the
  // target itself.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> boxes;
  };
  const Case cases[] = {
      {"the overtones' carrier a half hertz off", {{"txtOF1", "1854.46"}}},
      {"the carrier and the band off", {{"txtOF1", "1854.46"}, {"txtNF", "975.09"}}},
      {"the tone's end and the modulator off", {{"txtTF2", "165.06"}, {"txtOF2", "343.66"}}},
      {"the target itself", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Candidate left = truth;
    for (const auto& [control, box] : c.boxes) FindControl(control)->textField(left.p) = box;
    const Candidate tuned = TuneAgainst(truth, left, 400);
    for (const char* control : {"txtTF1", "txtTF2", "txtOF1", "txtOF2", "txtNF", "txtNF2"}) {
      EXPECT_EQ(FindControl(control)->TextValue(tuned.p), FindControl(control)->TextValue(truth.p)) << control;
    }
    EXPECT_TRUE(tuned.p == truth.p) << "the target itself";
  }
}

}  // namespace
}  // namespace boomforge
