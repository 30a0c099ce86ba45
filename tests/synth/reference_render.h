// SPDX-License-Identifier: MIT
#pragma once

// A plain transcription of the render formulas, one sample at a time in
// double precision, kept apart from the engine so that the golden renders are
// checked against something written independently of it.

#include <cctype>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge::test {

// Computes a sound's 16-bit samples straight from its parameters and envelope table.
// ReferenceRender turns pitch texts into radians per sample through ReferenceHz, then works in
// blocks of 1200: noise, tone, bands and overtones are added in that order, followed by filter,
// distortion and clipping. Noise and bands share one random generator, so the order of sections
// decides which numbers each gets. Every envelope keeps its position in a ReferenceEnvelope, which
// is stepped once per sample while its section runs.
struct ReferenceEnvelope {
  double endTime = 0, gain = 0, increment = 0, nextTime = 0;
  int index = 0;
};

// A note becomes a semitone number on a scale where A3 is 69, and 8.1757989 * 1.0594631^69 gives
// 440 Hz. Text that starts with no note letter is read as plain hertz. Tuning multiplies either
// result by 1.0594631 per semitone.
inline double ReferenceHz(const std::string& text, double tuning) {
  static const std::string letters = "cdefgab";
  static const int numbers[] = {60, 62, 64, 65, 67, 69, 71};
  double f = 0;
  const size_t letter = text.empty() ? std::string::npos : letters.find(static_cast<char>(std::tolower(text[0])));
  if (letter == std::string::npos) {
    f = LeadingNumber(text);
  } else {
    // letter, optional b or #, the octave from the first digit or sign, one
    // separator, the cents
    const std::string s = text + "  ";
    double n = numbers[letter];
    // Only the second character can be a flat, since a leading b is the note itself: "Bb2" gives
    // 71 - 1 - 12 = 58, or 233.08 Hz.
    if (s[1] == 'b') n -= 1;
    if (s[1] == '#') n += 1;
    size_t i = 1;
    while (!std::isdigit(static_cast<unsigned char>(s[i])) && s[i] != '+' && s[i] != '-') ++i;
    size_t j = i + 1;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    // A sign belongs to the octave when it comes before the digits: "C-1" gives 60 + 12 * (-1 - 3)
    // = 12, or 16.35 Hz.
    const double octave = LeadingNumber(s.substr(i, j - i));
    // The character after the octave is skipped whatever it is, so "A3+50" and "A3-50" both add 50
    // cents. The two appended spaces keep j + 1 inside the string.
    const double cents = LeadingNumber(s.substr(j + 1));
    n = n + 12 * (octave - 3) + cents / 100;
    f = 8.1757989 * std::pow(1.0594631, n);
  }
  return f * std::pow(1.0594631, tuning);
}

inline double ReferenceWave(double x, int wave) {
  const double twoPi = 6.2831853;
  if (wave == 0) return std::sin(x);
  if (wave == 1) return std::fabs(2 * std::sin(x / 2)) - 1;
  if (wave == 2) {
    // The phase is wrapped to one period, giving t from -1 to 3, and the part above 1 is folded
    // back. Half a period gives 1, three quarters give t = 2 and so 0.
    const double t = 0.6366197 * (x - twoPi * std::floor(x / twoPi)) - 1;
    return t > 1 ? 2 - t : t;
  }
  if (wave == 3) return 0.3183098 * (x - twoPi * std::floor(x / twoPi)) - 1;
  const double s = std::sin(x);
  return s > 0 ? 1 : (s < 0 ? -1 : 0);
}

