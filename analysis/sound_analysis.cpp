// SPDX-License-Identifier: MIT
#include "analysis/sound_analysis.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace boomforge {

namespace {

// Turns 16-bit samples into level statistics, a whole-sound spectrum and a spectrogram, and
// reduces these to the arrays a plot draws. Analyse takes the statistics, the zero-padded
// transform, the peak search and the short-time transforms in that order, because the peak is read
// from the finished spectrum. Both transforms fill the input buffer of a cached FFTW plan, execute
// it and convert the output bins with PowerDb. The column and grid functions need no plan; the two
// logarithmic ones share LogBands to choose bins and Pick to read a level.
constexpr double kTwoPi = 6.283185307179586;
// Short sounds are zero-padded to this, so that their spectrum is still drawn finely.
constexpr size_t kMinWholeFft = 16384;
// Plans of larger sizes hold tens of megabytes; only the last one is kept.
constexpr size_t kMaxKeptFft = size_t{1} << 20;
// At 44100 Hz a frame lasts about 46 ms and its bins lie about 21.5 Hz apart.
constexpr size_t kFrameLength = 2048;
// Sounds of up to 256 * 1024 = 262144 samples use this hop.
constexpr size_t kMinHop = 256;
// Longer sounds get a longer hop, so that a spectrogram has about this many frames.
constexpr size_t kMaxFrames = 1024;
constexpr double kPeakLowHz = 20;
constexpr double kPeakHighHz = 22000;

constexpr double kFloorPower = 1e-12;  // kFloorDb as a power
constexpr float kDbPerNeper = 4.3429448f;  // 10 / ln 10

// The level of a bin from its squared magnitude times scale squared. In float:
// a tenth of a millidecibel is more than any plot shows, and it is several
// times faster than a double log of a hypot over a million bins.
float PowerDb(const fftw_complex& c, double scaleSquared) {
  const double power = (c[0] * c[0] + c[1] * c[1]) * scaleSquared;
  // The negated test also sends a NaN to the floor, and it keeps zero power away from the
  // logarithm.
  if (!(power > kFloorPower)) return static_cast<float>(kFloorDb);
  return kDbPerNeper * std::log(static_cast<float>(power));
}

}  // namespace

// Owns two FFTW buffers and the plan bound to them. Members are initialised in the order of their
// declaration, so the plan must stay declared after the buffers it is made from.
struct Analyser::Plan {
  // A real transform of n values has n / 2 + 1 distinct bins, the rest being mirror images.
  // FFTW_ESTIMATE plans without trial runs, which makes a new size cheap.
  explicit Plan(size_t n)
      : size(n),
        in(fftw_alloc_real(n)),
        out(fftw_alloc_complex(n / 2 + 1)),
        plan(fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE)) {}
  ~Plan() {
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
  }
  // A copy would free the same buffers twice.
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;

  size_t size;
  double* in;
  fftw_complex* out;
  fftw_plan plan;
};

Analyser::Analyser() = default;
Analyser::~Analyser() = default;

Analyser::Plan& Analyser::PlanFor(size_t size) {
  // Large sizes share one slot: a second sound of the same padded size reuses the plan, another
  // large size replaces it. A reference to an oversized plan therefore lasts only until the next
  // different large size is asked for.
  if (size > kMaxKeptFft) {
    if (!oversized_ || oversized_->size != size) {
      oversized_.reset();  // free the old buffers first
      oversized_ = std::make_unique<Plan>(size);
      ++plansMade_;
    }
    return *oversized_;
  }
  // The lookup inserts an empty pointer for a new size, which is filled just below.
  std::unique_ptr<Plan>& plan = plans_[size];
  if (!plan) {
    plan = std::make_unique<Plan>(size);
    ++plansMade_;
  }
  return *plan;
}

