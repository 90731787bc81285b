#include "palettes.h"

namespace gen {
namespace {

// What each ramp is made of, seen in neutral light at full brightness.
const Rgb kAlbedo[15] = {
    {0.78f, 0.78f, 0.80f},  // grey
    {0.92f, 0.76f, 0.55f},  // sand
    {0.66f, 0.46f, 0.94f},  // violet
    {0.62f, 0.40f, 0.24f},  // wood
    {1.00f, 0.80f, 0.32f},  // gold
    {0.90f, 0.46f, 0.28f},  // copper
    {0.86f, 0.16f, 0.20f},  // crimson
    {0.46f, 0.74f, 0.50f},  // moss
    {0.30f, 0.78f, 0.80f},  // teal
    {0.42f, 0.62f, 1.00f},  // blue
    {0.58f, 0.66f, 0.78f},  // slate
    {1.00f, 0.92f, 0.88f},  // cloud
    {0.96f, 0.94f, 0.90f},  // ivory
    {1.00f, 0.55f, 0.12f},  // fire
    {0.25f, 0.90f, 1.00f},  // energy
};

struct Mood {
  Rgb key;       // colour of the light on lit faces
  Rgb ambient;   // colour of the shadows
  float bright;  // overall exposure
  Rgb fireTint, energyTint;
};

// 0 golden morning, 1 violet dusk, 2 clear day, 3 alien light. Chapters
// that share a top palette differ in their base (clear day against each of
// the others), so every mood has its own colour of light and of shadow;
// the exposures stay close, so that a change of mood in mid-shot reads as
// the light changing rather than as a jump.
const Mood kMoods[4] = {
    // Warm gold light, warm violet shadows.
    {{1.00f, 0.88f, 0.66f}, {0.54f, 0.45f, 0.55f}, 1.00f, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
    // Rose light, deep violet shadows, a little darker.
    {{0.98f, 0.80f, 0.84f}, {0.42f, 0.35f, 0.68f}, 0.94f, {1.0f, 0.9f, 1.0f}, {1.0f, 0.8f, 1.0f}},
    // Neutral white light, sky-blue shadows.
    {{0.97f, 0.99f, 1.00f}, {0.48f, 0.60f, 0.82f}, 1.02f, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
    // Cool cyan light, magenta shadows.
    {{0.80f, 0.96f, 1.00f}, {0.60f, 0.36f, 0.62f}, 0.96f, {1.0f, 0.7f, 1.1f}, {0.7f, 1.1f, 0.8f}},
};

Rgb Shade(const Rgb& albedo, const Mood& m, int s) {
  float t = s / 15.f;
  float v = 0.035f + 0.965f * std::pow(t, 1.15f);
  Rgb light = Mix(m.ambient, m.key, SmoothStep(0.f, 0.85f, t));
  Rgb c = Scale(Mul(albedo, light), v * 1.08f * m.bright);
  // The brightest shades run toward the light's own colour: highlights.
  float h = SmoothStep(0.72f, 1.0f, t) * 0.45f;
  return Mix(c, Scale(m.key, m.bright), h);
}

Rgb Emissive(const Rgb& hue, const Rgb& tint, int s) {
  float t = s / 15.f;
  Rgb c = Mul(hue, tint);
  // Dark ember, full colour, then white-hot.
  Rgb base = Scale(c, 0.10f + 1.05f * t);
  return Mix(base, Rgb{1, 1, 1}, SmoothStep(0.6f, 1.0f, t) * 0.75f);
}

void Store(Bytes& pal, int i, Rgb c) {
  pal[i * 3] = Six(c.r);
  pal[i * 3 + 1] = Six(c.g);
  pal[i * 3 + 2] = Six(c.b);
}

void FillRamps(Bytes& pal, const Mood& m) {
  for (int r = 0; r < 15; ++r)
    for (int s = 0; s < 16; ++s) {
      Rgb c = r == kFire     ? Emissive(kAlbedo[r], m.fireTint, s)
              : r == kEnergy ? Emissive(kAlbedo[r], m.energyTint, s)
                             : Shade(kAlbedo[r], m, s);
      Store(pal, r * 16 + s, c);
    }
  Store(pal, 0, {0, 0, 0});  // colour 0 is black in every mood
}

// The accent hues of the five top palettes: amber, red, electric blue,
// magenta, alien green.
const Rgb kAccents[5] = {
    {1.00f, 0.62f, 0.12f},
    {1.00f, 0.16f, 0.12f},
    {0.30f, 0.62f, 1.00f},
    {1.00f, 0.22f, 0.90f},
    {0.30f, 1.00f, 0.32f},
};

// An accent ramp keeps its hue up to the brightest shades (less white than
// the emissive ramps), so that the five accents stay apart where they glow.
Rgb AccentShade(const Rgb& hue, int s) {
  float t = s / 15.f;
  Rgb base = Scale(hue, 0.10f + 1.0f * t);
  return Mix(base, Rgb{1, 1, 1}, SmoothStep(0.7f, 1.0f, t) * 0.4f);
}

}  // namespace

Bytes BasePalette(int mood) {
  Bytes pal(768, 0);
  FillRamps(pal, kMoods[mood]);
  for (int i = 240 * 3; i < 768; ++i) pal[i] = 0;
  return pal;
}

Bytes TopPalette(int accent) {
  Bytes pal(768, 0);
  for (int s = 0; s < 16; ++s) Store(pal, s, AccentShade(kAccents[accent], s));
  Store(pal, 0, {0, 0, 0});
  return pal;
}

Bytes Part2Palette() {
  // Sunlight in space: white key light, deep blue shadows; electric blue accents.
  Mood space{{1.00f, 0.96f, 0.90f}, {0.16f, 0.22f, 0.46f}, 1.0f, {1, 1, 1}, {1, 1, 1}};
  Bytes pal(768, 0);
  FillRamps(pal, space);
  for (int s = 0; s < 16; ++s) Store(pal, 240 + s, Emissive(kAccents[2], {1, 1, 1}, s));
  Store(pal, 240, {0, 0, 0});
  return pal;
}

Bytes ComposedPalette(int k) {
  static const int kPairs[10][2] = {{2, 0}, {0, 0}, {0, 1}, {2, 1}, {2, 2},
                                    {1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 4}};
  Bytes base = BasePalette(kPairs[k][0]), top = TopPalette(kPairs[k][1]);
  Bytes pal(768);
  std::copy(base.begin(), base.begin() + 720, pal.begin());
  std::copy(top.begin(), top.begin() + 48, pal.begin() + 720);
  return pal;
}

}  // namespace gen
