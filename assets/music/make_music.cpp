// Writes the default music module, "Vandrel II" by ZIRM: an XM of 5 min 51 s
// in D minor at 120 BPM (a row is a sixteenth, 1/8 s; a bar is 2 s), in
// sections that follow the show: the intro (32 s), part one (4 min 36 s),
// part two (43 s, in E minor), then it loops to the intro's theme for the end
// pictures. A music-sync command W with parameter 0x42 marks the first row of
// the intro, of part one and of part two. The show does not wait for the
// music: both run from the start on their own clocks, so each section of the
// music lasts as long as the show's (part one's last bars are a little
// faster for it), and the global volume gives the sections their dynamics.
//
// Usage: make_music <output.xm>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "instruments.h"
#include "xm_writer.h"

namespace {

using music::Ins;

constexpr int kRowsPerBar = 16;
constexpr int kIntroBars = 16;       // 32 s
constexpr int kPartOneBars = 138;    // 275.61 s: the last six bars at 124 BPM
constexpr int kPartTwoRows = 344;    // 43 s
constexpr int kPartOneRow = kIntroBars * kRowsPerBar;
constexpr int kPartTwoRow = kPartOneRow + kPartOneBars * kRowsPerBar;
constexpr int kSongRows = kPartTwoRow + kPartTwoRows;
constexpr uint8_t kSyncParam = 0x42;

enum Channel { cKick, cSnare, cHat, cBass, cPad1, cPad2, cPad3, cLead, cEcho, cArp, cBell, cFx, cPerc, cCtl, kChannels };

struct Chord {
  int root;  // pitch class, C = 0
  bool minor;
};

// Pitch classes.
enum { C = 0, Cs = 1, D = 2, Eb = 3, E = 4, F = 5, Fs = 6, G = 7, Ab = 8, A = 9, Bb = 10, B = 11 };

// XM note of a pitch class in an octave (C-4 = 49, middle C).
int note_of(int pc, int octave) { return 1 + octave * 12 + pc; }

struct Song {
  std::vector<xm::Cell> grid = std::vector<xm::Cell>(size_t(kSongRows) * kChannels);
  std::vector<Chord> chords = std::vector<Chord>(size_t(kSongRows / kRowsPerBar + 1), Chord{D, true});

  xm::Cell& at(int row, int ch) { return grid[size_t(row) * kChannels + size_t(ch)]; }

