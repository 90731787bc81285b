/*
 * Synthesises the XM module's instruments: each sound is built as doubles, normalised to 16-bit
 * samples and wrapped with its envelope, panning and pitch settings. One-shot sounds are rendered
 * at kRate, four times the XM base rate, so relative note +24 plays them back unchanged at C-4.
 * Looped tones are whole periods of 128 points (or whole numbers of them), so the loop seam stays
 * continuous. make_instruments calls every generator and returns the instruments in a fixed order.
 */
#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace music {

namespace {

// Every sample is made at four times the XM base rate: at C-4 with relative
// note +24 it plays back at the rate it was made at.
constexpr double kRate = 8363.0 * 4;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// A deterministic noise source.
struct Noise {
  // Xorshift state; a seed of zero would stay zero, and every seed used here is nonzero.
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed) {}
  double operator()() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Maps the 32-bit state into [-1, 1).
    return double(s) / 2147483648.0 - 1.0;
  }
};

// Scales by the largest magnitude so the loudest point lands at peak * 32767 (0.95 gives 31129); m
// starts at 1e-9 so silent input does not divide by zero.
std::vector<int16_t> to16(const std::vector<double>& x, double peak) {
  double m = 1e-9;
  for (double v : x) m = std::max(m, std::fabs(v));
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); i++) out[i] = int16_t(std::lround(x[i] / m * peak * 32767.0));
  return out;
}

// Truncates: kRate is 33452, so 0.45 s gives 15053 points.
size_t samples_for(double seconds) { return size_t(seconds * kRate); }

// A band-limited sawtooth of `cycles` periods over `length` points.
void add_saw(std::vector<double>& x, double cycles, int harmonics, double amp, double tilt) {
  const size_t n = x.size();
  for (int k = 1; k <= harmonics; k++) {
    const double a = amp / std::pow(double(k), tilt);
    for (size_t i = 0; i < n; i++) x[i] += a * std::sin(kTwoPi * k * cycles * double(i) / double(n));
  }
}

// Odd harmonics only, at amp / k, give a square wave; 15 harmonics means k = 1, 3, ..., 15.
void add_square(std::vector<double>& x, double cycles, int harmonics, double amp) {
  const size_t n = x.size();
  for (int k = 1; k <= harmonics; k += 2) {
    for (size_t i = 0; i < n; i++) x[i] += amp / k * std::sin(kTwoPi * k * cycles * double(i) / double(n));
  }
}

// The default +24 matches the kRate rendering; sounds rendered at C-5 pitch pass 12 so a C-4 note
// sounds C-4.
xm::Sample one_shot(const std::string& name, const std::vector<double>& x, double peak, int8_t relative = 24) {
  xm::Sample s;
  s.name = name;
  s.data = to16(x, peak);
  s.relative_note = relative;
  return s;
}

// A forward loop over the whole buffer, so a looped sound must hold whole periods.
xm::Sample looped(const std::string& name, const std::vector<double>& x, double peak) {
  xm::Sample s = one_shot(name, x, peak);
  s.loop_type = 1;
  s.loop_start = 0;
  s.loop_length = uint32_t(s.data.size());
  // The 128-point period plays 261.34 Hz at C-4; C-4 is 261.63 Hz.
  s.finetune = 2;
  return s;
}

// Each instrument holds just the one sample.
xm::Instrument instrument(const std::string& name, xm::Sample sample) {
  xm::Instrument ins;
  ins.name = name;
  ins.samples.push_back(std::move(sample));
  return ins;
}

// Envelope times are in ticks (20.8 ms at 120 BPM).
xm::Envelope envelope(std::vector<std::pair<uint16_t, uint16_t>> points, int sustain) {
  xm::Envelope e;
  e.points = std::move(points);
  e.sustain = sustain;
  return e;
}

