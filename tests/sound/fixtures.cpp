/*
 * Builds small module files in memory for the sound tests and writes them to disk: an XM through
 * xm::write, and an S3M and a four-channel MOD laid out byte by byte. The XM and the S3M carry the
 * same two-channel song, with W sync commands placed around a pattern delay, a row loop, a pattern
 * break and a position jump, so both share one expected list of sync calls. Helpers in the
 * anonymous namespaces fill single pattern cells, pack S3M patterns and store little-endian
 * fields.
 */
#include "fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "xm_writer.h"

namespace fixtures {

namespace {

// One 64-sample square wave, 32 samples at +6000 then 32 at -6000, looped over its whole length so
// it sounds as long as the note is held.
xm::Instrument square_instrument() {
  xm::Instrument ins;
  ins.name = "square";
  xm::Sample s;
  for (int i = 0; i < 64; i++) s.data.push_back(int16_t(i < 32 ? 6000 : -6000));
  s.loop_type = 1;
  s.loop_length = 64;
  ins.samples.push_back(s);
  return ins;
}

// w puts the W command in a cell and e puts in any effect letter; both leave the cell's note and
// instrument as they were.
void w(xm::Pattern& p, int row, int ch, uint8_t param) {
  p.at(row, ch).effect = xm::fx('W');
  p.at(row, ch).param = param;
}

void e(xm::Pattern& p, int row, int ch, char effect, uint8_t param) {
  p.at(row, ch).effect = xm::fx(effect);
  p.at(row, ch).param = param;
}

}  // namespace

std::vector<uint8_t> sync_xm() {
  xm::Module m;
  m.name = "sync fixture";
  m.channels = 2;
  m.speed = 3;
  m.bpm = 125;
  m.orders = {0, 1, 2};
  xm::Pattern p0(16, 2), p1(8, 2), p2(4, 2);
  p0.at(0, 0).note = 49;
  p0.at(0, 0).instrument = 1;
  w(p0, 0, 0, 0x01);
  w(p0, 4, 0, 0x02);
  e(p0, 4, 1, 'E', 0xE2);  // pattern delay: the row lasts three times as long
  w(p0, 8, 0, 0x03);
  e(p0, 8, 1, 'E', 0x60);  // loop start
  e(p0, 9, 1, 'E', 0x61);  // play rows 8-9 once more
  w(p0, 12, 0, 0x04);
  e(p0, 12, 1, 'D', 0x02);  // break to row 2 of the next pattern
  w(p1, 2, 0, 0x05);
  e(p1, 5, 1, 'B', 0x02);  // jump to order 2
  w(p2, 0, 0, 0x06);
  w(p2, 1, 0, 0x07);
  w(p2, 1, 1, 0x08);
  m.patterns = {p0, p1, p2};
  m.instruments = {square_instrument()};
  return xm::write(m);
}

// Expected calls as {param, position, row}. W3 appears twice because E61 plays rows 8 and 9 once
// more. D02 lands on row 2 of order 1, so W5 reports position 1, row 2. B02 skips the rest of
// order 1, and order 2's row 1 holds two W commands, listed channel 0 first.
std::vector<Sync> sync_xm_first_pass() {
  return {{1, 0, 0}, {2, 0, 4}, {3, 0, 8}, {3, 0, 8}, {4, 0, 12}, {5, 1, 2}, {6, 2, 0}, {7, 2, 1}, {8, 2, 1}};
}

namespace {

struct S3mCell {
  int row, ch;
  uint8_t note, ins, cmd, info;
};

// Packs one 64-row S3M pattern: a two-byte length, then for each row one entry per cell, and a 0
// byte that ends the row. An entry holds the channel, or'd with 0x20 when note and instrument
// follow and with 0x80 when command and info follow.
std::vector<uint8_t> s3m_pattern(const std::vector<S3mCell>& cells) {
  std::vector<uint8_t> d = {0, 0};
  for (int row = 0; row < 64; row++) {
    for (const S3mCell& c : cells) {
      if (c.row != row) continue;
      uint8_t what = uint8_t(c.ch);
      if (c.note) what |= 0x20;
      if (c.cmd) what |= 0x80;
      d.push_back(what);
      if (c.note) {
        d.push_back(c.note);
        d.push_back(c.ins);
      }
      if (c.cmd) {
        d.push_back(c.cmd);
        d.push_back(c.info);
      }
    }
    d.push_back(0);
  }
  // The stored length counts its own two bytes; an empty pattern is 2 + 64 end bytes = 66.
  d[0] = uint8_t(d.size());
  d[1] = uint8_t(d.size() >> 8);
  return d;
}

// Stores the low 16 bits little-endian at `at`; the buffer must already reach at + 1, because
// nothing is appended.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// Pads with zeros to a multiple of 16, because S3M offsets are stored as 16-byte paragraph
// numbers.
void align16(std::vector<uint8_t>& b) {
  while (b.size() % 16) b.push_back(0);
}

}  // namespace

std::vector<uint8_t> sync_s3m() {
  // Command numbers for W, S, C and B: S carries the pattern delay (E2) and the loop start and end
  // (B0, B1), C the break and B the jump, cell for cell as in sync_xm.
  constexpr uint8_t W = 23, S = 19, C = 3, B = 2;
  std::vector<std::vector<uint8_t>> patterns = {
      s3m_pattern({{0, 0, 0x40, 1, W, 0x01},
                   {4, 0, 0, 0, W, 0x02},
                   {4, 1, 0, 0, S, 0xE2},
                   {8, 0, 0, 0, W, 0x03},
                   {8, 1, 0, 0, S, 0xB0},
                   {9, 1, 0, 0, S, 0xB1},
                   {12, 0, 0, 0, W, 0x04},
                   {12, 1, 0, 0, C, 0x02}}),
      s3m_pattern({{2, 0, 0, 0, W, 0x05}, {5, 1, 0, 0, B, 0x02}}),
      s3m_pattern({{0, 0, 0, 0, W, 0x06}, {1, 0, 0, 0, W, 0x07}, {1, 1, 0, 0, W, 0x08}}),
  };
  // A 96-byte header. Speed 3 and tempo 125 at bytes 49 and 50 match the XM's.
  std::vector<uint8_t> b(96, 0);
  std::memcpy(b.data(), "sync fixture", 12);
  b[28] = 0x1A;
  b[29] = 16;
  put16(b, 32, 4);  // orders
  put16(b, 34, 1);  // instruments
  put16(b, 36, uint32_t(patterns.size()));
  put16(b, 40, 0x1320);
  put16(b, 42, 2);
  std::memcpy(b.data() + 44, "SCRM", 4);
  b[48] = 64;
  b[49] = 3;
  b[50] = 125;
  b[51] = 0xB0;
  // Channel settings: 0 and 8 for the two used channels, 255 for the other 30.
  for (int i = 0; i < 32; i++) b[64 + i] = i == 0 ? 0 : i == 1 ? 8 : 255;
  // Three orders and a closing 255; the header's order count of 4 includes it.
  const uint8_t orders[4] = {0, 1, 2, 255};
  b.insert(b.end(), orders, orders + 4);
  // Parapointer table: one slot for the instrument, then one per pattern, each filled in once that
  // block's offset is known.
  const size_t ins_table = b.size();
  b.resize(b.size() + 2 + 2 * patterns.size());
  align16(b);
  // The instrument and its sample.
  const size_t ins = b.size();
  put16(b, ins_table, uint32_t(ins / 16));
  b.resize(ins + 80);
  b[ins] = 1;
  put32(b, ins + 16, 64);  // length
  put32(b, ins + 20, 0);
  put32(b, ins + 24, 64);  // loop end
  b[ins + 28] = 48;
  b[ins + 31] = 1;  // looped
  put32(b, ins + 32, 8363);
  std::memcpy(b.data() + ins + 48, "square", 6);
  std::memcpy(b.data() + ins + 76, "SCRS", 4);
  align16(b);
  const size_t data = b.size();
  // The sample data offset is a 24-bit paragraph number: its high byte at +13, its low word at
  // +14.
  b[ins + 13] = uint8_t((data / 16) >> 16);
  put16(b, ins + 14, uint32_t((data / 16) & 0xFFFF));
  // 64 bytes of square wave, 32 high then 32 low, matching the length and loop end set above.
  for (int i = 0; i < 64; i++) b.push_back(i < 32 ? 0xC0 : 0x40);
  // Each pattern starts on a paragraph boundary, and its table slot gets offset / 16.
  for (size_t p = 0; p < patterns.size(); p++) {
    align16(b);
    put16(b, ins_table + 2 + 2 * p, uint32_t(b.size() / 16));
    b.insert(b.end(), patterns[p].begin(), patterns[p].end());
  }
  return b;
}

// The S3M plays the same song, so the expected calls are the XM's.
std::vector<Sync> sync_s3m_first_pass() { return sync_xm_first_pass(); }

// Sample 1's 30-byte record starts at 20: length 32 words (64 bytes), volume 64, loop start 0 and
// loop length 32 words. The pattern and then the sample data follow the 1084-byte header.
std::vector<uint8_t> small_mod() {
  std::vector<uint8_t> b(1084, 0);
  std::memcpy(b.data(), "small mod", 9);
  uint8_t* s = b.data() + 20;
  std::memcpy(s, "square", 6);
  s[22] = 0;
  s[23] = 32;  // 32 words
  s[25] = 64;
  s[26] = 0;
  s[27] = 0;
  s[28] = 0;
  s[29] = 32;
  // Byte 29 of each of the other 30 records is the low byte of the loop length, set to 1 word.
  for (int i = 1; i < 31; i++) b[20 + 30 * i + 29] = 1;  // empty samples: loop length 1
  // Song length of one order; the order table from byte 952 stays zero, so it names pattern 0.
  b[950] = 1;
  b[951] = 127;
  std::memcpy(b.data() + 1080, "M.K.", 4);
  std::vector<uint8_t> pattern(64 * 4 * 4, 0);
  const int period = 428;
  // Row 0, channel 0: sample 1 and period 428. 428 is 0x1AC, so byte 0 = (1 & 0xF0) | 0x01 = 0x01
  // and byte 1 = 0xAC; the sample's low nibble goes into the top of byte 2.
  pattern[0] = uint8_t((1 & 0xF0) | (period >> 8));
  pattern[1] = uint8_t(period & 0xFF);
  pattern[2] = uint8_t((1 & 0x0F) << 4);
  b.insert(b.end(), pattern.begin(), pattern.end());
  // 64 signed bytes, +40 then -40, written after the single pattern.
  for (int i = 0; i < 64; i++) b.push_back(uint8_t(i < 32 ? 40 : -40));
  return b;
}

// True only if the file opens, every byte is written and the close succeeds. An empty vector skips
// fwrite and still leaves an empty file.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace fixtures
