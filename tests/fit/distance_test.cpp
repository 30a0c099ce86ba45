// SPDX-License-Identifier: MIT
#include "fit/distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace boomforge {
namespace {

// D written out plainly: a direct DFT in double of every frame.
double ReferenceDistance(std::vector<float> a, std::vector<float> b) {
  // The shorter signal is padded with zeros, so a missing tail is measured as silence. The vectors
  // are taken by value because they are resized here.
  const size_t length = std::max(a.size(), b.size());
  a.resize(length, 0.0f);
  b.resize(length, 0.0f);
  double total = 0;
  for (int n : kDistanceSizes) {
    const size_t hop = static_cast<size_t>(n) / 4;
    double sum = 0;
    size_t frames = 0;
    // Frames start at every hop below length, so the last ones reach past the end. For n = 1024
    // the hop is 256 and 3000 samples make 12 frames; a single sample still makes one frame.
    for (size_t start = 0; start < length; start += hop, ++frames) {
      // Bin 0 is left out and bin n / 2 is counted, which makes n / 2 bins, the number divided by
      // below.
      for (int bin = 1; bin <= n / 2; ++bin) {
        std::complex<double> A, B;
        for (int k = 0; k < n; ++k) {
          const size_t i = start + static_cast<size_t>(k);
          // Stopping here equals adding zeros for the rest of the frame.
          if (i >= length) break;
          // A periodic Hann window, divided by n and not n - 1. Its first weight is 0.
          const double w = 0.5 - 0.5 * std::cos(2 * M_PI * k / n);
          const std::complex<double> turn = std::polar(1.0, -2 * M_PI * bin * k / n);
          A += w * static_cast<double>(a[i]) * turn;
          B += w * static_cast<double>(b[i]) * turn;
        }
        // The 1e-5 keeps the logarithm finite in silence: two silent bins both give -5 and so a
        // difference of 0.
        sum += std::fabs(std::log10(std::abs(A) + 1e-5) - std::log10(std::abs(B) + 1e-5));
      }
    }
    // The mean over frames and bins of one size. This needs at least one sample in a or b: with
    // none, frames stays 0 and the quotient is NaN.
    total += sum / (static_cast<double>(frames) * (n / 2));
  }
  return total / kDistanceSizes.size();
}

// A fixed seed repeats the samples from run to run, but the standard leaves the distribution's
// arithmetic open, so they may differ between standard libraries.
std::vector<float> Noise(size_t length, float amplitude, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
  std::vector<float> x(length);
  for (float& v : x) v = uniform(random);
  return x;
}

// decay is per sample, not per second: 0.001 leaves e^-3, about 5 %, of the level after 3000
// samples.
std::vector<float> DecayingSine(size_t length, double hz, double decay) {
  std::vector<float> x(length);
  for (size_t i = 0; i < length; ++i) {
    x[i] = static_cast<float>(0.8 * std::exp(-decay * static_cast<double>(i)) * std::sin(2 * M_PI * hz * static_cast<double>(i) / 44100));
  }
  return x;
}

TEST(SpectralDistance, MatchesThePlainDefinitionOnKnownSignals) {
  struct Case {
    const char* name;
    std::vector<float> a, b;
  };
  const std::vector<Case> cases = {
      {"sine against noise", DecayingSine(3000, 440, 0.001), Noise(3000, 0.3f, 1)},
      {"two sines", DecayingSine(2500, 200, 0.002), DecayingSine(2500, 230, 0.0005)},
      {"longer against shorter (zero padding)", Noise(2900, 0.5f, 2), DecayingSine(700, 1000, 0.0)},
      {"against silence", Noise(1300, 0.1f, 3), std::vector<float>(1300, 0.0f)},
      {"one sample", std::vector<float>{0.5f}, std::vector<float>{}},
  };
  // Both orders are measured because D is symmetric. The tolerance is relative above 1 and
  // absolute below, which the one-sample case needs: its sample falls on the window's zero, so the
  // expected distance is 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double expected = ReferenceDistance(c.a, c.b);
    EXPECT_NEAR(SpectralDistance(c.a, c.b), expected, 2e-5 * std::max(1.0, expected));
    EXPECT_NEAR(SpectralDistance(c.b, c.a), expected, 2e-5 * std::max(1.0, expected));
  }
}

