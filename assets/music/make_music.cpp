// Writes the default music module, "Vandrel II" by ZIRM: an XM in D minor
// whose sections are cut to the show's fixed moments, so that every one of
// them (each part's start, part one's palette chapters, the hides of the
// wall, the door and the shutter, the metaball's last frame, the end
// pictures) falls on the first row of a section, where the music hits.
//
// The show does not wait for the music: both start together and run on
// their own clocks. The player starts the song at tick 30 of the show's
// 70 Hz clock, so a moment at tick T lies (T - 30) / 70 s into the song.
// Each section has a number of rows (a row is a sixteenth) and its BPM is
// chosen to fill the section's time: the first rows at one BPM, the rest at
// another within three of it, so that the section ends within a fraction of
// a millisecond of its moment as the player renders it at 48 kHz (a tick
// lasts 2.5 / BPM s, rendered as a whole number of samples). Part two's
// lift comes faster, the metaball's theme slower, and the end pictures'
// closing runs at 120 BPM, two beats a picture, and loops.
//
// A music-sync command W with parameter 0x42 marks the first row of the
// intro, of part one and of part two.
//
// Usage: make_music <output.xm> [--plan]   (--plan prints each section's tempo)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "instruments.h"
#include "xm_writer.h"

namespace {

using music::Ins;

constexpr int kRowsPerBar = 16;
constexpr int kSpeed = 6;  // ticks a row
constexpr uint8_t kSyncParam = 0x42;
constexpr int kFirstTick = 30;  // the show's tick at which the song starts
constexpr double kRate = 48000;  // the rate the timing is planned for

enum Channel {
  cKick, cSnare, cHat, cBass, cPad1, cPad2, cPad3, cLead, cEcho, cArp, cBell, cFx, cPerc, cStab, cCtl, cTempo,
  kChannels
};

struct Chord {
  int root;  // pitch class, C = 0
  bool minor;
};

// Pitch classes.
enum { C = 0, Cs = 1, D = 2, Eb = 3, E = 4, F = 5, Fs = 6, G = 7, Ab = 8, A = 9, Bb = 10, B = 11 };

// XM note of a pitch class in an octave (C-4 = 49, middle C).
int note_of(int pc, int octave) { return 1 + octave * 12 + pc; }

// ---------------------------------------------------------------------------
// The plan: sections that end on the show's moments.

struct Section {
  const char* name;
  int end_tick;  // 0: the closing, which loops at 120 BPM
  int rows;
  int speed = kSpeed;
};

const std::vector<Section> kSections = {
    {"count-in", 32, 1, 2},  // silence until the intro's first frame
    {"intro", 2272, 256},
    {"part one", 4673, 288},
    {"chapter 1", 5873, 144},
    {"chapter 2", 6523, 80},
    {"wall", 6753, 28},
    {"chapter 3", 7273, 64},
    {"chapter 4", 8617, 160},
    {"chapter 5", 11575, 352},
    {"chapter 6", 11739, 20},
    {"chapter 7", 12673, 112},
    {"chapter 8", 14883, 256},
    {"chapter 9", 15254, 44},
    {"metaball", 16471, 112},
    {"climax", 20191, 448},
    {"door", 21491, 160},
    {"shutter", 21565, 8},
    {"part two", 24562, 384},
    {"closing", 0, 128},
};

struct RowTime {
  int speed, bpm;
};

// Samples of a tick as the player renders them at 48 kHz.
int tick_samples(int bpm) { return int(kRate * 2.5) / bpm; }

double sample_of_tick(int tick) { return (tick - kFirstTick) * kRate / 70.0; }

struct Plan {
  std::vector<RowTime> rows;
  std::vector<int> first_row;  // of each section
};

// Each section takes rows at two BPMs, first `k` at `slow` then the rest at
// `fast`, chosen among the pairs within three BPM of the section's pace so
// that it ends within 0.7 ms of its moment as the player renders it at 48
// kHz and, among those, nearest to it in exact time (2.5 / BPM s a tick),
// so that a player that does not round its ticks drifts little too.
Plan plan_song(bool report) {
  Plan p;
  double at = 0, exact = 0;  // samples so far: rendered at 48 kHz, and exactly
  for (const Section& s : kSections) {
    p.first_row.push_back(int(p.rows.size()));
    if (s.end_tick == 0) {
      for (int r = 0; r < s.rows; r++) p.rows.push_back({s.speed, 120});
      if (report) std::printf("  %-10s %4d rows at 120 BPM, loops\n", s.name, s.rows);
      continue;
    }
    const double target = sample_of_tick(s.end_tick);
    const double pace = kRate * 2.5 * s.rows * s.speed / (target - at);
    struct Choice {
      int slow = 0, fast = 0, k = 0;
      double rendered = 0, exact = 1e30;
    } best;
    for (int slow = int(pace) - 3; slow <= int(pace) + 3; slow++)
      for (int fast = slow + 1; fast <= slow + 3; fast++) {
        if (slow < 32 || fast > 255) continue;
        const double a = s.speed * tick_samples(slow), b = s.speed * tick_samples(fast);
        const double ea = s.speed * kRate * 2.5 / slow, eb = s.speed * kRate * 2.5 / fast;
        for (int k = 0; k <= s.rows; k++) {
          const double rendered = at + k * a + (s.rows - k) * b;
          if (std::fabs(rendered - target) > 0.0007 * kRate) continue;
          const double e = exact + k * ea + (s.rows - k) * eb;
          if (std::fabs(e - target) < std::fabs(best.exact - target)) best = {slow, fast, k, rendered, e};
        }
      }
    if (best.slow == 0) throw std::logic_error(std::string("make_music: no tempo fits ") + s.name);
    for (int r = 0; r < s.rows; r++) p.rows.push_back({s.speed, r < best.k ? best.slow : best.fast});
    at = best.rendered;
    exact = best.exact;
    if (report)
      std::printf("  %-10s %4d rows, %3d at %d BPM and %3d at %d; ends %+.2f ms from tick %d (%+.1f ms exactly)\n",
                  s.name, s.rows, best.k, best.slow, s.rows - best.k, best.fast, (at - target) / kRate * 1000,
                  s.end_tick, (exact - target) / kRate * 1000);
  }
  return p;
}

// ---------------------------------------------------------------------------
// The song grid.

struct Song {
  Plan plan;
  int rows;
  std::vector<xm::Cell> grid;
  std::vector<Chord> chords;  // by row
  explicit Song(Plan p)
      : plan(std::move(p)),
        rows(int(plan.rows.size())),
        grid(size_t(rows) * kChannels),
        chords(size_t(rows), Chord{D, true}) {}