std::vector<double> kick() {
  std::vector<double> x(samples_for(0.45));
  Noise noise(11);
  double phase = 0;
  for (size_t i = 0; i < x.size(); i++) {
    const double t = double(i) / kRate;
    // Pitch falls from 166 Hz to 46 Hz with a 32 ms time constant; accumulating phase keeps the
    // sweep free of jumps.
    const double f = 46 + 120 * std::exp(-t / 0.032);
    phase += kTwoPi * f / kRate;
    // The 1 ms linear attack keeps the first sample from clicking.
    const double body = std::sin(phase) * std::exp(-t / 0.17) * std::min(1.0, t / 0.001);
    const double click = noise() * std::exp(-t / 0.0025) * 0.35;
    // tanh soft-clips the drive, so the body and click stay within -1..1.
    x[i] = std::tanh(1.6 * (body + click));
  }
  return x;
}

std::vector<double> snare() {
  std::vector<double> x(samples_for(0.32));
  Noise noise(23);
  double lp = 0;
  for (size_t i = 0; i < x.size(); i++) {
    const double t = double(i) / kRate;
    const double tone = 0.55 * std::sin(kTwoPi * 186 * t) * std::exp(-t / 0.045) +
                        0.3 * std::sin(kTwoPi * 334 * t) * std::exp(-t / 0.03);
    const double n = noise();
    // One-pole lowpass of the noise; subtracting 0.6 of it below thins the low end of the rattle.
    lp += 0.35 * (n - lp);
    const double rattle = (n - 0.6 * lp) * std::exp(-t / 0.085) * 0.85;
    x[i] = std::tanh(1.3 * (tone + rattle)) * std::min(1.0, t / 0.0008);
  }
  return x;
}

std::vector<double> hat(double seconds, double decay, uint32_t seed) {
  std::vector<double> x(samples_for(seconds));
  Noise noise(seed);
  double lp1 = 0, lp2 = 0;
  // A little metal: squares at inharmonic ratios under the noise.
  const double freqs[6] = {2 * 205.3, 2 * 304.4, 2 * 369.6, 2 * 522.7, 2 * 540.0, 2 * 800.0};
  for (size_t i = 0; i < x.size(); i++) {
    const double t = double(i) / kRate;
    double metal = 0;
    // Six square waves, each the sign of a sine, summing to a value in -6..6.
    for (double f : freqs) metal += std::sin(kTwoPi * f * t) > 0 ? 1 : -1;
    const double v = noise() + 0.08 * metal;
    // Two cascaded one-pole highpass stages, each the input minus its own lowpass, strip the low
    // end.
    lp1 += 0.55 * (v - lp1);
    const double hp1 = v - lp1;
    lp2 += 0.55 * (hp1 - lp2);
    const double hp2 = hp1 - lp2;
    x[i] = hp2 * std::exp(-t / decay) * std::min(1.0, t / 0.0005);
  }
  return x;
}

std::vector<double> clap() {
  std::vector<double> x(samples_for(0.35));
  Noise noise(31);
  double lp = 0, bp = 0;
  for (size_t i = 0; i < x.size(); i++) {
    const double t = double(i) / kRate;
    // During the first 33 ms the envelope restarts every 11 ms: three quick bursts at 0, 11 and 22
    // ms, each dying in about 3 ms.
    double env = std::exp(-std::fmod(t, 0.011) / 0.003) * (t < 0.033 ? 1 : 0);
    // From 33 ms a softer tail at 0.7 decays over 90 ms.
    env += 0.7 * std::exp(-(t - 0.033) / 0.09) * (t >= 0.033 ? 1 : 0);
    const double n = noise();
    lp += 0.25 * (n - lp);
    // A highpass of the noise smoothed again, giving a band of noise.
    bp += 0.5 * ((n - lp) - bp);
    x[i] = bp * env;
  }
  return x;
}