TEST(SpectralDistance, IsZeroForTheSameSignalAndOneDecadeForTenTimesTheLevel) {
  const std::vector<float> x = Noise(44100, 0.05f, 4);
  EXPECT_EQ(SpectralDistance(x, x), 0.0);
  // Two empty signals have no frame to average over, and the result must still be 0.
  EXPECT_EQ(SpectralDistance({}, {}), 0.0);
  std::vector<float> louder = x;
  for (float& v : louder) v *= 10;
  // |log10(|A| + 1e-5) - log10(10 |A| + 1e-5)| is 1 wherever |A| is far above 1e-5.
  EXPECT_NEAR(SpectralDistance(x, louder), 1.0, 1e-3);
}

TEST(SpectralDistance, OneMeterGivesTheSameDistanceForEveryCandidateInAnyOrder) {
  const std::vector<float> target = DecayingSine(20000, 150, 0.0002);
  // One candidate is shorter and one longer than the target, so padding is needed on either side.
  const std::vector<float> a = Noise(15000, 0.2f, 5), b = Noise(30000, 0.2f, 6);
  DistanceMeter meter;
  const Spectra spectra = meter.Analyse(target.data(), target.size());
  const double da = meter.Distance(spectra, a.data(), a.size());
  const double db = meter.Distance(spectra, b.data(), b.size());
  // Measured again after the longer b, so anything b left behind in the meter would show. The
  // comparison is exact.
  EXPECT_EQ(meter.Distance(spectra, a.data(), a.size()), da);
  DistanceMeter other;
  // The spectra must also serve a meter that did not make them.
  EXPECT_EQ(other.Distance(spectra, b.data(), b.size()), db);
  EXPECT_EQ(SpectralDistance(target, a), da);
}

TEST(SpectralDistance, TheSearchsDistanceCountsSoundPastTheTargetButNotSilence) {
  const std::vector<float> target = DecayingSine(8000, 300, 0.0005);
  const std::vector<float> candidate = Noise(6000, 0.1f, 7);
  DistanceMeter meter;
  const Spectra spectra = meter.Analyse(target.data(), target.size());
  const double shorter = meter.Distance(spectra, candidate.data(), candidate.size());
  EXPECT_EQ(meter.SearchDistance(spectra, candidate.data(), candidate.size()), shorter);

  std::vector<float> silentTail = candidate;
  // From 8000 to 40000 samples there are five times the frames, and the added ones differ by 0, so
  // the mean drops to about a fifth.
  silentTail.resize(40000, 0.0f);
  // D itself falls with every frame of silence added; the search's distance does not.
  EXPECT_LT(meter.Distance(spectra, silentTail.data(), silentTail.size()), 0.5 * shorter);
  EXPECT_NEAR(meter.SearchDistance(spectra, silentTail.data(), silentTail.size()), shorter, 1e-6 * shorter);

  std::vector<float> loudTail = candidate;
  const std::vector<float> more = Noise(10000, 0.1f, 8);
  // The candidate now ends at 16000 samples, 8000 past the target.
  loudTail.insert(loudTail.end(), more.begin(), more.end());
  EXPECT_GT(meter.SearchDistance(spectra, loudTail.data(), loudTail.size()), shorter);
}

TEST(FastLog10, IsWithinAFloatStepOverTheRangeOfSpectra) {
  double worst = 0;
  // Steps by a ratio, so each decade gets about 3300 points, some 33000 in total.
  for (double x = 1e-5; x < 1e5; x *= 1.0007) {
    // The reference takes the logarithm of the rounded float, so the rounding of x is not counted
    // as an error of FastLog10.
    const float f = static_cast<float>(x);
    worst = std::max(worst, std::fabs(FastLog10(f) - std::log10(static_cast<double>(f))));
  }
  // Floats between 4 and 8 lie about 4.8e-7 apart, and the logarithms here reach 5 in size.
  EXPECT_LT(worst, 5e-7);
}

}  // namespace
}  // namespace boomforge
