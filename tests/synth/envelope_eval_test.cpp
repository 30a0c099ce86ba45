// SPDX-License-Identifier: MIT
#include "synth/envelope_eval.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace boomforge {
namespace {

// Checks the envelope arithmetic, from breakpoint text to the gain of a sample. Text is parsed
// into one row of a table, MakeEnvelopeSource joins that row with a stretch factor, and the step
// functions advance an EnvelopeState that carries the current ramp, so samples must be fed in
// rising order from 0. The first tests compare gains and render lengths with values worked out by
// hand. The later ones take the per-sample steps as the reference and demand exactly the same
// gains and state from the functions that fill whole blocks.
EnvelopeTable TableWith(int e, const char* text) {
  EnvelopeTable table;
  SetStartupEnvelopes(table);
  ParseEnvelope(table, e, text);
  return table;
}

// Gains of samples 0..count-1 with the plain (or the overtone) step.
std::vector<double> Gains(const EnvelopeRow& row, double stretch, int count, double endTime = 0,
                          bool overtone = false) {
  EnvelopeState e;
  // Set by hand here, whereas in the engine state RenderLength fills it in.
  e.EndTime = endTime;
  const EnvelopeSource source = MakeEnvelopeSource(row, stretch);
  std::vector<double> gains;
  // The state remembers the ramp it is in, so a late sample is reached by stepping through the
  // ones before it.
  for (int k = 0; k < count; ++k) {
    if (overtone) {
      StepOvertoneEnvelope(e, source, k);
    } else {
      StepEnvelope(e, source, k);
    }
    gains.push_back(e.Gain);
  }
  return gains;
}

// The text lists time,level pairs with levels in percent; gain is the expected fraction. For
// "0,100 100,30 200,0", sample 50 lies halfway between 1.0 and 0.3, hence 0.65.
struct GainCase {
  const char* text;
  // Multiplies the breakpoint times: with 2.0 the level of time 100 is reached at sample 200.
  double stretch;
  int sample;
  double gain;
};

// GoogleTest finds this by argument lookup and uses it to show the parameter; without it a failure
// would print the raw bytes of the struct.
void PrintTo(const GainCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" x" << c.stretch << " @" << c.sample;
}

class EnvelopeGain : public testing::TestWithParam<GainCase> {};

TEST_P(EnvelopeGain, FollowsStraightRampsBetweenStretchedBreakpoints) {
  const GainCase c = GetParam();
  const EnvelopeTable table = TableWith(1, c.text);
  const std::vector<double> gains = Gains(table.Row(1), c.stretch, c.sample + 1);
  EXPECT_NEAR(gains[static_cast<size_t>(c.sample)], c.gain, 1e-9) << c.text << " at " << c.sample;
}

// In the last case the closing ramp runs from 0.5 at 100 to 0 at 442000. Its midpoint is (100 +
// 442000) / 2 = 221050, where half of 0.5 is left.
INSTANTIATE_TEST_SUITE_P(
    Breakpoints, EnvelopeGain,
    testing::Values(GainCase{"0,100 100,30 200,0", 1.0, 0, 1.0},
                    GainCase{"0,100 100,30 200,0", 1.0, 50, 0.65},
                    GainCase{"0,100 100,30 200,0", 1.0, 100, 0.3},
                    GainCase{"0,100 100,30 200,0", 1.0, 200, 0.0},
                    GainCase{"0,100 100,30 200,0", 1.0, 5000, 0.0},
                    GainCase{"0,100 100,30 200,0", 2.0, 200, 0.3},
                    GainCase{"0,100 100,30 200,0", 2.0, 400, 0.0},
                    GainCase{"0,100 100,30 200,0", 0.5, 50, 0.3},
                    // the time of the first breakpoint is not used
                    GainCase{"50,80 100,0", 1.0, 0, 0.8},
                    // after the last breakpoint the gain falls to 0 at 442000
                    GainCase{"0,100 100,50", 1.0, 100, 0.5},
                    GainCase{"0,100 100,50", 1.0, 221050, 0.25}));

TEST(EnvelopeEval, EqualBreakpointTimesUseTheFirstLevelForOneSample) {
  const EnvelopeTable table = TableWith(1, "0,100 100,40 100,20 200,0");
  const std::vector<double> gains = Gains(table.Row(1), 1.0, 102);
  EXPECT_DOUBLE_EQ(gains[100], 0.4);
  // Sample 101 still has the full second level, so the fall toward 200 starts from there.
  EXPECT_DOUBLE_EQ(gains[101], 0.2);
}

TEST(EnvelopeEval, HoldsZeroOnceTheFinalRampHasRunOut) {
  // Stretch 0.1: the final ramp ends at 44200; the terminator is never read as a start.
  EnvelopeTable table = TableWith(1, "0,100 100,50");
  // The breakpoints fill slots 0 and 1 and the terminator slot 2, so stepping on past the end
  // would pick up this level of 77.
  table.Row(1)[3] = {5, 77};  // a leftover slot beyond the terminator
  const std::vector<double> gains = Gains(table.Row(1), 0.1, 60000);
  EXPECT_EQ(gains[44200], 0.0);
  EXPECT_EQ(gains[59999], 0.0);
}

TEST(EnvelopeEval, RowWithoutTerminatorStopsAtSlot18) {
  EnvelopeTable table;
  // Slot i lies at time 10 * i with level 50, which puts slot 17 on sample 170. The whole row is
  // filled, so the walk has to stop by its slot count.
  for (size_t i = 0; i < kEnvelopeSlots; ++i) table.Row(1)[i] = {10.0 * static_cast<double>(i), 50};
  const std::vector<double> gains = Gains(table.Row(1), 1.0, 1000);
  EXPECT_DOUBLE_EQ(gains[170], 0.5);  // slot 17, the last breakpoint
  EXPECT_EQ(TerminatorSlot(table.Row(1)), 18);
}

TEST(EnvelopeEval, FinishedOvertoneEnvelopeStaysAtZero) {
  const EnvelopeTable table = TableWith(3, "0,100 1000,0");
  const std::vector<double> gains = Gains(table.Row(3), 1.0, 5000, 1000, true);
  // One sample before the end the ramp is still at about 0.001, so the zeros below come from the
  // end itself and not from an early stop.
  EXPECT_GT(gains[999], 0.0);
  for (size_t k = 1000; k < gains.size(); ++k) ASSERT_EQ(gains[k], 0.0) << k;
}

TEST(EnvelopeEval, OvertoneEnvelopeReplacesTheLastLevelByZeroAtItsEndTime) {
  // Last level 50: the plain envelope starts its final ramp at 0.5, the overtone one stops.
  const EnvelopeTable table = TableWith(3, "0,100 1000,50");
  EXPECT_DOUBLE_EQ(Gains(table.Row(3), 1.0, 1001)[1000], 0.5);
  EXPECT_EQ(Gains(table.Row(3), 1.0, 1001, 1000, true)[1000], 0.0);
  // With stretch 2 the running ramp ends first, at 2000.
  const std::vector<double> stretched = Gains(table.Row(3), 2.0, 2001, 1000, true);
  // The end time of 1000 is not stretched, but the ramp from 1.0 to 0.5 now takes 2000 samples and
  // is finished first. It falls by 0.00025 a sample, so 0.50025 is left one sample before its end.
  EXPECT_NEAR(stretched[1999], 0.50025, 1e-12);
  EXPECT_EQ(stretched[2000], 0.0);
}

struct LengthCase {
  const char* toneEnvelope;
  double stretch;
  int64_t samples;
  double toneEndTime;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << '"' << c.toneEnvelope << "\" x" << c.stretch;
}

class RenderLengthCase : public testing::TestWithParam<LengthCase> {};

TEST_P(RenderLengthCase, IsTwoBlocksPastTheLongestActiveEnvelope) {
  const LengthCase c = GetParam();
  SoundParameters p;
  // With the first section alone switched on, envelope 1 decides the length and the startup
  // envelopes in the other rows have no say.
  p.chkOn = {1, 0, 0, 0, 0, 0};
  const EnvelopeTable table = TableWith(1, c.toneEnvelope);
  EngineState state;
  state.StretchFactor = c.stretch;
  EXPECT_EQ(RenderLength(p, table, state), c.samples);
  // The end time is a whole number without the stretch: 8750.7 is stored as 8750, and stretch 2.0
  // leaves it at 8750.
  EXPECT_EQ(state.envelopes[1].EndTime, c.toneEndTime);
}

// The length is 2400 + 1200 * floor(end time * stretch / 1200). An end at 1199 gives 2400 and one
// at 1200 gives 3600. With 8750 and stretch 2.0, 17500 / 1200 is cut to 14, so 16800 + 2400 =
// 19200.
INSTANTIATE_TEST_SUITE_P(
    Lengths, RenderLengthCase,
    testing::Values(LengthCase{"0,100 100,30 200,0", 1.0, 2400, 200},
                    LengthCase{"0,100 1199,0", 1.0, 2400, 1199},
                    LengthCase{"0,100 1200,0", 1.0, 3600, 1200},
                    LengthCase{"0,100 8750.7,0", 1.0, 10800, 8750},
                    LengthCase{"0,100 8750,0", 2.0, 19200, 8750},
                    LengthCase{"0,100 8750,0", 0.1, 2400, 8750},
                    LengthCase{"0,100", 1.0, 2400, 0}));

TEST(RenderLength, CountsOnlyActiveSectionsButSetsEveryEndTime) {
  SoundParameters p;
  p.chkOn = {0, 0, 0, 0, 0, 0};
  EnvelopeTable table;
  SetStartupEnvelopes(table);
  EngineState state;
  // With no section active, the two extra blocks still remain.
  EXPECT_EQ(RenderLength(p, table, state), 2400);
  EXPECT_EQ(state.envelopes[1].EndTime, 8750);
  EXPECT_EQ(state.envelopes[6].EndTime, 2500);
  p.chkOn[kSectionBand2] = 1;
  EXPECT_EQ(RenderLength(p, table, state), 4800);  // 2400 + 1200 * floor(2500 / 1200)
}

}  // namespace
}  // namespace boomforge