std::vector<double> tom() {
  std::vector<double> x(samples_for(0.5));
  double phase = 0;
  for (size_t i = 0; i < x.size(); i++) {
    const double t = double(i) / kRate;
    // Pitch slides from 148 Hz down to 88 Hz.
    phase += kTwoPi * (88 + 60 * std::exp(-t / 0.08)) / kRate;
    x[i] = std::tanh(1.4 * std::sin(phase) * std::exp(-t / 0.2)) * std::min(1.0, t / 0.001);
  }
  return x;
}

std::vector<double> crash() {
  std::vector<double> x(samples_for(2.6));
  Noise noise(47);
  double lp = 0, lp2 = 0;
  for (size_t i = 0; i < x.size(); i++) {
    const double t = double(i) / kRate;
    const double n = noise();
    lp += 0.3 * (n - lp);
    const double hp = n - lp;
    lp2 += 0.7 * (hp - lp2);
    // A long 0.75 s decay carries the wash, and a 0.06 s part adds the initial hit.
    x[i] = lp2 * (0.75 * std::exp(-t / 0.75) + 0.25 * std::exp(-t / 0.06)) * std::min(1.0, t / 0.002);
  }
  return x;
}

std::vector<double> riser() {
  const double seconds = 4.0;
  std::vector<double> x(samples_for(seconds));
  Noise noise(59);
  double lp = 0, lp2 = 0;
  for (size_t i = 0; i < x.size(); i++) {
    const double t = double(i) / kRate;
    const double u = t / seconds;
    // The filter coefficient rises quadratically from 0.01 to 0.51 over the 4 seconds, opening the
    // sound.
    const double cut = 0.01 + 0.5 * u * u;
    const double n = noise();
    lp += cut * (n - lp);
    lp2 += cut * (lp - lp2);
    // Reaches zero across the last 20 ms so the sample ends silent.
    const double fade_out = std::min(1.0, (seconds - t) / 0.02);
    // Loudness grows as u squared; dividing by 0.2 + cut weights the dull start by about 4.8 and
    // the bright end by about 1.4.
    x[i] = lp2 * u * u * fade_out * (1.0 / (0.2 + cut));
  }
  return x;
}

// One 128-point period: a round sine body with a few overtones.
std::vector<double> bass_cycle() {
  std::vector<double> x(128, 0.0);
  for (size_t i = 0; i < x.size(); i++) x[i] = 0.9 * std::sin(kTwoPi * double(i) / 128.0);
  for (int k = 2; k <= 10; k++) {
    const double a = 0.45 / k * std::exp(-(k - 2) * 0.18);
    // The 0.3 * k phase offsets change the wave's shape but not its spectrum; whole harmonics keep
    // the period seamless.
    for (size_t i = 0; i < x.size(); i++) x[i] += a * std::sin(kTwoPi * k * double(i) / 128.0 + 0.3 * k);
  }
  return x;
}

// Three saws a few cents apart over one long loop: the chorus of a string pad.
std::vector<double> pad_loop() {
  // 256, 257 and 255 cycles over 32768 points: the outer saws sit about 6.8 cents either side and
  // beat exactly once per loop, so the seam stays clean.
  std::vector<double> x(32768, 0.0);  // 256 periods of 128 points
  add_saw(x, 256, 14, 1.0, 1.25);
  add_saw(x, 257, 14, 0.8, 1.25);
  add_saw(x, 255, 14, 0.8, 1.25);
  add_saw(x, 512, 6, 0.25, 1.5);  // an octave above, quietly
  return x;
}

std::vector<double> lead_loop() {
  std::vector<double> x(16384, 0.0);  // 128 periods
  // A square at C-4 with a sawtooth one cycle higher, beating once per 16384-point loop.
  add_square(x, 128, 15, 0.8);
  add_saw(x, 129, 12, 0.55, 1.1);
  return x;
}