  int start(int section) const { return plan.first_row[size_t(section)]; }
  double row_seconds(int row) const {
    const RowTime& t = plan.rows[size_t(std::clamp(row, 0, rows - 1))];
    return t.speed * 2.5 / t.bpm;
  }
  // The row that starts about `seconds` before `row`.
  int rows_before(int row, double seconds) const {
    int r = row;
    while (r > 0 && seconds > 0) seconds -= row_seconds(--r);
    return r;
  }

  xm::Cell& at(int row, int ch) { return grid[size_t(row) * kChannels + size_t(ch)]; }

  // A note with its volume (0-64); with a length, a key-off after it.
  void note(int row, int ch, int note, int ins, int volume, int length = 0) {
    if (row < 0 || row >= rows) return;
    xm::Cell& c = at(row, ch);
    c.note = uint8_t(note);
    c.instrument = uint8_t(ins);
    c.volume = uint8_t(0x10 + std::min(64, std::max(0, volume)));
    if (length > 0 && row + length < rows && at(row + length, ch).note == 0) at(row + length, ch).note = xm::kKeyOff;
  }
  void key_off(int row, int ch) {
    if (row >= 0 && row < rows) at(row, ch).note = xm::kKeyOff;
  }
  void effect(int row, int ch, char fx, uint8_t param) {
    if (row < 0 || row >= rows) return;
    at(row, ch).effect = xm::fx(fx);
    at(row, ch).param = param;
  }
  const Chord& chord(int row) const { return chords[size_t(std::clamp(row, 0, rows - 1))]; }
};

// Chords of `bars_per_chord` bars each, from `row` for `bars` bars.
void progression(Song& s, int row, int bars, const std::vector<Chord>& chords, int bars_per_chord = 2) {
  for (int i = 0; i < bars * kRowsPerBar && row + i < s.rows; i++)
    s.chords[size_t(row + i)] = chords[size_t((i / kRowsPerBar / bars_per_chord) % chords.size())];
}
void hold_chord(Song& s, int row, int rows, Chord c) {
  for (int i = 0; i < rows && row + i < s.rows; i++) s.chords[size_t(row + i)] = c;
}

// ---------------------------------------------------------------------------
// Drums: one character per sixteenth; X accent, x normal, o soft.

int hit_volume(char c) { return c == 'X' ? 64 : c == 'x' ? 46 : c == 'o' ? 30 : 0; }

void drum_line(Song& s, int row, int ch, int ins, const char* steps, double level, int note = 49) {
  for (int i = 0; i < kRowsPerBar && steps[i]; i++) {
    const int v = hit_volume(steps[i]);
    if (v) s.note(row + i, ch, note, ins, int(v * level));
  }
}

enum class Drums { None, Hats, Pulse, Four, Busy, Half, Break, Heavy, Tick, Closing };

// One bar of drums from `row`; a fill on its last beat.
void drums(Song& s, int row, Drums style, double level, bool fill) {
  switch (style) {
    case Drums::None: return;
    case Drums::Hats:
      drum_line(s, row, cHat, music::kClosedHat, "o.x.o.x.o.x.o.x.", level * 0.5);
      break;
    case Drums::Tick:
      drum_line(s, row, cHat, music::kClosedHat, "..o...x...o...x.", level * 0.45);
      drum_line(s, row, cPerc, music::kOpenHat, "......o.......o.", level * 0.35);
      break;
    case Drums::Pulse:
      drum_line(s, row, cKick, music::kKick, "x...x...x...x...", level * 0.8);
      drum_line(s, row, cHat, music::kClosedHat, "..x...x...x...x.", level * 0.45);
      break;
    case Drums::Four:
      drum_line(s, row, cKick, music::kKick, "X...x...X...x...", level);
      drum_line(s, row, cSnare, music::kSnare, "....X.......X...", level * 0.8);
      drum_line(s, row, cHat, music::kClosedHat, "o.x.o.x.o.x.o.xo", level * 0.5);
      break;
    case Drums::Busy:
      drum_line(s, row, cKick, music::kKick, "X...x...X...x.x.", level);
      drum_line(s, row, cSnare, music::kSnare, "....X.......X...", level * 0.8);
      drum_line(s, row, cPerc, music::kClap, "....x.......x...", level * 0.5);
      drum_line(s, row, cHat, music::kClosedHat, "xoxoxoxoxoxoxoxo", level * 0.5);
      drum_line(s, row, cPerc, music::kOpenHat, "..............x.", level * 0.45);
      break;
    case Drums::Heavy:  // the machine room: toms under a straight kick
      drum_line(s, row, cKick, music::kKick, "X..xX...X..xX...", level);
      drum_line(s, row, cSnare, music::kSnare, "....X.......X..o", level * 0.8);
      drum_line(s, row, cHat, music::kClosedHat, "x.xox.xox.xox.xo", level * 0.45);
      drum_line(s, row, cPerc, music::kTom, "..o.......o.....", level * 0.6, 44);
      break;
    case Drums::Half:
      drum_line(s, row, cKick, music::kKick, "X.......x.x.....", level);
      drum_line(s, row, cSnare, music::kSnare, "........X.......", level * 0.9);
      drum_line(s, row, cHat, music::kClosedHat, "x.o.x.o.x.o.x.oo", level * 0.45);
      break;
    case Drums::Break:
      drum_line(s, row, cKick, music::kKick, "X.........x.....", level);
      drum_line(s, row, cSnare, music::kSnare, "....x.......x..o", level * 0.75);
      drum_line(s, row, cHat, music::kClosedHat, "..x...x...x...x.", level * 0.45);
      break;
    case Drums::Closing:  // a kick on every end picture, two a bar
      drum_line(s, row, cKick, music::kKick, "X.......X.......", level);
      drum_line(s, row, cSnare, music::kClap, "....o.......o...", level * 0.6);
      drum_line(s, row, cHat, music::kClosedHat, "..o...o...o...o.", level * 0.35);
      break;
  }
  if (fill && style != Drums::Hats && style != Drums::Pulse && style != Drums::Tick && style != Drums::Closing) {
    // The last beat of a phrase: a snare run and falling toms, the last
    // sixteenth left empty for the next phrase's downbeat.
    for (int i = 11; i < 15; i++) s.note(row + i, cSnare, 49, music::kSnare, int((34 + 8 * (i - 11)) * level));
    s.at(row + 15, cSnare) = xm::Cell{};
    const int toms[4] = {56, 53, 49, 46};
    for (int i = 0; i < 4; i++) s.note(row + 8 + 2 * i, cPerc, toms[i], music::kTom, int(48 * level));
  }
}

// A snare roll swelling over `rows` rows up to `row`, leaving the row
// before it empty, so that the hit on `row` stands out.
void roll_to(Song& s, int row, int rows, int from = 14, int to = 52) {
  for (int i = 0; i < rows - 1; i++) s.note(row - rows + i, cSnare, 49, music::kSnare, from + (to - from) * i / rows);
  s.at(row - 1, cSnare) = xm::Cell{};
}

// ---------------------------------------------------------------------------
// Bass: R root, O root an octave up, 5 the fifth, '-' key off, '.' hold.

void bass_bar(Song& s, int row, const char* steps, double level) {
  for (int i = 0; i < kRowsPerBar && steps[i]; i++) {
    const int r = row + i;
    const int root = note_of(s.chord(r).root, 2);
    int n = 0;
    switch (steps[i]) {
      case 'R': n = root; break;
      case 'O': n = root + 12; break;
      case '5': n = root + 7; break;
      case '-': s.key_off(r, cBass); break;
      default: break;
    }
    if (n) s.note(r, cBass, n, music::kBass, int((steps[i] == 'R' ? 60 : 50) * level));
  }
}

// ---------------------------------------------------------------------------
// Harmony: pad chords, arpeggios, bells, stabs.

std::vector<int> chord_tones(const Chord& c) { return {c.root, (c.root + (c.minor ? 3 : 4)) % 12, (c.root + 7) % 12}; }

// The chord in close position between D-4 and C#-5, so voices move little.
std::vector<int> close_chord(const Chord& c, int octave = 4) {
  std::vector<int> notes;
  for (int pc : chord_tones(c)) {
    int n = note_of(pc, octave);
    if (n < note_of(D, octave)) n += 12;
    notes.push_back(n);
  }
  std::sort(notes.begin(), notes.end());
  return notes;
}

void pad_chord(Song& s, int row, const Chord& c, int volume, int length, int ins = music::kPad) {
  const std::vector<int> notes = close_chord(c);
  const int channels[3] = {cPad1, cPad2, cPad3};
  // The chord spread across the stereo field: low tone left, high tone right.
  // A new instrument resets the channel's panning, so each note sets it again.
  const uint8_t pans[3] = {0x40, 0x80, 0xc0};
  for (int i = 0; i < 3; i++) {
    s.note(row, channels[i], notes[size_t(i)], ins, volume, length);
    if (pans[i] != 0x80 && s.at(row, channels[i]).effect == 0) s.effect(row, channels[i], '8', pans[i]);
  }
}

// Pads from `row` for `rows` rows, a new chord wherever the harmony changes.
void pads(Song& s, int row, int rows, int volume, int ins = music::kPad) {
  for (int r = row; r < row + rows; r++) {
    const bool change = r == row || s.chord(r).root != s.chord(r - 1).root || s.chord(r).minor != s.chord(r - 1).minor;
    if (!change) continue;
    int length = 0;
    while (r + length < row + rows && s.chord(r + length).root == s.chord(r).root) length++;
    pad_chord(s, r, s.chord(r), volume, length - 1, ins);
  }
}

enum class Arp { None, Eighths, Sixteenths };

void arp(Song& s, int row, int bars, Arp style, int volume, int octave = 4) {
  if (style == Arp::None) return;
  static const int order[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  const int step = style == Arp::Sixteenths ? 1 : 2;
  for (int i = 0; i < bars * kRowsPerBar; i += step) {
    const std::vector<int> t = chord_tones(s.chord(row + i));
    int tones[5];
    for (int j = 0; j < 5; j++) {
      tones[j] = note_of(t[size_t(j % 3)], octave + j / 3);
      if (j > 0 && tones[j] <= tones[j - 1]) tones[j] += 12;
    }
    const int k = order[(i % kRowsPerBar / step) % 8];
    const int accent = (i % 4 == 0) ? 0 : -10;
    s.note(row + i, cArp, tones[k], music::kPluck, volume + accent);
  }
}

void bells(Song& s, int row, int bars, int volume) {
  for (int b = 0; b < bars; b += 2) {
    const int r = row + b * kRowsPerBar;
    const std::vector<int> t = chord_tones(s.chord(r));
    s.note(r + 0, cBell, note_of(t[2], 5), music::kBell, volume);
    s.note(r + 6, cBell, note_of(t[0], 6), music::kBell, volume - 12);
    s.note(r + 12, cBell, note_of(t[1], 5), music::kBell, volume - 6);
    if (b + 1 < bars) s.note(r + 22, cBell, note_of(t[0], 5), music::kBell, volume - 14);
  }
}

// Chord stabs on the steps marked x (X louder).
void stabs(Song& s, int row, const char* steps, int volume) {
  for (int i = 0; i < kRowsPerBar && steps[i]; i++) {
    if (steps[i] != 'x' && steps[i] != 'X') continue;
    const std::vector<int> n = close_chord(s.chord(row + i), 4);
    const int v = steps[i] == 'X' ? volume : volume - 10;
    s.note(row + i, cStab, n[0], music::kStab, v);
    s.note(row + i, cPerc, n[2], music::kStab, v - 8);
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
// and panned to the right, away from the arpeggio. `bars` cuts it short (0: whole).
void melody(Song& s, int row, const std::string& text, int volume, int transpose = 0, bool echo = true,
            int ins = music::kLead, int bars = 0) {
  std::istringstream in(text);
  std::string t;
  const int end = bars ? row + bars * kRowsPerBar : s.rows;
  while (in >> t && row < end) {
    if (t == "|") continue;
    if (t == "-") {
      s.key_off(row, cLead);
      if (echo) s.key_off(row + 3, cEcho);
    } else if (t != ".") {
      const int n = parse_note(t) + transpose;
      s.note(row, cLead, n, ins, volume);
      if (echo) {
        s.note(row + 3, cEcho, n, ins, volume * 2 / 5);
        s.effect(row + 3, cEcho, '8', 0xb8);
      }
    }
    row++;
  }
  if (bars && row == end) {
    s.key_off(end, cLead);
    if (echo) s.key_off(end + 3, cEcho);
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
// Theme D over Dm C Bb A, a chord a bar.
const char* kThemeD =
    "D6 . . . C6 . . . A5 . . . F5 . . . | E5 . . . . . . . G5 . . . E5 . C5 . | "
    "D5 . . . F5 . . . Bb5 . . . A5 . . . | C#6 . . . . . . . A5 . . . - . . . | "
    "D6 . . . C6 . . . A5 . . . F5 . . . | G5 . . . E5 . . . C5 . . . E5 . G5 . | "
    "F5 . . . D5 . . . F5 . . . Bb5 . . . | A5 . . . . . . . . . . . - . . .";
// Theme E over F C Dm, two bars each: a brighter turn in the relative major.
const char* kThemeE =
    "F5 . . . A5 . . . C6 . . . A5 . G5 . | A5 . . . . . . . F5 . . . - . . . | "
    "G5 . . . E5 . . . C5 . . . E5 . G5 . | C6 . . . . . . . . . . . - . . . | "
    "D6 . . . C6 . . . A5 . . . F5 . . . | A5 . . . G5 . . . F5 . E5 . D5 . . .";
// The metaball theme, long notes over Dm Bb Gm A.
const char* kThemeM =
    "A5 . . . . . . . . . . . D6 . . . | F5 . . . . . . . E5 . . . . . . . | "
    "D5 . . . . . . . F5 . . . G5 . . . | Bb5 . . . . . . . A5 . G5 . F5 . . . | "
    "G5 . . . . . . . . . . . Bb5 . . . | A5 . . . . . . . . . . . E5 . . . | "
    "C#6 . . . . . . . . . . . . . . .";
// Theme C over Em C G D (part two).
const char* kThemeC =
    "E5 . . B4 . . E5 . G5 . . F#5 . . E5 . | B4 . . . . . . . - . . . . . . . | "
    "C5 . . E5 . . G5 . B5 . . A5 . . G5 . | E5 . . . . . . . - . . . . . . . | "
    "D5 . . G5 . . B5 . D6 . . C6 . . B5 . | A5 . . . G5 . . . . . . . - . . . | "
    "F#5 . . A5 . . D6 . C6 . . B5 . . A5 . | F#5 . . . . . . . . . . . - . . .";
// The closing's tune over Bb F C Dm: theme A's turn, slower.
const char* kThemeZ =
    "D5 . . . F5 . . . . . . . Bb5 . . . | A5 . . . . . . . F5 . . . - . . . | "
    "C5 . . . F5 . . . A5 . . . C6 . . . | A5 . . . . . . . - . . . . . . . | "
    "G5 . . . E5 . . . C5 . . . E5 . . . | G5 . . . . . . . - . . . . . . . | "
    "A5 . . . F5 . . . E5 . . . C5 . . . | D5 . . . . . . . . . . . - . . .";

const std::vector<Chord> kProgI = {{D, true}, {Bb, false}, {F, false}, {C, false}};
const std::vector<Chord> kProgII = {{G, true}, {Eb, false}, {Bb, false}, {F, false}};
const std::vector<Chord> kProgIII = {{D, true}, {C, false}, {Bb, false}, {A, false}};
const std::vector<Chord> kProgE = {{F, false}, {C, false}, {D, true}, {Bb, false}};
const std::vector<Chord> kProgM = {{D, true}, {Bb, false}, {G, true}, {A, false}};
const std::vector<Chord> kProgV = {{E, true}, {C, false}, {G, false}, {D, false}};
const std::vector<Chord> kProgZ = {{Bb, false}, {F, false}, {C, false}, {D, true}};

void crash_at(Song& s, int row, int volume = 56) { s.note(row, cFx, 49, music::kCrash, volume); }
// A riser that ends on `row`: it lasts 4 s at its pitch, whatever the tempo.
void riser_to(Song& s, int row, int volume = 48) { s.note(s.rows_before(row, 4.0), cFx, 49, music::kRiser, volume); }

// The hit on a moment: crash, the low boom, kick and the chord's root in the
// bass; `stab` adds the chord.
void hit(Song& s, int row, int volume = 60, bool stab = false) {
  crash_at(s, row, volume);
  s.note(row, cKick, 49, music::kKick, 64);
  s.note(row, cSnare, 37, music::kImpact, volume);
  s.note(row, cBass, note_of(s.chord(row).root, 2), music::kBass, 64);
  if (stab) {
    const std::vector<int> n = close_chord(s.chord(row), 4);
    s.note(row, cStab, n[0], music::kStab, volume);
    s.note(row, cPerc, n[2], music::kStab, volume - 6);
  }
}

// A span of bars with one groove.
struct Span {
  int row, bars;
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
  for (int b = 0; b < p.bars; b++) {
    const bool phrase_end = (b % 8) == 7 || b == p.bars - 1;
    drums(s, p.row + b * kRowsPerBar, p.drums, p.drum_level, phrase_end && p.bars >= 4);
    if (p.bass) bass_bar(s, p.row + b * kRowsPerBar, p.bass, p.bass_level);
  }
  if (p.pad_volume) pads(s, p.row, p.bars * kRowsPerBar, p.pad_volume);
  arp(s, p.row, p.bars, p.arp, p.arp_volume);
  if (p.bell_volume) bells(s, p.row, p.bars, p.bell_volume);
}

const char* kDrive = "R-R-O-R-R-O-R-O-";
const char* kGroove = "R..R..O.R..5..O.";
const char* kRun = "RRORRORRRRORRO5O";
const char* kHold = "R...............";
const char* kPulse = "R...R...R...R...";
const char* kHalf = "R.......R..R....";
const char* kClosingBass = "R.......R...5...";

// The bar rows of section `i`: its first row plus 16 per bar.
struct At {
  int first;
  int operator()(int bar, int row = 0) const { return first + bar * kRowsPerBar + row; }
};

// The tempo of every row and the music-sync commands.
void control(Song& s) {
  for (int row = 1; row < s.rows; row++) {
    const RowTime& t = s.plan.rows[size_t(row)];
    const RowTime& before = s.plan.rows[size_t(row - 1)];
    bool first = false;
    for (int k = 0; k < int(kSections.size()); k++) first |= s.start(k) == row;
    // On each section's first row too: the song loops into the closing.
    if (first || t.bpm != before.bpm) s.effect(row, cTempo, 'F', uint8_t(t.bpm));
    if (t.speed != before.speed) s.effect(row, cCtl, 'F', uint8_t(t.speed));
  }
  for (int row : {0, s.start(2), s.start(17)}) {
    if (s.at(row, cCtl).effect) throw std::logic_error("make_music: the sync row's control slot is taken");
    s.effect(row, cCtl, 'W', kSyncParam);
  }
}

Song compose() {
  Song s(plan_song(false));
  auto sec = [&](int k) { return At{s.start(k)}; };
  int i = 1;

  // The intro: a boom in the dark, pads and bells, a theme from the deep, a
  // pulse and a riser into part one.
  {
    const At b = sec(i++);
    progression(s, b(0), 16, kProgI);
    s.note(b(0), cSnare, 37, music::kImpact, 60);
    crash_at(s, b(0), 40);
    s.note(b(0), cBass, note_of(D, 2), music::kBass, 56, 3 * kRowsPerBar);
    play(s, {b(0), 4, Drums::None, 0, nullptr, 0, 40, Arp::None, 0, 44});
    play(s, {b(4), 4, Drums::None, 0, kHold, 0.6, 44, Arp::Eighths, 26, 40});
    play(s, {b(8), 4, Drums::Tick, 0.8, kHold, 0.7, 46, Arp::Eighths, 30, 36});
    play(s, {b(12), 4, Drums::Pulse, 0.8, kPulse, 0.8, 48, Arp::Sixteenths, 30, 0});
    melody(s, b(8), kThemeA, 34, -12, true);
    roll_to(s, b(16), 16);
    riser_to(s, b(16), 52);
  }
  // Part one: the groove arrives, then theme A twice.
  {
    const At b = sec(i++);
    progression(s, b(0), 18, kProgI);
    hit(s, b(0), 62);
    play(s, {b(0), 2, Drums::Four, 1.0, kDrive, 0.9, 44, Arp::None, 0, 0});
    play(s, {b(2), 8, Drums::Four, 1.0, kGroove, 0.9, 42, Arp::Eighths, 24, 0});
    melody(s, b(2), kThemeA, 50);
    crash_at(s, b(10));
    play(s, {b(10), 8, Drums::Busy, 1.0, kDrive, 0.9, 40, Arp::Sixteenths, 28, 0});
    melody(s, b(10), kThemeA, 52, 12);
  }
  // Chapter 1: theme B in G minor over busy drums; a bar of stabs to end.
  {
    const At b = sec(i++);
    progression(s, b(0), 8, kProgII);
    hold_chord(s, b(8), 16, Chord{Bb, false});
    hit(s, b(0), 60, true);
    play(s, {b(0), 8, Drums::Busy, 1.0, kRun, 0.85, 40, Arp::Sixteenths, 24, 0});
    melody(s, b(0), kThemeB, 50);
    pad_chord(s, b(8), Chord{Bb, false}, 38, 15);
    stabs(s, b(8), "X..x..x...X.x.x.", 52);
    bass_bar(s, b(8), "R..R..R...R.R.R.", 0.9);
    drum_line(s, b(8), cKick, music::kKick, "X..x..x...X.....", 1.0);
    roll_to(s, b(9), 6, 30, 60);
  }
  // Chapter 2: tension in half time, rising to the wall.
  {
    const At b = sec(i++);
    hold_chord(s, b(0), 32, Chord{Bb, false});
    hold_chord(s, b(2), 32, Chord{C, false});
    hold_chord(s, b(4), 16, Chord{A, false});
    hit(s, b(0), 58);
    play(s, {b(0), 5, Drums::Half, 1.0, kHalf, 1.0, 46, Arp::Sixteenths, 26, 0});
    for (int k = 0; k < 5; k++) stabs(s, b(k), "x.......x.......", 44);
    roll_to(s, b(5), 16, 20, 58);
    riser_to(s, b(5), 56);
  }
  // The wall: it vanishes on the hit; then only the pads and bells, and a
  // snare pick-up into chapter 3.
  {
    const At b = sec(i++);
    hold_chord(s, b(0), 28, Chord{D, true});
    hit(s, b(0), 64, true);
    pad_chord(s, b(0), Chord{D, true}, 50, 24);
    s.note(b(0, 2), cBell, note_of(A, 5), music::kBell, 44);
    s.note(b(0, 8), cBell, note_of(D, 6), music::kBell, 36);
    s.note(b(0, 14), cBell, note_of(F, 5), music::kBell, 40);
    s.note(b(0, 20), cBell, note_of(E, 5), music::kBell, 34);
    roll_to(s, b(0, 28), 4, 24, 56);
  }
  // Chapter 3: a short run of theme D over busy drums.
  {
    const At b = sec(i++);
    progression(s, b(0), 4, kProgIII, 1);
    hit(s, b(0), 60);
    play(s, {b(0), 4, Drums::Busy, 1.0, kDrive, 0.95, 40, Arp::Sixteenths, 26, 0});
    melody(s, b(0), kThemeD, 52, 0, true, music::kLead, 4);
  }
  // Chapter 4, the white hall: air, no kick; glass and bells over the
  // relative major, and a pulse that comes back before the machine room.
  {
    const At b = sec(i++);
    progression(s, b(0), 10, kProgE);
    hit(s, b(0), 60, true);
    play(s, {b(0), 8, Drums::Tick, 0.9, kHold, 0.7, 44, Arp::Eighths, 22, 40});
    melody(s, b(0), kThemeE, 48, 0, true, music::kGlass);
    melody(s, b(6), kThemeE, 44, 0, true, music::kGlass, 2);
    play(s, {b(8), 2, Drums::Pulse, 1.0, kPulse, 0.85, 44, Arp::Sixteenths, 28, 0});
    roll_to(s, b(10), 16);
    riser_to(s, b(10), 54);
  }
  // Chapter 5, the machine room: toms under the kick, theme D, theme B with
  // stabs, then a breakdown that builds.
  {
    const At b = sec(i++);
    progression(s, b(0), 8, kProgIII, 1);
    progression(s, b(8), 8, kProgII);
    progression(s, b(16), 6, kProgM, 2);
    hit(s, b(0), 62, true);
    play(s, {b(0), 8, Drums::Heavy, 1.0, kRun, 0.85, 40, Arp::None, 0, 0});
    melody(s, b(0), kThemeD, 52);
    crash_at(s, b(8), 58);
    play(s, {b(8), 8, Drums::Busy, 1.0, kDrive, 0.95, 38, Arp::Sixteenths, 24, 0});
    for (int k = 8; k < 16; k++) stabs(s, b(k), "x..x..x.........", 44);
    melody(s, b(8), kThemeB, 50, -12);
    crash_at(s, b(16), 50);
    play(s, {b(16), 4, Drums::Half, 0.9, kHalf, 0.9, 46, Arp::Eighths, 28, 0});
    play(s, {b(20), 2, Drums::Pulse, 1.0, kPulse, 0.9, 44, Arp::Sixteenths, 30, 0});
    roll_to(s, b(22), 16);
    riser_to(s, b(22), 54);
  }
  // Chapter 6: five beats, a stab and falling toms.
  {
    const At b = sec(i++);
    hold_chord(s, b(0), 20, Chord{A, false});
    hit(s, b(0), 64, true);
    const int toms[6] = {58, 56, 53, 51, 49, 46};
    for (int k = 0; k < 6; k++) s.note(b(0, 4 + 2 * k), cPerc, toms[k], music::kTom, 50);
    roll_to(s, b(0, 20), 4, 30, 60);
  }
  // Chapter 7: theme E, brighter, over a straight groove and plucked strings.
  {
    const At b = sec(i++);
    progression(s, b(0), 6, kProgE);
    hold_chord(s, b(6), 16, Chord{A, false});
    hit(s, b(0), 60);
    play(s, {b(0), 6, Drums::Four, 1.0, kGroove, 0.9, 40, Arp::Sixteenths, 28, 0});
    melody(s, b(0), kThemeE, 52);
    play(s, {b(6), 1, Drums::Break, 1.0, kHalf, 0.9, 46, Arp::Eighths, 28, 0});
    roll_to(s, b(7), 8, 30, 60);
  }
  // Chapter 8: the build to the metaball: theme A, then theme B with
  // everything.
  {
    const At b = sec(i++);
    progression(s, b(0), 8, kProgI);
    progression(s, b(8), 8, kProgII);
    hit(s, b(0), 62);
    play(s, {b(0), 8, Drums::Four, 1.0, kDrive, 0.9, 42, Arp::Eighths, 26, 0});
    melody(s, b(0), kThemeA, 52);
    crash_at(s, b(8), 60);
    play(s, {b(8), 8, Drums::Busy, 1.0, kRun, 0.9, 40, Arp::Sixteenths, 28, 0});
    melody(s, b(8), kThemeB, 54);
  }
  // Chapter 9: the groove stops; a drone and a riser announce the metaball.
  {
    const At b = sec(i++);
    hold_chord(s, b(0), 44, Chord{G, true});
    hit(s, b(0), 56, true);
    pad_chord(s, b(0), Chord{G, true}, 50, 40, music::kGlass);
    s.note(b(0, 16), cBell, note_of(D, 6), music::kBell, 40);
    s.note(b(0, 28), cBell, note_of(Bb, 5), music::kBell, 36);
    s.note(b(0, 36), cBell, note_of(A, 5), music::kBell, 40);
    for (int k = 0; k < 11; k++) s.note(b(0, 4 * k), cHat, 49, music::kClosedHat, 14 + 2 * k);
    roll_to(s, b(0, 44), 8, 20, 56);
    riser_to(s, b(0, 44), 56);
  }
  // The metaball's own theme: slower, half time, dark chords and glass; its
  // last frame is the next section's hit.
  {
    const At b = sec(i++);
    progression(s, b(0), 7, kProgM, 2);
    hit(s, b(0), 64, true);
    play(s, {b(0), 7, Drums::Half, 1.0, kHalf, 1.0, 50, Arp::Eighths, 22, 0});
    melody(s, b(0), kThemeM, 54, 0, true, music::kGlass);
    bells(s, b(4), 3, 38);
    roll_to(s, b(7), 8, 30, 62);
  }
  // The climax: theme A, theme B over the machine room's drums and stabs,
  // theme A an octave up; then a build to the door.
  {
    const At b = sec(i++);
    progression(s, b(0), 8, kProgI);
    progression(s, b(8), 8, kProgII);
    progression(s, b(16), 8, kProgI);
    progression(s, b(24), 4, kProgIII, 1);
    hit(s, b(0), 64, true);
    play(s, {b(0), 8, Drums::Busy, 1.0, kDrive, 0.95, 42, Arp::Sixteenths, 28, 0});
    melody(s, b(0), kThemeA, 54);
    crash_at(s, b(8), 60);
    play(s, {b(8), 8, Drums::Heavy, 1.0, kRun, 0.9, 40, Arp::Eighths, 26, 0});
    for (int k = 8; k < 16; k++) stabs(s, b(k), "X.....x.....x...", 46);
    melody(s, b(8), kThemeB, 54);
    play(s, {b(16), 8, Drums::Busy, 1.0, kDrive, 0.95, 42, Arp::Sixteenths, 28, 0});
    crash_at(s, b(16), 60);
    melody(s, b(16), kThemeA, 52, 12);
    play(s, {b(24), 4, Drums::Pulse, 1.0, kPulse, 0.9, 44, Arp::Sixteenths, 30, 0});
    for (int k = 24; k < 28; k++) stabs(s, b(k), "X.......x.......", 48);
    roll_to(s, b(28), 16);
    riser_to(s, b(28), 56);
  }
  // The door: it goes out on the hit; part one's end thins out, bells recall
  // the theme, and a build to the shutter.
  {
    const At b = sec(i++);
    progression(s, b(0), 6, kProgI);
    progression(s, b(6), 4, kProgII, 1);
    hit(s, b(0), 64, true);
    play(s, {b(0), 6, Drums::Break, 0.8, kHalf, 0.8, 46, Arp::Eighths, 26, 42});
    melody(s, b(0), kThemeA, 40, 12, true, music::kGlass, 6);
    play(s, {b(6), 4, Drums::Pulse, 1.0, kPulse, 0.9, 44, Arp::Sixteenths, 30, 0});
    roll_to(s, b(10), 16);
    riser_to(s, b(10), 56);
  }
  // The shutter: the hit, then a two-beat snare roll into part two.
  {
    const At b = sec(i++);
    hold_chord(s, b(0), 8, Chord{B, false});
    hit(s, b(0), 60, true);
    roll_to(s, b(0, 8), 6, 24, 62);
  }
  // Part two, in E minor and faster: out of the white, theme C twice, a tag
  // with stabs, and the last bars on E minor.
  {
    const At b = sec(i++);
    progression(s, b(0), 22, kProgV);
    hold_chord(s, b(22), 32, Chord{E, true});
    hit(s, b(0), 64);
    play(s, {b(0), 2, Drums::None, 0, kHold, 0.8, 50, Arp::Eighths, 26, 44});
    play(s, {b(2), 8, Drums::Four, 1.0, kGroove, 0.9, 42, Arp::Eighths, 26, 0});
    melody(s, b(2), kThemeC, 50);
    crash_at(s, b(10), 60);
    play(s, {b(10), 8, Drums::Busy, 1.0, kDrive, 0.95, 40, Arp::Sixteenths, 28, 0});
    melody(s, b(10), kThemeC, 52, 12);
    crash_at(s, b(18), 58);
    play(s, {b(18), 4, Drums::Heavy, 1.0, kRun, 0.9, 40, Arp::Sixteenths, 26, 0});
    for (int k = 18; k < 22; k++) stabs(s, b(k), "X..x..x...x..x..", 48);
    melody(s, b(18), kThemeC, 46, 0, true, music::kGlass, 4);
    crash_at(s, b(22), 54);
    s.note(b(22), cKick, 49, music::kKick, 60);
    s.note(b(22), cBass, note_of(E, 2), music::kBass, 56, 2 * kRowsPerBar - 4);
    pad_chord(s, b(22), Chord{E, true}, 48, 2 * kRowsPerBar - 4);
    s.note(b(22), cLead, note_of(B, 5), music::kLead, 40, 2 * kRowsPerBar - 4);
    bells(s, b(22), 2, 36);
    roll_to(s, b(24), 8, 20, 50);
  }
  // The closing under the end pictures: a kick, the bass and a bell on each
  // picture, a slow tune on glass over Bb F C Dm; it loops.
  {
    const At b = sec(i++);
    progression(s, b(0), 8, kProgZ);
    hit(s, b(0), 56);
    play(s, {b(0), 8, Drums::Closing, 1.0, kClosingBass, 0.9, 40, Arp::None, 0, 0});
    for (int k = 0; k < 16; k++) {
      const int r = b(0, 8 * k);
      const std::vector<int> t = chord_tones(s.chord(r));
      s.note(r, cBell, note_of(t[k % 2 ? 2 : 0], 5), music::kBell, k % 2 ? 36 : 44);
      s.note(r + 4, cArp, note_of(t[1], 5), music::kPluck, 22);
    }
    melody(s, b(0), kThemeZ, 42, 0, true, music::kGlass);
  }

  control(s);

  // Dynamics: the global volume per section (0-64), from `from` swelling to
  // `to`.
  struct Level {
    int from, to;
  };
  const Level levels[] = {
      {40, 40},  // count-in
      {34, 56},  // intro
      {58, 60},  // part one
      {60, 60},  // chapter 1
      {56, 60},  // chapter 2
      {62, 50},  // wall
      {62, 62},  // chapter 3
      {56, 44},  // chapter 4
      {60, 58},  // chapter 5
      {60, 60},  // chapter 6
      {58, 58},  // chapter 7
      {58, 64},  // chapter 8
      {58, 50},  // chapter 9
      {58, 60},  // metaball
      {64, 64},  // climax
      {62, 54},  // door
      {58, 60},  // shutter
      {64, 56},  // part two
      {54, 54},  // closing
  };
  static_assert(std::size(levels) == 19);
  for (size_t k = 0; k < kSections.size(); k++) {
    const int r0 = s.start(int(k)), r1 = k + 1 < kSections.size() ? s.start(int(k + 1)) : s.rows;
    int last = -1;
    for (int row = r0; row < r1; row++) {
      const int g = levels[k].from + (levels[k].to - levels[k].from) * (row - r0) / std::max(1, r1 - r0);
      if (g == last) continue;
      // The first channel with a free effect slot on this row takes it.
      for (int ch : {int(cCtl), int(cTempo), int(cFx), int(cBell), int(cArp)})
        if (s.at(row, ch).effect == 0) {
          s.effect(row, ch, 'G', uint8_t(g));
          last = g;
          break;
        }
    }
  }
  return s;
}

// The song cut into patterns: a new pattern at each section (so that the
// closing's first order is where the song loops) and every 64 rows within.
xm::Module to_module(const Song& s) {
  const int closing = s.start(int(kSections.size()) - 1);
  xm::Module m;
  m.name = "Vandrel II";
  m.channels = kChannels;
  m.speed = s.plan.rows[0].speed;
  m.bpm = s.plan.rows[0].bpm;
  std::vector<int> cuts;
  for (int k = 0; k < int(kSections.size()); k++) cuts.push_back(s.start(k));
  cuts.push_back(s.rows);
  int restart = -1;
  for (size_t k = 0; k + 1 < cuts.size(); k++) {
    // The count-in and the intro share patterns.
    if (k == 0) continue;
    const int from = k == 1 ? 0 : cuts[k];
    for (int start = from; start < cuts[k + 1]; start += 64) {
      const int rows = std::min(64, cuts[k + 1] - start);
      xm::Pattern p(rows, kChannels);
      for (int r = 0; r < rows; r++)
        for (int c = 0; c < kChannels; c++) p.at(r, c) = s.grid[size_t(start + r) * kChannels + size_t(c)];
      if (start == closing) restart = int(m.orders.size());
      m.orders.push_back(uint8_t(m.patterns.size()));
      m.patterns.push_back(std::move(p));
    }
  }
  m.restart = restart;
  m.instruments = music::make_instruments();
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "--plan")) {
    std::fprintf(stderr, "usage: make_music <output.xm> [--plan]\n");
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  if (argc == 3) plan_song(true);
  std::vector<uint8_t> bytes;
  int rows = 0;
  try {
    Song song = compose();
    rows = song.rows;
    bytes = xm::write(to_module(song));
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
  std::printf("vandrel2.xm: %zu bytes, %d rows, written in %.0f ms\n", bytes.size(), rows, ms);
  return 0;
}