SoundStats LevelStats(const WavSound& sound) {
  SoundStats stats;
  const std::vector<int16_t>& s = sound.samples;
  stats.sampleCount = s.size();
  stats.sampleRate = sound.sampleRate;
  stats.lengthMs = sound.sampleRate > 0
                       ? static_cast<double>(s.size()) * 1000.0 / sound.sampleRate
                       : 0;
  // Without samples the mean would divide by zero, so an empty sound returns early with the levels
  // of silence.
  if (s.empty()) {
    stats.peakDbfs = -std::numeric_limits<double>::infinity();
    stats.rmsDb = stats.peakDbfs;
    return stats;
  }
  int peak = 0;
  int64_t sum = 0;
  uint64_t sumSquares = 0;  // exact: at most 2^22 samples of at most 2^30
  for (const int16_t v : s) {
    // Widened to int, -32768 can be negated, and its square, 2^30, still fits.
    const int x = v;
    peak = std::max(peak, x < 0 ? -x : x);
    sum += x;
    sumSquares += static_cast<uint64_t>(x * x);
    if (x >= kClipCeiling || x <= -kClipCeiling) ++stats.clippedSamples;
  }
  const double n = static_cast<double>(s.size());
  // A peak of 0 gives minus infinity here, the value promised for silence; a peak of 16384 gives
  // about -6.02 dBFS.
  stats.peakDbfs = 20 * std::log10(peak / kFullScale);
  stats.rmsDb = 20 * std::log10(std::sqrt(static_cast<double>(sumSquares) / n) / kFullScale);
  stats.dcOffset = static_cast<double>(sum) / n / kFullScale;
  return stats;
}

Spectrum Analyser::WholeSpectrum(std::span<const int16_t> samples, int sampleRate) {
  Spectrum spectrum;
  if (samples.empty()) return spectrum;
  // Rounded up to a power of two and never below the minimum: 20000 samples are transformed at
  // 32768, 5000 at 16384.
  const size_t size = std::max(std::bit_ceil(samples.size()), kMinWholeFft);
  Plan& plan = PlanFor(size);
  for (size_t i = 0; i < samples.size(); ++i) plan.in[i] = samples[i] / kFullScale;
  // The buffer still holds the sound transformed before, so the tail has to be cleared each time.
  std::fill(plan.in + samples.size(), plan.in + size, 0.0);
  fftw_execute(plan.plan);
  // Twice |X| / N is the amplitude of a sine that fills the whole sound.
  const double scale = 2.0 / static_cast<double>(samples.size());
  // The bin spacing follows the padded size while the scale follows the real sample count. At
  // 44100 Hz and 16384 points a bin is about 2.69 Hz wide.
  spectrum.binHz = static_cast<double>(sampleRate) / static_cast<double>(size);
  spectrum.db.resize(size / 2 + 1);
  for (size_t k = 0; k < spectrum.db.size(); ++k)
    spectrum.db[k] = PowerDb(plan.out[k], scale * scale);
  return spectrum;
}

Spectrogram Analyser::ShortTimeSpectra(std::span<const int16_t> samples, int sampleRate) {
  Spectrogram sg;
  sg.frameLength = kFrameLength;
  sg.bins = kFrameLength / 2 + 1;
  sg.binHz = static_cast<double>(sampleRate) / kFrameLength;
  const size_t n = samples.size();
  sg.sampleCount = n;
  // Rounding up keeps the frame count within kMaxFrames: 1000000 samples get a hop of 977 and 1024
  // frames.
  sg.hop = std::max(kMinHop, (n + kMaxFrames - 1) / kMaxFrames);
  // An empty sound keeps its frame length, hop and bin width, but has no frames and no levels.
  if (n == 0) return sg;
  // Rounded up, so the last frame is still centred inside the sound: 1000 samples at hop 256 give
  // 4 frames, centred on 0, 256, 512 and 768.
  sg.frames = (n + sg.hop - 1) / sg.hop;
  sg.db.resize(sg.frames * sg.bins);

  std::vector<double> window(kFrameLength);
  // Dividing by the length, not by the length less one, makes the window periodic, so that its sum
  // is exactly half the frame length, as the scale below assumes.
  for (size_t i = 0; i < kFrameLength; ++i)
    window[i] = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / kFrameLength);
  // A full-scale sine reads 0 dB: the Hann window passes half of it.
  const double scale = 2.0 / (kFrameLength / 2.0);

  Plan& plan = PlanFor(kFrameLength);
  // Signed, because early frames begin before the sound: frame 0 covers samples -1024 to 1023.
  const auto half = static_cast<std::ptrdiff_t>(kFrameLength / 2);
  for (size_t f = 0; f < sg.frames; ++f) {
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(f * sg.hop) - half;
    for (size_t i = 0; i < kFrameLength; ++i) {
      const std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(i);
      // Positions before the start or past the end count as silence. The test is made on the
      // signed position, before the cast to an unsigned index.
      const double x = at >= 0 && at < static_cast<std::ptrdiff_t>(n)
                           ? samples[static_cast<size_t>(at)] / kFullScale
                           : 0.0;
      plan.in[i] = x * window[i];
    }
    fftw_execute(plan.plan);
    float* row = &sg.db[f * sg.bins];
    for (size_t k = 0; k < sg.bins; ++k) row[k] = PowerDb(plan.out[k], scale * scale);
  }
  return sg;
}

