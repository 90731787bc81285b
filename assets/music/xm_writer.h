// A writer of FastTracker 2 modules (XM, version 1.04): patterns packed, 16-
// or 8-bit delta-coded samples, instruments with volume and panning envelopes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xm {

constexpr uint8_t kKeyOff = 97;

// Effect numbers: 0-9, then A=10 ... Z=35.
constexpr uint8_t fx(char c) { return uint8_t(c <= '9' ? c - '0' : c - 'A' + 10); }

struct Cell {
  uint8_t note = 0;        // 1 = C-0 ... 96 = B-7, 97 = key off, 0 = none
  uint8_t instrument = 0;  // 1-based, 0 = none
  uint8_t volume = 0;      // volume column byte (0x10-0x50: volume 0-64)
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct Pattern {
  int rows = 64;
  int channels = 0;
  std::vector<Cell> cells;  // row-major
  Pattern() = default;
  Pattern(int rows_, int channels_) : rows(rows_), channels(channels_), cells(size_t(rows_ * channels_)) {}
  Cell& at(int row, int channel) { return cells[size_t(row * channels + channel)]; }
  const Cell& at(int row, int channel) const { return cells[size_t(row * channels + channel)]; }
};

struct Envelope {
  std::vector<std::pair<uint16_t, uint16_t>> points;  // tick, value 0-64
  int sustain = -1;
  int loop_start = -1, loop_end = -1;
};

struct Sample {
  std::string name;
  std::vector<int16_t> data;
  bool sixteen_bit = true;
  uint32_t loop_start = 0, loop_length = 0;  // in sample points
  int loop_type = 0;                         // 0 none, 1 forward, 2 ping-pong
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relative_note = 0;
};

struct Instrument {
  std::string name;
  std::vector<Sample> samples;  // one sample serves every note
  Envelope volume_envelope, panning_envelope;
  uint16_t fadeout = 0;
  uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

struct Module {
  std::string name;
  std::string tracker = "varn xm writer";
  int channels = 8;
  int restart = 0;
  int speed = 6;
  int bpm = 125;
  std::vector<uint8_t> orders;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

// The file's bytes.
std::vector<uint8_t> write(const Module& module);

}  // namespace xm