// The samples of one render with a fresh random generator.
inline std::vector<int16_t> ReferenceRender(SoundParameters p, const EnvelopeTable& table) {
  // Keep the short constants as they are; more digits would shift the phases, and the engine is
  // also compared with this code bit for bit.
  const double twoPi = 6.2831853;
  const double fs = 44100;
  std::mt19937 random;
  const auto draw = [&] { return static_cast<double>(random()) / 4294967296.0; };
  // Only the value 1 means on; any other number counts as off.
  const auto on = [](int v) { return v == 1; };

  double stretchNumber = LeadingNumber(p.MasterLength);
  if (stretchNumber > 1000) stretchNumber = 1000;
  if (stretchNumber < 10) stretchNumber = 10;
  const double s = 0.01 * stretchNumber;
  const double tuning = LeadingNumber(p.MasterTune);

  ReferenceEnvelope env[8];
  int last[8];
  for (int i = 1; i <= 7; ++i) {
    const EnvelopeRow& row = table.Row(i);
    int t = 0;
    while (t < 18 && row[static_cast<size_t>(t)].time >= 0) ++t;
    // Counts the points before the first negative time, at most 18.
    last[i] = t;
    if (i <= 6) env[i].endTime = t > 0 ? std::floor(row[static_cast<size_t>(t - 1)].time) : 0;
  }
  // Overtone envelopes 3 and 4 share one switch. Sections that are off do not lengthen the render.
  const bool activeSection[7] = {false, on(p.chkOn[0]), on(p.chkOn[1]), on(p.chkOn[2]),
                                 on(p.chkOn[2]), on(p.chkOn[3]), on(p.chkOn[4])};
  double maxT = 0;
  for (int i = 1; i <= 6; ++i) {
    if (activeSection[i] && env[i].endTime > maxT) maxT = env[i].endTime;
  }
  // The length is a whole number of blocks with at least 1200 samples beyond the stretched end:
  // 12000 at stretch 1 gives 2400 + 1200 * 10 = 14400.
  const int64_t N = 2400 + 1200 * static_cast<int64_t>(std::floor(maxT * s / 1200));

  // Adds a fixed increment between points and reloads the gain from the table at each point, so
  // rounding errors do not build up across segments. nextTime starts at 0, so the first call loads
  // the first point. Calls must come once per sample with rising pos.
  const auto step = [&](int i, double pos, bool overtone) {
    ReferenceEnvelope& e = env[i];
    const EnvelopeRow& row = table.Row(i);
    if (pos < e.nextTime) {
      e.gain = e.gain + e.increment;
      return;
    }
    if (overtone && pos >= e.endTime) {
      e.gain = 0, e.increment = 0, e.nextTime = 999999;
      return;
    }
    const int k = e.index;
    if (k >= last[i]) {
      e.gain = 0, e.increment = 0, e.nextTime = 1e300;
      return;
    }
    const bool final = k + 1 >= last[i];
    // After the last point the gain heads for 0 at 442000 * s instead of stopping at once.
    e.nextTime = final ? 442000 * s : row[static_cast<size_t>(k + 1)].time * s;
    e.gain = row[static_cast<size_t>(k)].level / 100;
    const double target = final ? 0 : row[static_cast<size_t>(k + 1)].level / 100;
    double span = e.nextTime - pos;
    // Points at the same or nearly the same time would otherwise divide by zero or give a huge
    // increment.
    if (span < 1) span = 1;
    e.increment = (target - e.gain) / span;
    e.index = k + 1;
  };

  // noise
  bool noiseOn = on(p.chkOn[1]);
  const double slope = p.sliNSlope;
  const double G = static_cast<double>(p.sliLev[1]) * p.sliLev[1];
  // A negative slope gives a recursive low-pass: -60 makes a0 0.43 and b1 0.57, with the gain
  // raised 2.8 times. A positive slope subtracts earlier inputs: 100 gives x0 - 2 * x1 + x2.
  const double a0 = slope < 0 ? 1 + slope / 105 : 1;
  const double a1 = slope < 0 ? 0 : -slope / 50;
  const double a2 = slope < 0 ? 0 : slope / 100;
  const double b1 = slope < 0 ? -slope / 105 : 0;
  const double noiseGain = slope < 0 ? G * (1 + slope * slope / 2000) : G;
  double x0 = 0, x1 = 0, x2 = 0, y = 0;

  // tone
  bool toneOn = on(p.chkOn[0]);
  const double toneGain = static_cast<double>(p.sliLev[0]) * p.sliLev[0];
  double w1 = twoPi * ReferenceHz(p.txtTF1, tuning) / fs;
  // Tracking divides by w1 further down, so it must not be zero.
  if (w1 == 0) w1 = 0.00001;
  const double w2e = twoPi * ReferenceHz(p.txtTF2, tuning) / fs;
  double w2 = w2e;
  const double T = env[1].endTime;
  double kd = 0, dw = 0;
  if (p.sliTDroop != 0) {
    kd = -4 * std::pow(10.0, (p.sliTDroop - 20) / 30.0) / T;
    // w2 is the level the exponential approaches, placed beyond w2e so that the sweep starts at w1
    // and reaches exactly w2e at T.
    w2 = w1 + (w2e - w1) / (1 - std::exp(kd * T));
    dw = w1 - w2;
  } else {
    dw = w2 - w1;
  }
  double phase = LeadingNumber(p.txtTPhase) / 57.29578;
  double trackingPhase = phase;

  // overtones
  const bool overtonesOn = on(p.chkOn[2]);
  const double Go = static_cast<double>(p.sliLev[2]) * p.sliLev[2];
  const bool trackA = on(p.chkOTrack1) && on(p.chkOn[0]);
  const bool trackB = on(p.chkOTrack2) && on(p.chkOn[0]);
  double wA = twoPi * ReferenceHz(p.txtOF1, tuning) / fs;
  double wB = twoPi * ReferenceHz(p.txtOF2, tuning) / fs;
  // A tracked oscillator stores a ratio instead of a step: 270 Hz over a 180 Hz tone gives 1.5,
  // later multiplied by the tone's phase.
  if (trackA) wA = wA / w1;
  if (trackB) wB = wB / w1;
  const double P = p.sliOParam;
  // m grows with the cube of P, from 0 to 8 at P = 100; P = 70 gives 2.744.
  const double bal = P / 100, q = 1 - bal, m = P * P * P / 125000.0;
  double phaseA = phase, phaseB = phase, o = 0;

  // noise bands
  struct Band {
    bool on;
    double gain, w, spread;
    int64_t hold;
    double phase = 6.2831853 / 4, offset = 0;
  };
  const auto band = [&](int section, const std::string& text, int D) {
    Band b{on(p.chkOn[static_cast<size_t>(section)]), 0, 0, 0, 1};
    b.gain = static_cast<double>(p.sliLev[static_cast<size_t>(section)]) * p.sliLev[static_cast<size_t>(section)];
    b.w = twoPi * ReferenceHz(text, tuning) / fs;
    b.spread = D * D / (10000 - 6600 * (std::sqrt(b.w) - 0.19));
    // hold is the number of samples one random offset lasts. D = 100 gives 1, a new offset each
    // sample; D = 0 with w = 0.09 gives 1 + floor(36.7) = 37.
    b.hold = static_cast<int64_t>(1 + std::floor((40 - D / 2.5) / (b.spread + 1 + b.w)));
    return b;
  };
  Band bands[2] = {band(3, p.txtNF, p.sliNdF), band(4, p.txtNF2, p.sliNdF2)};

  // filter and distortion
  const int routing = on(p.MasterFilter) ? 2 : (on(p.chkOFilter) ? 1 : 0);
  const double h = on(p.chkHPF) ? 1 : 0;
  double s1 = 0, s2 = 0;
  const bool distortionOn = on(p.chkOn[5]);
  const double Q = std::pow(2.0, 2 * p.comDB);
  const double g = Q * std::pow(10.0, p.sliDist / 20.0);
  // Each rate divides 1200, so the averaging groups below end exactly at the block's end.
  const int rates[8] = {1, 2, 3, 4, 8, 10, 20, 8};
  const int R = rates[p.comDF];
  int clip = 32700;
  if (distortionOn) {
    int loudest = 0;
    for (int i = 0; i < 5; ++i) {
      if (on(p.chkOn[static_cast<size_t>(i)]) && p.sliLev[static_cast<size_t>(i)] > loudest) loudest = p.sliLev[static_cast<size_t>(i)];
    }
    // With distortion on, the clip level follows the loudest active section: level 110 clips at
    // 12100.
    clip = loudest * loudest;
  }

  std::vector<int16_t> out;
  float block[1200];
  double increments[1200];
  for (int64_t start = 0; start < N; start += 1200) {
    for (int j = 0; j < 1200; ++j) {
      const double k = static_cast<double>(start + j);
      block[j] = 0;
      if (noiseOn) {
        step(2, k, false);
        x2 = x1, x1 = x0, x0 = 2 * draw() - 1;
        y = a0 * x0 + a1 * x1 + a2 * x2 + b1 * y;
        block[j] = static_cast<float>(env[2].gain * noiseGain * y);
      }
    }
    // A section is switched off only between blocks. Once noise stops it draws no more numbers,
    // and the bands get the ones that follow.
    if (noiseOn && static_cast<double>(start + 1200) >= env[2].endTime) noiseOn = false;
    if (toneOn) {
      // The overtones run later over this same block, so they need the phase from before the tone
      // loop advances it.
      trackingPhase = phase;
      for (int j = 0; j < 1200; ++j) {
        const double k = static_cast<double>(start + j);
        increments[j] = p.sliTDroop != 0 ? w2 + dw * std::exp(k * kd) : w1 + k / T * dw;
        step(1, k, false);
        phase = phase + increments[j];
        block[j] = static_cast<float>(block[j] + toneGain * env[1].gain * std::sin(phase));
      }
      if (static_cast<double>(start + 1200) >= T) toneOn = false;
    } else {
      for (double& inc : increments) inc = w2e;
    }
    for (int b = 0; b < 2; ++b) {
      Band& band_ = bands[b];
      if (!band_.on) continue;
      for (int j = 0; j < 1200; ++j) {
        const int64_t k = start + j;
        step(5 + b, static_cast<double>(k), false);
        // k counts from the start of the render, so a hold period carries on across block borders.
        if (k % band_.hold == 0) band_.offset = draw() - 0.5;
        band_.phase = band_.phase + band_.w + band_.spread * band_.offset;
        block[j] = static_cast<float>(block[j] + std::cos(band_.phase) * env[5 + b].gain * band_.gain);
      }
      if (static_cast<double>(start + 1200) >= env[5 + b].endTime) band_.on = false;
    }
    for (int j = 0; j < 1200; ++j) {
      const double k = static_cast<double>(start + j);
      if (overtonesOn) {
        step(3, k, true);
        step(4, k, true);
        trackingPhase = trackingPhase + increments[j];
        phaseA = trackA ? trackingPhase * wA : phaseA + wA;
        phaseB = trackB ? trackingPhase * wB : phaseB + wB;
        const double LA = env[3].gain, LB = env[4].gain;
        const double WA = ReferenceWave(phaseA, p.comOW1);
        const double WB = ReferenceWave(phaseB, p.comOW2);
        if (p.comOMethod == 0) o = Go * (q * LA * WA + bal * LB * WB);
        if (p.comOMethod == 1) o = Go * LA * ReferenceWave(phaseA + m * LB * WB, p.comOW1);
        if (p.comOMethod == 2) o = Go * LA * WA * ((1 - m / 8) + (m / 8) * LB * WB);
      }
      if (routing == 0) {
        block[j] = static_cast<float>(block[j] + o);
        continue;
      }
      step(7, k, false);
      // Gain 1 gives c = 1, which lets the input through unchanged; gain 0 gives c = 0.1, the
      // strongest smoothing. s1 and s2 are two such smoothing stages in series.
      const double c = std::pow(10.0, env[7].gain - 1), d = 1 - c;
      const double x = routing == 1 ? o : block[j] + o;
      s1 = d * s1 + c * x;
      s2 = d * s2 + c * s1;
      // Routing 1 filters the overtones alone and adds them to the rest; routing 2 filters the
      // whole mix. With h = 1 the input is subtracted, which leaves the high part with its sign
      // turned.
      block[j] = static_cast<float>(routing == 1 ? block[j] + (s2 - h * o) : s2 - h * x);
    }
    if (distortionOn) {
      // Rounds down to steps of Q and scales back with g: at Q = 16 and sliDist 0, 100 becomes 6 *
      // 16 = 96.
      for (float& v : block) v = static_cast<float>(g * std::floor(v / Q));
      for (int j = 0; j < 1200; j += R) {
        double sum = 0;
        for (int i = j; i < j + R; ++i) sum += block[i];
        for (int i = j; i < j + R; ++i) block[i] = static_cast<float>(sum / R);
      }
    }
    for (float v : block) {
      const double c = clip, x = v;
      // Clipping comes before the conversion. In the default rounding mode nearbyint takes halves
      // to the even number, so 2.5 becomes 2.
      out.push_back(static_cast<int16_t>(x > c ? c : (x < -c ? -c : std::nearbyint(x))));
    }
  }
  return out;
}

}  // namespace boomforge::test