SoundAnalysis Analyser::Analyse(WavSound sound) {
  SoundAnalysis a;
  a.stats = LevelStats(sound);
  a.spectrum = WholeSpectrum(sound.samples, sound.sampleRate);
  // The search stops at half the sample rate, the highest frequency the spectrum holds.
  a.stats.peakFrequency =
      StrongestPeak(a.spectrum, kPeakLowHz, std::min(kPeakHighHz, sound.sampleRate / 2.0));
  a.spectrogram = ShortTimeSpectra(sound.samples, sound.sampleRate);
  // Moved last, since every step above still reads the samples or the rate.
  a.sound = std::move(sound);
  return a;
}

double StrongestPeak(const Spectrum& spectrum, double lowHz, double highHz) {
  if (spectrum.db.size() < 3 || spectrum.binHz <= 0) return 0;
  const size_t last = spectrum.db.size() - 2;  // a peak needs a right neighbour
  // Bin 0 is left out, both because it is the constant part and because a peak needs a left
  // neighbour. With bins of 2.69 Hz a lower limit of 20 Hz starts at bin 8.
  const size_t from = std::max<size_t>(1, static_cast<size_t>(std::ceil(lowHz / spectrum.binHz)));
  const size_t to = std::min(last, static_cast<size_t>(highHz / spectrum.binHz));
  size_t best = 0;
  float bestDb = static_cast<float>(kFloorDb);
  for (size_t k = from; k <= to; ++k) {
    // Starting from the floor, the strict comparison ignores bins that lie on it and lets the
    // lowest of equal peaks win. Index 0 can then stand for no peak.
    if (spectrum.db[k] > bestDb) {
      bestDb = spectrum.db[k];
      best = k;
    }
  }
  if (best == 0) return 0;
  // The vertex of the parabola through the peak and its neighbours.
  const double a = spectrum.db[best - 1], b = spectrum.db[best], c = spectrum.db[best + 1];
  const double denominator = a - 2 * b + c;
  // Levels of -6, 0 and -3 dB give a denominator of -9 and an offset of 0.17 bins towards the
  // louder neighbour. At the edge of the range the best bin may not be a local peak; then the
  // denominator can be zero or positive and no offset is used, or the clamp below holds the result
  // within half a bin.
  const double offset = denominator < 0 ? 0.5 * (a - c) / denominator : 0;
  return (static_cast<double>(best) + std::clamp(offset, -0.5, 0.5)) * spectrum.binHz;
}

std::vector<ColumnExtremes> WaveformColumns(std::span<const int16_t> samples, size_t span,
                                            size_t columns) {
  std::vector<ColumnExtremes> out(columns);
  const size_t n = samples.size();
  if (n == 0 || span == 0) return out;
  for (size_t c = 0; c < columns; ++c) {
    // Multiplying before dividing lets each column begin just where the one before ends, with no
    // rounding error adding up.
    const size_t begin = c * span / columns;
    // Column starts never decrease, so all later columns are past the end too and keep their empty
    // flag.
    if (begin >= n) break;
    // When zoomed in, a column may cover less than one sample: with 10 samples on 40 columns,
    // column 0 would span 0 to 0, so it is widened to one sample.
    const size_t end = std::min(std::max((c + 1) * span / columns, begin + 1), n);
    const size_t joined = std::min(end, n - 1);  // the next column's first sample
    ColumnExtremes& e = out[c];
    e.empty = false;
    e.min = e.max = samples[begin];
    for (size_t i = begin; i <= joined; ++i) {
      e.min = std::min(e.min, samples[i]);
      e.max = std::max(e.max, samples[i]);
      // The joined sample only stretches the trace; its clipping is counted in the column it
      // belongs to.
      if (i < end) {
        e.clippedHigh |= samples[i] >= kClipCeiling;
        e.clippedLow |= samples[i] <= -kClipCeiling;
      }
    }
  }
  return out;
}

