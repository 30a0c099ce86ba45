#include "synth/overtones.h"

#include "synth/engine_constants.h"

namespace boomforge {

OvertoneParams PrepareOvertones(const SoundParameters& p, double fA, double fB, double w1) {
  OvertoneParams o;
  o.on = Ticked(p.chkOn[kSectionOvertones]);
  const double level = p.sliLev[kSectionOvertones];
  o.Go = level * level;
  o.method = p.comOMethod;
  o.waveA = p.comOW1;
  o.waveB = p.comOW2;
  const bool toneOn = Ticked(p.chkOn[kSectionTone]);
  o.trackA = Ticked(p.chkOTrack1) && toneOn;
  o.trackB = Ticked(p.chkOTrack2) && toneOn;
  o.wA = RadiansPerSample(fA);
  o.wB = RadiansPerSample(fB);
  if (o.trackA) o.wA = o.wA / w1;
  if (o.trackB) o.wB = o.wB / w1;
  const double P = p.sliOParam;
  o.p = P / 100;
  o.q = 1 - o.p;
  o.m = P * P * P / 125000.0;
  o.m8 = o.m / 8;
  return o;
}

}  // namespace boomforge