  // A note with its volume (0-64); with a length, a key-off after it.
  void note(int row, int ch, int note, int ins, int volume, int length = 0) {
    if (row < 0 || row >= kSongRows) return;
    xm::Cell& c = at(row, ch);
    c.note = uint8_t(note);
    c.instrument = uint8_t(ins);
    c.volume = uint8_t(0x10 + std::min(64, std::max(0, volume)));
    if (length > 0 && row + length < kSongRows && at(row + length, ch).note == 0) at(row + length, ch).note = xm::kKeyOff;
  }
  void key_off(int row, int ch) {
    if (row >= 0 && row < kSongRows) at(row, ch).note = xm::kKeyOff;
  }
  void effect(int row, int ch, char fx, uint8_t param) {
    if (row < 0 || row >= kSongRows) return;
    at(row, ch).effect = xm::fx(fx);
    at(row, ch).param = param;
  }
  const Chord& chord(int bar) const { return chords[size_t(bar)]; }
};

// Four chords of two bars each, from `bar` for `bars` bars.
void progression(Song& s, int bar, int bars, std::vector<Chord> four, int bars_per_chord = 2) {
  for (int i = 0; i < bars; i++) s.chords[size_t(bar + i)] = four[size_t((i / bars_per_chord) % four.size())];
}

// ---------------------------------------------------------------------------
// Drums: one character per sixteenth; X accent, x normal, o soft.

int hit_volume(char c) { return c == 'X' ? 64 : c == 'x' ? 46 : c == 'o' ? 30 : 0; }

void drum_line(Song& s, int bar, int ch, int ins, const char* steps, double level, int note = 49) {
  for (int i = 0; i < kRowsPerBar && steps[i]; i++) {
    const int v = hit_volume(steps[i]);
    if (v) s.note(bar * kRowsPerBar + i, ch, note, ins, int(v * level));
  }
}

enum class Drums { None, Hats, Pulse, Four, Busy, Half, Break };

void drums(Song& s, int bar, Drums style, double level, bool fill) {
  switch (style) {
    case Drums::None: return;
    case Drums::Hats:
      drum_line(s, bar, cHat, music::kClosedHat, "o.x.o.x.o.x.o.x.", level * 0.5);
      break;
    case Drums::Pulse:
      drum_line(s, bar, cKick, music::kKick, "x...x...x...x...", level * 0.8);
      drum_line(s, bar, cHat, music::kClosedHat, "..x...x...x...x.", level * 0.45);
      break;
    case Drums::Four:
      drum_line(s, bar, cKick, music::kKick, "X...x...X...x...", level);
      drum_line(s, bar, cSnare, music::kSnare, "....X.......X...", level * 0.8);
      drum_line(s, bar, cHat, music::kClosedHat, "o.x.o.x.o.x.o.xo", level * 0.5);
      break;
    case Drums::Busy:
      drum_line(s, bar, cKick, music::kKick, "X...x...X...x.x.", level);
      drum_line(s, bar, cSnare, music::kSnare, "....X.......X...", level * 0.8);
      drum_line(s, bar, cPerc, music::kClap, "....x.......x...", level * 0.5);
      drum_line(s, bar, cHat, music::kClosedHat, "xoxoxoxoxoxoxoxo", level * 0.5);
      drum_line(s, bar, cPerc, music::kOpenHat, "..............x.", level * 0.45);
      break;
    case Drums::Half:
      drum_line(s, bar, cKick, music::kKick, "X.......x.x.....", level);
      drum_line(s, bar, cSnare, music::kSnare, "........X.......", level * 0.9);
      drum_line(s, bar, cHat, music::kClosedHat, "x.o.x.o.x.o.x.oo", level * 0.45);
      break;
    case Drums::Break:
      drum_line(s, bar, cKick, music::kKick, "X.........x.....", level);
      drum_line(s, bar, cSnare, music::kSnare, "....x.......x..o", level * 0.75);
      drum_line(s, bar, cHat, music::kClosedHat, "..x...x...x...x.", level * 0.45);
      break;
  }
  if (fill && style != Drums::Hats && style != Drums::Pulse) {
    // The last beat of a phrase: a snare run and falling toms.
    const int r = bar * kRowsPerBar;
    for (int i = 12; i < 16; i++) s.note(r + i, cSnare, 49, music::kSnare, int((34 + 8 * (i - 12)) * level));
    const int toms[4] = {56, 53, 49, 46};
    for (int i = 0; i < 4; i++) s.note(r + 8 + 2 * i, cPerc, toms[i], music::kTom, int(48 * level));
  }
}

// ---------------------------------------------------------------------------
// Bass: R root, O root an octave up, 5 the fifth, '-' key off, '.' hold.

void bass_bar(Song& s, int bar, const char* steps, double level) {
  const Chord& c = s.chord(bar);
  const int root = note_of(c.root, 2);
  for (int i = 0; i < kRowsPerBar && steps[i]; i++) {
    const int row = bar * kRowsPerBar + i;
    int n = 0;
    switch (steps[i]) {
      case 'R': n = root; break;
      case 'O': n = root + 12; break;
      case '5': n = root + 7; break;
      case '-': s.key_off(row, cBass); break;
      default: break;
    }
    if (n) s.note(row, cBass, n, music::kBass, int((steps[i] == 'R' ? 60 : 50) * level));
  }
}

// ---------------------------------------------------------------------------
// Harmony: pad chords, arpeggios, bells.

std::vector<int> chord_tones(const Chord& c) { return {c.root, (c.root + (c.minor ? 3 : 4)) % 12, (c.root + 7) % 12}; }

// The chord in close position between D-4 and C#-5, so voices move little.
void pad_chord(Song& s, int row, const Chord& c, int volume, int length) {
  std::vector<int> notes;
  for (int pc : chord_tones(c)) {
    int n = note_of(pc, 4);
    if (n < note_of(D, 4)) n += 12;
    notes.push_back(n);
  }
  std::sort(notes.begin(), notes.end());
  const int channels[3] = {cPad1, cPad2, cPad3};
  for (int i = 0; i < 3; i++) s.note(row, channels[i], notes[size_t(i)], music::kPad, volume, length);
}

void pads(Song& s, int bar, int bars, int volume) {
  for (int b = bar; b < bar + bars; b++) {
    const bool change = b == bar || s.chord(b).root != s.chord(b - 1).root || s.chord(b).minor != s.chord(b - 1).minor;
    if (!change) continue;
    int length = 0;
    while (b + length < bar + bars && s.chord(b + length).root == s.chord(b).root) length++;
    pad_chord(s, b * kRowsPerBar, s.chord(b), volume, length * kRowsPerBar - 1);
  }
}

enum class Arp { None, Eighths, Sixteenths };

void arp(Song& s, int bar, int bars, Arp style, int volume, int octave = 4) {
  if (style == Arp::None) return;
  static const int order[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  for (int b = bar; b < bar + bars; b++) {
    const std::vector<int> t = chord_tones(s.chord(b));
    int tones[5];
    for (int i = 0; i < 5; i++) {
      tones[i] = note_of(t[size_t(i % 3)], octave + i / 3);
      if (i > 0 && tones[i] <= tones[i - 1]) tones[i] += 12;
    }
    const int step = style == Arp::Sixteenths ? 1 : 2;
    for (int i = 0; i < kRowsPerBar; i += step) {
      const int k = order[(i / step) % 8];
      const int accent = (i % 4 == 0) ? 0 : -10;
      s.note(b * kRowsPerBar + i, cArp, tones[k], music::kPluck, volume + accent);
    }
  }
}

void bells(Song& s, int bar, int bars, int volume) {
  for (int b = bar; b < bar + bars; b += 2) {
    const std::vector<int> t = chord_tones(s.chord(b));
    const int r = b * kRowsPerBar;
    s.note(r + 0, cBell, note_of(t[2], 5), music::kBell, volume);
    s.note(r + 6, cBell, note_of(t[0], 6), music::kBell, volume - 12);
    s.note(r + 12, cBell, note_of(t[1], 5), music::kBell, volume - 6);
    s.note(r + 22, cBell, note_of(t[0], 5), music::kBell, volume - 14);
  }
}

// ---------------------------------------------------------------------------
// Melodies: a token per sixteenth; "D5", "F#5", "Bb4"; '.' holds, '-' key off.

int parse_note(const std::string& t) {
  static const int base[7] = {A, B, C, D, E, F, G};
  int pc = base[t[0] - 'A'];
  size_t i = 1;
  if (i < t.size() && t[i] == '#') pc++, i++;
  else if (i < t.size() && t[i] == 'b') pc--, i++;
  const int octave = t[i] - '0';
  return 1 + octave * 12 + pc;
}

// Writes a melody on the lead channel, and its echo three rows later, softer
// and panned aside.
void melody(Song& s, int bar, const std::string& text, int volume, int transpose = 0, bool echo = true) {
  std::istringstream in(text);
  std::string t;
  int row = bar * kRowsPerBar;
  while (in >> t) {
    if (t == "|") continue;
    if (t == "-") {
      s.key_off(row, cLead);
      if (echo) s.key_off(row + 3, cEcho);
    } else if (t != ".") {
      const int n = parse_note(t) + transpose;
      s.note(row, cLead, n, music::kLead, volume);
      if (echo) {
        s.note(row + 3, cEcho, n, music::kLead, volume * 2 / 5);
        s.effect(row + 3, cEcho, '8', 0x48);
      }
    }
    row++;
  }
}

// Theme A over Dm Bb F C.
const char* kThemeA =
    "A4 . . . D5 . . . E5 . F5 . . . E5 . | D5 . . . . . . . A4 . . . C5 . D5 . | "
    "F5 . . . . . E5 . D5 . . . Bb4 . . . | C5 . D5 . . . . . . . . . - . . . | "
    "A4 . . . C5 . . . F5 . . . G5 . A5 . | G5 . . . F5 . . . E5 . . . C5 . . . | "
    "E5 . . . D5 . . . C5 . . . E5 . . . | D5 . . . . . . . . . . . - . . .";
// Theme B over Gm Eb Bb F.
const char* kThemeB =
    "G5 . . D5 . . G5 . A5 . Bb5 . A5 . G5 . | F5 . . . D5 . . . . . . . - . . . | "
    "G5 . . Eb5 . . G5 . Bb5 . . . A5 . G5 . | F5 . . . G5 . . . . . . . - . . . | "
    "F5 . . D5 . . F5 . Bb5 . C6 . D6 . . . | C6 . . . Bb5 . . . A5 . . . F5 . . . | "
    "A5 . . . G5 . . . F5 . . . E5 . . . | F5 . . . . . . . . . . . - . . .";
// Theme D over Dm C Bb A.
const char* kThemeD =
    "D6 . . . C6 . . . A5 . . . F5 . . . | A5 . . . . . . . . . . . - . . . | "
    "G5 . . . E5 . . . C5 . . . E5 . G5 . | E5 . . . . . . . . . . . - . . . | "
    "F5 . . . D5 . . . F5 . . . Bb5 . . . | A5 . . . . . . . G5 . . . F5 . . . | "
    "E5 . . . C#5 . . . E5 . . . A5 . . . | E5 . . . . . . . . . . . - . . .";
// The metaball theme, long notes over Dm Bb Gm A.
const char* kThemeM =
    "A5 . . . . . . . . . . . . . . . | F5 . . . . . . . E5 . . . . . . . | "
    "D5 . . . . . . . . . . . . . . . | F5 . . . . . . . Bb5 . . . . . . . | "
    "A5 . . . . . . . . . . . G5 . . . | D5 . . . . . . . . . . . . . . . | "
    "C#6 . . . . . . . . . . . . . . . | E5 . . . . . . . . . . . - . . .";
// Theme C over Em C G D (part two).
const char* kThemeC =
    "E5 . . B4 . . E5 . G5 . . F#5 . . E5 . | B4 . . . . . . . - . . . . . . . | "
    "C5 . . E5 . . G5 . B5 . . A5 . . G5 . | E5 . . . . . . . - . . . . . . . | "
    "D5 . . G5 . . B5 . D6 . . C6 . . B5 . | A5 . . . G5 . . . . . . . - . . . | "
    "F#5 . . A5 . . D6 . C6 . . B5 . . A5 . | F#5 . . . . . . . . . . . - . . .";

const std::vector<Chord> kProgI = {{D, true}, {Bb, false}, {F, false}, {C, false}};
const std::vector<Chord> kProgII = {{G, true}, {Eb, false}, {Bb, false}, {F, false}};
const std::vector<Chord> kProgIII = {{D, true}, {C, false}, {Bb, false}, {A, false}};
const std::vector<Chord> kProgM = {{D, true}, {Bb, false}, {G, true}, {A, false}};
const std::vector<Chord> kProgV = {{E, true}, {C, false}, {G, false}, {D, false}};

void crash_at(Song& s, int row, int volume = 56) { s.note(row, cFx, 49, music::kCrash, volume); }
// A riser of two bars that ends on `row`.
void riser_to(Song& s, int row, int volume = 48) { s.note(row - 2 * kRowsPerBar, cFx, 49, music::kRiser, volume); }

// A span of bars with one groove.
struct Span {
  int bar, bars;
  Drums drums;
  double drum_level;
  const char* bass;  // per bar
  double bass_level;
  int pad_volume;  // 0: no pads
  Arp arp;
  int arp_volume;
  int bell_volume;  // 0: no bells
};

void play(Song& s, const Span& p) {
  for (int b = p.bar; b < p.bar + p.bars; b++) {
    const bool phrase_end = ((b - p.bar) % 8) == 7 || b == p.bar + p.bars - 1;
    drums(s, b, p.drums, p.drum_level, phrase_end && p.bars >= 4);
    if (p.bass) bass_bar(s, b, p.bass, p.bass_level);
  }
  if (p.pad_volume) pads(s, p.bar, p.bars, p.pad_volume);
  arp(s, p.bar, p.bars, p.arp, p.arp_volume);
  if (p.bell_volume) bells(s, p.bar, p.bars, p.bell_volume);
}

const char* kDrive = "R-R-O-R-R-O-R-O-";
const char* kGroove = "R..R..O.R..5..O.";
const char* kHold = "R...............";
const char* kPulse = "R...R...R...R...";
const char* kHalf = "R.......R..R....";

Song compose() {
  Song s;
  const int one = kIntroBars;                  // first bar of part one
  const int two = one + kPartOneBars;          // first bar of part two

  // The intro: pads and bells in the dark, a pulse, a riser into part one.
  progression(s, 0, kIntroBars, kProgI);
  play(s, {0, 4, Drums::None, 0, nullptr, 0, 40, Arp::None, 0, 44});
  play(s, {4, 4, Drums::None, 0, kHold, 0.6, 44, Arp::Eighths, 26, 40});
  play(s, {8, 4, Drums::Hats, 0.8, kHold, 0.7, 46, Arp::Eighths, 30, 36});
  play(s, {12, 4, Drums::Pulse, 0.8, kPulse, 0.8, 48, Arp::Sixteenths, 30, 0});
  melody(s, 8, kThemeA, 34, -12, true);
  riser_to(s, one * kRowsPerBar, 52);

  // Part one.
  // The groove arrives.
  progression(s, one, 16, kProgI);
  crash_at(s, one * kRowsPerBar);
  play(s, {one, 16, Drums::Four, 1.0, kDrive, 0.9, 44, Arp::None, 0, 0});
  arp(s, one + 8, 8, Arp::Eighths, 28);
  // Theme A, twice, the second time with a running arpeggio.
  progression(s, one + 16, 16, kProgI);
  crash_at(s, (one + 16) * kRowsPerBar);
  play(s, {one + 16, 16, Drums::Four, 1.0, kGroove, 0.9, 42, Arp::None, 0, 0});
  melody(s, one + 16, kThemeA, 50);
  melody(s, one + 24, kThemeA, 52);
  arp(s, one + 24, 8, Arp::Sixteenths, 30);
  // A short break: hats, pads and bells.
  progression(s, one + 32, 4, kProgI);
  play(s, {one + 32, 4, Drums::Hats, 1.0, kHold, 0.7, 48, Arp::None, 0, 44});
  riser_to(s, (one + 36) * kRowsPerBar, 44);
  // Theme B in G minor over busy drums.
  progression(s, one + 36, 8, kProgII);
  crash_at(s, (one + 36) * kRowsPerBar);
  play(s, {one + 36, 8, Drums::Busy, 1.0, kDrive, 0.9, 40, Arp::Sixteenths, 26, 0});
  melody(s, one + 36, kThemeB, 50);
  // The journey: the falling cadence, theme D twice, the second an octave up.
  progression(s, one + 44, 20, kProgIII);
  crash_at(s, (one + 44) * kRowsPerBar);
  play(s, {one + 44, 4, Drums::Break, 0.9, kHalf, 0.9, 46, Arp::Eighths, 30, 0});
  play(s, {one + 48, 16, Drums::Four, 1.0, kGroove, 0.9, 42, Arp::Sixteenths, 28, 0});
  melody(s, one + 48, kThemeD, 48, -12);
  melody(s, one + 56, kThemeD, 48);
  // The calm: no drums, the bass held, bells.
  progression(s, one + 64, 8, kProgI);
  play(s, {one + 64, 8, Drums::None, 0, kHold, 0.7, 50, Arp::Eighths, 24, 46});
  // The build: a kick pulse and a riser.
  progression(s, one + 72, 4, kProgII);
  play(s, {one + 72, 4, Drums::Pulse, 1.0, kPulse, 0.85, 44, Arp::Sixteenths, 30, 0});
  for (int i = 0; i < 16; i++)
    s.note((one + 75) * kRowsPerBar + i, cSnare, 49, music::kSnare, 14 + 3 * i);
  riser_to(s, (one + 76) * kRowsPerBar, 56);
  // The drop: themes A and B with everything.
  progression(s, one + 76, 8, kProgI);
  progression(s, one + 84, 8, kProgII);
  crash_at(s, (one + 76) * kRowsPerBar, 60);
  play(s, {one + 76, 16, Drums::Busy, 1.0, kDrive, 0.95, 40, Arp::Sixteenths, 26, 0});
  melody(s, one + 76, kThemeA, 52);
  melody(s, one + 84, kThemeB, 52);
  // The metaballs rise: half time, dark chords, a long slow theme.
  progression(s, one + 92, 12, kProgM);
  crash_at(s, (one + 92) * kRowsPerBar, 60);
  play(s, {one + 92, 12, Drums::Half, 1.0, kHalf, 1.0, 52, Arp::Eighths, 24, 0});
  melody(s, one + 92, kThemeM, 50);
  bells(s, one + 100, 4, 40);
  riser_to(s, (one + 104) * kRowsPerBar, 50);
  // The climax: theme A, theme B, theme A an octave up.
  progression(s, one + 104, 8, kProgI);
  progression(s, one + 112, 8, kProgII);
  progression(s, one + 120, 8, kProgI);
  crash_at(s, (one + 104) * kRowsPerBar, 62);
  play(s, {one + 104, 24, Drums::Busy, 1.0, kDrive, 0.95, 42, Arp::Sixteenths, 28, 0});
  melody(s, one + 104, kThemeA, 54);
  melody(s, one + 112, kThemeB, 54);
  crash_at(s, (one + 120) * kRowsPerBar, 60);
  melody(s, one + 120, kThemeA, 52, 12);
  // Part one's end: the groove thins out, bells recall the theme.
  progression(s, one + 128, 10, kProgI);
  crash_at(s, (one + 128) * kRowsPerBar, 54);
  play(s, {one + 128, 4, Drums::Break, 0.8, kHalf, 0.8, 46, Arp::Eighths, 26, 0});
  play(s, {one + 132, 6, Drums::Hats, 0.7, kHold, 0.6, 42, Arp::None, 0, 42});
  riser_to(s, two * kRowsPerBar, 54);

  // Part two, in E minor: out of the white, theme C twice, then to black.
  // Its entrance is the loudest moment after a quiet end of part one: a
  // snare roll swelling into a crash, a kick and the low E.
  for (int i = 0; i < 16; i++) s.note((two - 1) * kRowsPerBar + i, cSnare, 49, music::kSnare, 12 + 3 * i);
  progression(s, two, 22, kProgV);
  crash_at(s, two * kRowsPerBar, 64);
  play(s, {two, 2, Drums::None, 0, kHold, 0.8, 50, Arp::Eighths, 26, 44});
  s.note(two * kRowsPerBar, cKick, 49, music::kKick, 64);
  s.note(two * kRowsPerBar, cBass, note_of(E, 2), music::kBass, 64, kRowsPerBar);
  play(s, {two + 2, 8, Drums::Four, 1.0, kGroove, 0.9, 42, Arp::Eighths, 26, 0});
  melody(s, two + 2, kThemeC, 50);
  crash_at(s, (two + 10) * kRowsPerBar, 58);
  play(s, {two + 10, 8, Drums::Busy, 1.0, kDrive, 0.95, 40, Arp::Sixteenths, 28, 0});
  melody(s, two + 10, kThemeC, 52, 12);
  // The last bars: the drums stop on E minor and everything fades.
  s.chords[size_t(two + 18)] = s.chords[size_t(two + 19)] = s.chords[size_t(two + 20)] =
      s.chords[size_t(two + 21)] = Chord{E, true};
  crash_at(s, (two + 18) * kRowsPerBar, 50);
  s.note((two + 18) * kRowsPerBar, cKick, 49, music::kKick, 60);
  s.note((two + 18) * kRowsPerBar, cBass, note_of(E, 2), music::kBass, 56, 3 * kRowsPerBar);
  pad_chord(s, (two + 18) * kRowsPerBar, Chord{E, true}, 48, 3 * kRowsPerBar);
  s.note((two + 18) * kRowsPerBar, cLead, note_of(B, 5), music::kLead, 40, 2 * kRowsPerBar);
  bells(s, two + 18, 2, 36);
  // A slow volume slide down on every channel from the held chord's second bar.
  for (int row = (two + 19) * kRowsPerBar; row < kSongRows; row += 4)
    for (int ch = 0; ch < cCtl; ch++)
      if (s.at(row, ch).effect == 0 && s.at(row, ch).note != xm::kKeyOff) s.effect(row, ch, 'A', 0x01);

  // Part one's last six bars a little faster (124 BPM): the show's part one
  // lasts 275.61 s from its cut to part two's, 0.39 s short of 138 bars at
  // 120 BPM, so that the part-two crash lands on the cut to white. Part two
  // is back at 120.
  s.effect((two - 6) * kRowsPerBar, cFx, 'F', 124);
  s.effect(two * kRowsPerBar, cFx, 'F', 120);

  // Dynamics: the global volume per section (0-64), quiet breaks and calms,
  // builds that swell into the drops, the loudest for the climaxes and part
  // two's entrance.
  struct Level {
    int bar, from, to;  // from `bar` to the next entry's bar, `from` swelling to `to`
  };
  const Level levels[] = {
      {0, 26, 30},          {4, 34, 38},          {8, 42, 46},          {12, 46, 56},
      {one, 50, 50},        {one + 16, 56, 56},   {one + 32, 30, 30},   {one + 35, 30, 52},
      {one + 36, 58, 58},   {one + 44, 44, 44},   {one + 48, 52, 52},   {one + 64, 24, 24},
      {one + 72, 28, 60},   {one + 76, 64, 64},   {one + 92, 42, 42},   {one + 102, 42, 54},
      {one + 104, 64, 64},  {one + 128, 46, 46},  {one + 132, 34, 30},  {one + 136, 30, 46},
      {two, 64, 64},        {two + 2, 54, 54},    {two + 10, 64, 64},   {two + 18, 58, 58},
      {kSongRows / kRowsPerBar + 1, 0, 0},
  };
  for (size_t i = 0; i + 1 < std::size(levels); i++) {
    const int r0 = levels[i].bar * kRowsPerBar, r1 = std::min(kSongRows, levels[i + 1].bar * kRowsPerBar);
    int last = -1;
    for (int row = r0; row < r1; row++) {
      const int g = levels[i].from + (levels[i].to - levels[i].from) * (row - r0) / std::max(1, r1 - r0);
      if (g == last) continue;
      // The first channel with a free effect slot on this row takes it.
      for (int ch : {int(cCtl), int(cFx), int(cPerc), int(cBell)})
        if (s.at(row, ch).effect == 0 && !(ch == cCtl && (row == 0 || row == kPartOneRow || row == kPartTwoRow))) {
          s.effect(row, ch, 'G', uint8_t(g));
          last = g;
          break;
        }
    }
  }

  // The music-sync commands at the section changes.
  s.effect(0, cCtl, 'W', kSyncParam);
  s.effect(kPartOneRow, cCtl, 'W', kSyncParam);
  s.effect(kPartTwoRow, cCtl, 'W', kSyncParam);
  return s;
}

xm::Module to_module(const Song& s) {
  xm::Module m;
  m.name = "Vandrel II";
  m.channels = kChannels;
  m.speed = 6;
  m.bpm = 120;
  m.restart = 0;
  for (int start = 0; start < kSongRows; start += 64) {
    const int rows = std::min(64, kSongRows - start);
    xm::Pattern p(rows, kChannels);
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < kChannels; c++) p.at(r, c) = s.grid[size_t(start + r) * kChannels + size_t(c)];
    m.orders.push_back(uint8_t(m.patterns.size()));
    m.patterns.push_back(std::move(p));
  }
  m.instruments = music::make_instruments();
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_music <output.xm>\n");
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<uint8_t> bytes;
  try {
    bytes = xm::write(to_module(compose()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_music: %s\n", e.what());
    return 1;
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::perror(argv[1]);
    return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("vandrel2.xm: %zu bytes, %d rows, written in %.0f ms\n", bytes.size(), kSongRows, ms);
  return 0;
}