// A plucked string (Karplus-Strong) at C-5: 64-point delay line.
std::vector<double> pluck() {
  std::vector<double> x(samples_for(1.1));
  Noise noise(71);
  double lp = 0;
  // Seeds the 64-point delay line with lowpassed noise.
  for (size_t i = 0; i < 64; i++) {
    lp += 0.6 * (noise() - lp);
    x[i] = lp;
  }
  // Each point averages the points 64 and 63 back, scaled by 0.997, so the burst repeats about
  // every 64.5 points and dies away.
  for (size_t i = 64; i < x.size(); i++) x[i] = 0.4985 * (x[i - 64] + x[i - 63]);
  return x;
}

std::vector<double> bell() {
  std::vector<double> x(samples_for(2.2));
  // kRate / 64 is about 522.7 Hz.
  const double f0 = kRate / 64;  // C-5 at the native rate
  // Inharmonic partials, each with its own decay, so the upper ones fade first.
  const double ratio[5] = {1.0, 2.0, 2.76, 4.07, 5.43};
  const double amp[5] = {1.0, 0.45, 0.35, 0.18, 0.1};
  const double decay[5] = {1.1, 0.7, 0.45, 0.25, 0.15};
  for (size_t i = 0; i < x.size(); i++) {
    const double t = double(i) / kRate;
    double v = 0;
    for (int k = 0; k < 5; k++) v += amp[k] * std::sin(kTwoPi * f0 * ratio[k] * t) * std::exp(-t / decay[k]);
    x[i] = v * std::min(1.0, t / 0.002);
  }
  return x;
}

// A boom: a sine falling from 110 Hz to 38 Hz under a short thump of noise.
std::vector<double> impact() {
  std::vector<double> x(samples_for(1.8));
  Noise noise(83);
  double phase = 0, lp = 0;
  for (size_t i = 0; i < x.size(); i++) {
    const double t = double(i) / kRate;
    phase += kTwoPi * (38 + 72 * std::exp(-t / 0.09)) / kRate;
    // Slow one-pole lowpass for a dark thump; the factor 4 below makes up for the level it loses.
    lp += 0.08 * (noise() - lp);
    const double body = std::sin(phase) * std::exp(-t / 0.55);
    const double thump = lp * 4.0 * std::exp(-t / 0.03);
    // Fades out over the last 50 ms so the 1.8 s sample ends at zero.
    x[i] = std::tanh(1.8 * (body + thump)) * std::min(1.0, t / 0.0015) * std::min(1.0, (1.8 - t) / 0.05);
  }
  return x;
}

// Three detuned saws at C-4 that die away quickly, a little darker as they go.
std::vector<double> stab() {
  std::vector<double> x(samples_for(0.7));
  const double f0 = kRate / 128;  // C-4 at the native rate, as the looped sounds
  const double detune[3] = {1.0, 1.006, 0.994};
  for (size_t i = 0; i < x.size(); i++) {
    const double t = double(i) / kRate;
    double v = 0;
    for (double d : detune)
      for (int k = 1; k <= 12; k++) {
        // Harmonic k decays at 1.5 * (0.5 + k) per second, so the top dies first and the tone
        // darkens.
        const double bright = std::exp(-t * (0.5 + k) * 1.5);
        v += std::sin(kTwoPi * f0 * d * k * t) / k * bright;
      }
    x[i] = v * std::exp(-t / 0.16) * std::min(1.0, t / 0.002) * std::min(1.0, (0.7 - t) / 0.02);
  }
  return x;
}

// One 128-point period of a few pure partials: a glassy organ.
std::vector<double> glass_cycle() {
  std::vector<double> x(128, 0.0);
  // Partials 2 and 4 are left out, so only partials 1, 3, 5 and 6 sound.
  const double amp[6] = {1.0, 0.0, 0.32, 0.0, 0.16, 0.08};
  for (int k = 1; k <= 6; k++)
    for (size_t i = 0; i < x.size(); i++) x[i] += amp[k - 1] * std::sin(kTwoPi * k * double(i) / 128.0);
  return x;
}

}  // namespace