namespace boomforge {
namespace {

struct BlockGainCase {
  const char* text;
  double stretch;
  // Put into both states by the test and not derived from the text. It matters for the overtone
  // steps, and the case with 3000 ends them long before its last breakpoint at 14000.
  double endTime;
};

void PrintTo(const BlockGainCase& c, std::ostream* os) { *os << '"' << c.text << "\" x" << c.stretch; }

class EnvelopeBlockGains : public testing::TestWithParam<BlockGainCase> {};

// Blocks of several sizes against the per-sample steps, bit for bit, state included.
TEST_P(EnvelopeBlockGains, AreThePerSampleStepsBitForBit) {
  const BlockGainCase c = GetParam();
  const EnvelopeTable table = TableWith(3, c.text);
  const EnvelopeSource source = MakeEnvelopeSource(table.Row(3), c.stretch);
  for (bool overtone : {false, true}) {
    // Size 1200 keeps most ramp changes inside a block, 7 moves the block edges to uneven places
    // along the ramps, and 1 makes each sample a block of its own.
    for (size_t blockSize : {size_t{1200}, size_t{7}, size_t{1}}) {
      EnvelopeState stepped, blocked;
      stepped.EndTime = blocked.EndTime = c.endTime;
      std::vector<double> gains(blockSize);
      // The blocked state lives on across blocks, so start has to go on exactly where the previous
      // block ended.
      for (long start = 0; start < 30000; start += static_cast<long>(blockSize)) {
        if (overtone) {
          OvertoneEnvelopeGains(blocked, source, start, gains.data(), blockSize);
        } else {
          EnvelopeGains(blocked, source, start, gains.data(), blockSize);
        }
        // The reference has its own state and is led over the same samples after the block is
        // done, so both stand at the same position when they are compared.
        for (size_t j = 0; j < blockSize; ++j) {
          const double pos = static_cast<double>(start + static_cast<long>(j));
          if (overtone) {
            StepOvertoneEnvelope(stepped, source, pos);
          } else {
            StepEnvelope(stepped, source, pos);
          }
          // There is no tolerance: the block functions must also round as the steps do.
          ASSERT_EQ(gains[j], stepped.Gain) << "sample " << pos << " overtone " << overtone;
        }
        // The next block continues from this state. Comparing it here shows a wrong ramp or point
        // index at once, where the gains might reveal it much later, at the next breakpoint.
        ASSERT_EQ(blocked.Gain, stepped.Gain);
        ASSERT_EQ(blocked.Increment, stepped.Increment);
        ASSERT_EQ(blocked.NextTime, stepped.NextTime);
        ASSERT_EQ(blocked.PointIndex, stepped.PointIndex);
      }
    }
  }
}

// Two envelopes stepped in one loop change their ramps at different samples,
// inside runs of the other; each gain is its own per-sample step.
TEST(EnvelopeEval, TwoEnvelopesSteppedTogetherAreThePerSampleStepsBitForBit) {
  // Row 3 changes its ramp on and just after the edge of a 1200-sample block, and once between two
  // samples at 2399.5. Row 4 has pairs one sample apart, at 10 and 11 and at 700 and 701, which
  // fall inside long ramps of row 3.
  EnvelopeTable table = TableWith(3, "0,100 1200,20 1200.5,90 2399.5,10 9000,0");
  ParseEnvelope(table, 4, "10,50 11,60 700,0 701,80 5000,40");
  // Both kinds of step run with and without stretch. The factor 1.37 moves breakpoints off whole
  // samples, for example 11 to 15.07.
  for (const auto& [overtone, stretch] : {std::pair{true, 1.0}, std::pair{true, 1.37},
                                         std::pair{false, 1.0}, std::pair{false, 1.37}}) {
    const EnvelopeSource sourceA = MakeEnvelopeSource(table.Row(3), stretch);
    const EnvelopeSource sourceB = MakeEnvelopeSource(table.Row(4), stretch);
    for (size_t blockSize : {size_t{1200}, size_t{7}, size_t{1}}) {
      EnvelopeState steppedA, steppedB, blockedA, blockedB;
      steppedA.EndTime = blockedA.EndTime = 9000;
      // The two end at different times, so one goes on while the other has finished. Row 4 also
      // ends at level 40, where the overtone step goes to zero and the plain one starts its final
      // ramp.
      steppedB.EndTime = blockedB.EndTime = 5000;
      // 20000 samples reach beyond the last stretched breakpoint, 9000 * 1.37 = 12330.
      for (long start = 0; start < 20000; start += static_cast<long>(blockSize)) {
        std::vector<double> gainsA(blockSize), gainsB(blockSize);
        // Both gains of a sample arrive together through the callback. The vectors start at zero,
        // so a skipped sample shows up wherever its gain is not zero.
        StepGains(blockedA, sourceA, blockedB, sourceB, overtone, start, blockSize,
                  [&](size_t j, double a, double b) {
                    gainsA[j] = a;
                    gainsB[j] = b;
                  });
        for (size_t j = 0; j < blockSize; ++j) {
          const double pos = static_cast<double>(start + static_cast<long>(j));
          if (overtone) {
            StepOvertoneEnvelope(steppedA, sourceA, pos);
            StepOvertoneEnvelope(steppedB, sourceB, pos);
          } else {
            StepEnvelope(steppedA, sourceA, pos);
            StepEnvelope(steppedB, sourceB, pos);
          }
          ASSERT_EQ(gainsA[j], steppedA.Gain) << "sample " << pos << " block " << blockSize;
          ASSERT_EQ(gainsB[j], steppedB.Gain) << "sample " << pos << " block " << blockSize;
        }
        // Checked after each block, because both states are carried into the next one.
        ASSERT_EQ(blockedA.Gain, steppedA.Gain);
        ASSERT_EQ(blockedA.NextTime, steppedA.NextTime);
        ASSERT_EQ(blockedB.Gain, steppedB.Gain);
        ASSERT_EQ(blockedB.NextTime, steppedB.NextTime);
      }
    }
  }
}

// The rows cover ramps much longer than a block, changes half a sample apart, two levels at the
// same time, and breakpoints at uneven stretched times. The last two have a single breakpoint and
// no text at all.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, EnvelopeBlockGains,
    testing::Values(BlockGainCase{"0,100 20000,60 60000,30 86000,0", 1.0, 86000},
                    BlockGainCase{"0,100 1200,20 1200.5,90 2399.5,10 9000,0", 1.0, 9000},
                    BlockGainCase{"0,100 1000,100 1000,50 9000,0", 0.5, 9000},
                    BlockGainCase{"0,100 333.3,10 777.7,80 5000,40", 1.37, 5000},
                    BlockGainCase{"10,50 11,60 12,70 13,80 14000,0", 3.0, 3000},
                    BlockGainCase{"0,100", 1.0, 0},
                    BlockGainCase{"", 1.0, 0}));

}  // namespace
}  // namespace boomforge