namespace {

// For each of count log-spaced bands from lowHz to highHz (band 0 lowest): the
// highest bin inside it, or the level interpolated at its centre.
struct BandPick {
  size_t first = 0, last = 0;  // bins inside, when first <= last
  double position = -1;        // fractional bin to interpolate at, else -1; past the bins: -2
};

std::vector<BandPick> LogBands(double binHz, size_t bins, double lowHz, double highHz,
                               size_t count) {
  std::vector<BandPick> bands(count);
  // Unusable arguments leave the default bands, which name bin 0 alone.
  if (binHz <= 0 || bins < 2 || lowHz <= 0 || highHz <= lowHz) return bands;
  const double ratio = std::log(highHz / lowHz);
  const double lastBin = static_cast<double>(bins - 1);
  for (size_t i = 0; i < count; ++i) {
    const double f0 = lowHz * std::exp(ratio * static_cast<double>(i) / static_cast<double>(count));
    const double f1 =
        lowHz * std::exp(ratio * static_cast<double>(i + 1) / static_cast<double>(count));
    // A bin on a border belongs to the upper band only. With 10 Hz bins, a band from 20 to 40 Hz
    // takes bins 2 and 3, and the next one starts at bin 4.
    const double k0 = std::ceil(f0 / binHz);
    const double k1 = std::min(std::ceil(f1 / binHz) - 1, lastBin);
    BandPick& b = bands[i];
    if (f0 / binHz > lastBin) {
      b.position = -2;
    } else if (k0 <= k1) {
      b.first = static_cast<size_t>(k0);
      b.last = static_cast<size_t>(k1);
    } else {
      // First above last marks a band without a bin. With 10 Hz bins, a band from 21 to 24 Hz has
      // none and is read at its geometric centre, 22.4 Hz, or position 2.24.
      b.first = 1;
      b.last = 0;
      b.position = std::min(std::sqrt(f0 * f1) / binHz, lastBin);
    }
  }
  return bands;
}

float Pick(const BandPick& b, const float* levels, size_t bins) {
  if (b.position == -2) return static_cast<float>(kFloorDb);
  if (b.position >= 0) {
    const auto k = static_cast<size_t>(b.position);
    // The position may be exactly the last bin, which has no right neighbour to blend with.
    if (k + 1 >= bins) return levels[bins - 1];
    const auto t = static_cast<float>(b.position - static_cast<double>(k));
    return levels[k] + (levels[k + 1] - levels[k]) * t;
  }
  return *std::max_element(levels + b.first, levels + b.last + 1);
}

}  // namespace

std::vector<float> LogSpectrumColumns(const Spectrum& spectrum, double lowHz, double highHz,
                                      size_t columns) {
  std::vector<float> out(columns, static_cast<float>(kFloorDb));
  const std::vector<BandPick> bands =
      LogBands(spectrum.binHz, spectrum.db.size(), lowHz, highHz, columns);
  if (spectrum.db.size() < 2) return out;
  for (size_t c = 0; c < columns; ++c) out[c] = Pick(bands[c], spectrum.db.data(), spectrum.db.size());
  return out;
}

std::vector<float> SpectrogramGrid(const Spectrogram& sg, size_t spanSamples, double lowHz,
                                   double highHz, size_t columns, size_t rows) {
  // Cells after the end of the sound stay NaN, which tells them apart from silence at the floor.
  std::vector<float> out(columns * rows, std::numeric_limits<float>::quiet_NaN());
  if (sg.frames == 0 || spanSamples == 0 || rows == 0) return out;
  const std::vector<BandPick> bands = LogBands(sg.binHz, sg.bins, lowHz, highHz, rows);
  // Each frame on the rows first, then the columns between frames.
  std::vector<float> byRow(sg.frames * rows);
  // Row 0 is the top of the picture, so the bands are read in reverse. Picking once per frame
  // keeps this cost independent of the number of columns.
  for (size_t f = 0; f < sg.frames; ++f)
    for (size_t r = 0; r < rows; ++r)
      byRow[f * rows + r] = Pick(bands[rows - 1 - r], &sg.db[f * sg.bins], sg.bins);
  const auto soundEnd = static_cast<double>(sg.sampleCount);
  for (size_t c = 0; c < columns; ++c) {
    // The time at the middle of the column, in samples.
    const double t = (static_cast<double>(c) + 0.5) * static_cast<double>(spanSamples) /
                     static_cast<double>(columns);
    if (t >= soundEnd) break;
    const double y = t / static_cast<double>(sg.hop);
    // After the centre of the last frame both indexes name that frame, so its levels are held.
    // Elsewhere two frames are blended: at hop 256, sample 640 lies halfway between frames 2 and
    // 3.
    const size_t f = std::min(static_cast<size_t>(y), sg.frames - 1);
    const size_t g = std::min(f + 1, sg.frames - 1);
    const auto u = static_cast<float>(y - static_cast<double>(f));
    for (size_t r = 0; r < rows; ++r) {
      const float a = byRow[f * rows + r], b = byRow[g * rows + r];
      out[r * columns + c] = a + (b - a) * u;
    }
  }
  return out;
}

}  // namespace boomforge