// Each instrument's position in the returned vector follows the order of the push_back calls, so
// reordering them changes those positions.
std::vector<xm::Instrument> make_instruments() {
  std::vector<xm::Instrument> v;
  v.push_back(instrument("kick", one_shot("kick", kick(), 0.95)));
  v.push_back(instrument("snare", one_shot("snare", snare(), 0.85)));
  xm::Sample closed = one_shot("closed hat", hat(0.12, 0.02, 101), 0.6);
  // Panning runs 0..255 with 128 at centre: the closed hat sits right, the open hat left.
  closed.panning = 168;
  v.push_back(instrument("closed hat", closed));
  xm::Sample open = one_shot("open hat", hat(0.6, 0.16, 103), 0.55);
  open.panning = 88;
  v.push_back(instrument("open hat", open));

  xm::Instrument bass = instrument("bass", looped("bass", bass_cycle(), 0.9));
  // Starts at full volume, settles to 50 by tick 8 and holds there until release.
  bass.volume_envelope = envelope({{0, 64}, {8, 50}}, 1);
  bass.fadeout = 3500;
  v.push_back(bass);

  xm::Instrument pad = instrument("pad", looped("pad", pad_loop(), 0.8));
  // Swells from 16 to 64 over 14 ticks (about 0.29 s) and holds at 50 from tick 60.
  pad.volume_envelope = envelope({{0, 16}, {14, 64}, {60, 50}}, 2);
  pad.fadeout = 700;
  v.push_back(pad);

  xm::Instrument lead = instrument("lead", looped("lead", lead_loop(), 0.75));
  lead.volume_envelope = envelope({{0, 48}, {2, 64}, {18, 46}}, 2);
  lead.fadeout = 1600;
  // Vibrato ramps in over the sweep ticks instead of starting at full depth.
  lead.vibrato_type = 0;
  lead.vibrato_sweep = 48;
  lead.vibrato_depth = 3;
  lead.vibrato_rate = 14;
  v.push_back(lead);

  // The delay line of 64 points and a half: a little flat without this.
  xm::Sample p = one_shot("pluck", pluck(), 0.8, 12);
  // kRate / 64.5 is about 518.6 Hz, some 15 cents under C-5's 523.25 Hz; 17 steps of 1/128
  // semitone is about 16 cents.
  p.finetune = 17;
  p.panning = 72;
  v.push_back(instrument("pluck", p));
  xm::Sample b = one_shot("bell", bell(), 0.8, 12);
  b.panning = 184;
  v.push_back(instrument("bell", b));

  // Off-centre like a kit seen from the stool: toms left, crash right.
  xm::Sample tm = one_shot("tom", tom(), 0.9);
  tm.panning = 104;
  v.push_back(instrument("tom", tm));
  xm::Sample cr = one_shot("crash", crash(), 0.7);
  cr.panning = 144;
  v.push_back(instrument("crash", cr));
  v.push_back(instrument("riser", one_shot("riser", riser(), 0.7)));
  xm::Sample cl = one_shot("clap", clap(), 0.8);
  cl.panning = 112;
  v.push_back(instrument("clap", cl));
  v.push_back(instrument("impact", one_shot("impact", impact(), 0.9)));
  xm::Sample st = one_shot("stab", stab(), 0.7);
  // Rendered at kRate / 128, the same 261.34 Hz as the looped sounds, so it takes the same
  // correction.
  st.finetune = 2;
  v.push_back(instrument("stab", st));

  xm::Instrument glass = instrument("glass", looped("glass", glass_cycle(), 0.7));
  // A short rise to full volume over 3 ticks, then a hold at 44 from tick 30.
  glass.volume_envelope = envelope({{0, 36}, {3, 64}, {30, 44}}, 2);
  glass.fadeout = 900;
  glass.vibrato_sweep = 64;
  glass.vibrato_depth = 2;
  glass.vibrato_rate = 10;
  v.push_back(glass);
  return v;
}

}  // namespace music
