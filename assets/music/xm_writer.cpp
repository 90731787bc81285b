/*
 * Serialises a Module into the bytes of an XM file, little-endian throughout. write checks the
 * counts, emits the fixed header and a 256-entry order table, then each pattern through
 * pack_pattern and each instrument through instrument. All output is appended to one Out buffer.
 * The only backward write is each instrument's header size, which put32 patches once that header
 * is complete. After each instrument header come all of its sample headers, then all of its
 * delta-coded sample data.
 */
#include "xm_writer.h"

#include <algorithm>
#include <stdexcept>

namespace xm {

namespace {

// Byte sink where every writer appends little-endian, so u32(0x0104) yields 04 01 00 00.
struct Out {
  std::vector<uint8_t> b;
  void u8(uint32_t v) { b.push_back(uint8_t(v)); }
  void u16(uint32_t v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  // Writes exactly n bytes: longer strings are truncated and shorter ones padded with zeros, so
  // fixed-width name fields keep their size.
  void text(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; i++) u8(i < s.size() ? uint8_t(s[i]) : 0);
  }
  void zeros(size_t n) { b.insert(b.end(), n, 0); }
  // Overwrites four bytes that were already written at offset at; the caller must have reserved
  // them, as instrument does with u32(0).
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  }
};

// Packs into a temporary buffer first, because the pattern header carries the packed size ahead of
// the data.
void pack_pattern(Out& o, const Pattern& p) {
  Out data;
  for (int r = 0; r < p.rows; r++) {
    for (int c = 0; c < p.channels; c++) {
      const Cell& cell = p.at(r, c);
      // Bit 7 marks a packed cell and bits 0-4 say which of the five fields follow; zero fields
      // are left out, so an empty cell costs the single byte 0x80.
      uint8_t flags = 0x80;
      if (cell.note) flags |= 0x01;
      if (cell.instrument) flags |= 0x02;
      if (cell.volume) flags |= 0x04;
      if (cell.effect) flags |= 0x08;
      if (cell.param) flags |= 0x10;
      // With all five fields present the flag byte would save nothing, so the cell is written as
      // five plain bytes; the first byte's bit 7 tells the two forms apart.
      if (flags == 0x9F) {
        data.u8(cell.note);
        data.u8(cell.instrument);
        data.u8(cell.volume);
        data.u8(cell.effect);
        data.u8(cell.param);
        continue;
      }
      data.u8(flags);
      if (cell.note) data.u8(cell.note);
      if (cell.instrument) data.u8(cell.instrument);
      if (cell.volume) data.u8(cell.volume);
      if (cell.effect) data.u8(cell.effect);
      if (cell.param) data.u8(cell.param);
    }
  }
  // The packed size must fit the 16-bit field below.
  if (data.b.size() > 0xFFFF) throw std::runtime_error("xm: pattern too large");
  // Header length 9 = 4 + 1 + 2 + 2: this field, packing type 0, row count, packed size.
  o.u32(9);
  o.u8(0);
  o.u16(uint32_t(p.rows));
  o.u16(uint32_t(data.b.size()));
  o.b.insert(o.b.end(), data.b.begin(), data.b.end());
}

// Always writes 12 tick/value slots (48 bytes); points past the twelfth are dropped and missing
// slots are zero.
void envelope_points(Out& o, const Envelope& e) {
  for (size_t i = 0; i < 12; i++) {
    if (i < e.points.size()) {
      o.u16(e.points[i].first);
      o.u16(e.points[i].second);
    } else {
      o.u32(0);
    }
  }
}

// Bit 0 turns the envelope on, bit 1 sustain, bit 2 loop; a negative index means unused, and an
// envelope with no points is off whatever its indices.
uint8_t envelope_type(const Envelope& e) {
  if (e.points.empty()) return 0;
  uint8_t t = 1;
  if (e.sustain >= 0) t |= 2;
  if (e.loop_start >= 0 && e.loop_end >= 0) t |= 4;
  return t;
}

void instrument(Out& o, const Instrument& ins) {
  // The patched size counts from start, the size field itself: 29 bytes without samples, 263 with
  // them.
  const size_t start = o.b.size();
  o.u32(0);  // size, patched below
  o.text(ins.name, 22);
  o.u8(0);
  o.u16(uint32_t(ins.samples.size()));
  if (!ins.samples.empty()) {
    o.u32(40);
    o.zeros(96);  // every note plays sample 0
    envelope_points(o, ins.volume_envelope);
    envelope_points(o, ins.panning_envelope);
    o.u8(uint32_t(std::min<size_t>(ins.volume_envelope.points.size(), 12)));
    o.u8(uint32_t(std::min<size_t>(ins.panning_envelope.points.size(), 12)));
    // Negative indices become 0 here; envelope_type's bits decide whether they are used.
    o.u8(uint32_t(std::max(ins.volume_envelope.sustain, 0)));
    o.u8(uint32_t(std::max(ins.volume_envelope.loop_start, 0)));
    o.u8(uint32_t(std::max(ins.volume_envelope.loop_end, 0)));
    o.u8(uint32_t(std::max(ins.panning_envelope.sustain, 0)));
    o.u8(uint32_t(std::max(ins.panning_envelope.loop_start, 0)));
    o.u8(uint32_t(std::max(ins.panning_envelope.loop_end, 0)));
    o.u8(envelope_type(ins.volume_envelope));
    o.u8(envelope_type(ins.panning_envelope));
    o.u8(ins.vibrato_type);
    o.u8(ins.vibrato_sweep);
    o.u8(ins.vibrato_depth);
    o.u8(ins.vibrato_rate);
    o.u16(ins.fadeout);
    o.zeros(22);
  }
  o.put32(start, uint32_t(o.b.size() - start));

  for (const Sample& s : ins.samples) {
    const uint32_t width = s.sixteen_bit ? 2 : 1;
    // Lengths and loop points are in bytes, so 16-bit samples double them: 1000 points with loop
    // start 200 write 2000 and 400.
    o.u32(uint32_t(s.data.size()) * width);
    o.u32(s.loop_start * width);
    o.u32(s.loop_length * width);
    o.u8(s.volume);
    o.u8(uint8_t(s.finetune));
    o.u8(uint32_t(s.loop_type & 3) | (s.sixteen_bit ? 0x10 : 0));
    o.u8(s.panning);
    o.u8(uint8_t(s.relative_note));
    o.u8(0);
    o.text(s.name, 22);
  }
  for (const Sample& s : ins.samples) {
    // Each value is stored as its difference from the previous one, starting from 0: 100, 150, 120
    // become 100, 50, -30.
    int16_t last = 0;
    for (int16_t v : s.data) {
      if (s.sixteen_bit) {
        o.u16(uint16_t(int16_t(v - last)));
        last = v;
      } else {
        // 8-bit output keeps only the high byte, and the delta runs on those bytes.
        const int8_t v8 = int8_t(v >> 8);
        o.u8(uint8_t(int8_t(v8 - int8_t(last))));
        last = v8;
      }
    }
  }
}

}  // namespace

std::vector<uint8_t> write(const Module& m) {
  // All range checks come before any byte is written.
  if (m.orders.empty() || m.orders.size() > 256) throw std::runtime_error("xm: 1 to 256 orders");
  if (m.patterns.size() > 256) throw std::runtime_error("xm: too many patterns");
  if (m.instruments.size() > 128) throw std::runtime_error("xm: too many instruments");
  if (m.channels < 1 || m.channels > 32) throw std::runtime_error("xm: 1 to 32 channels");
  Out o;
  o.text("Extended Module: ", 17);
  o.text(m.name, 20);
  o.u8(0x1A);
  o.text(m.tracker, 20);
  o.u16(0x0104);
  // Header size 276 counts from this field: 4 + eight 16-bit fields + the 256-byte order table.
  o.u32(276);
  o.u16(uint32_t(m.orders.size()));
  o.u16(uint32_t(m.restart));
  o.u16(uint32_t(m.channels));
  o.u16(uint32_t(m.patterns.size()));
  o.u16(uint32_t(m.instruments.size()));
  o.u16(1);  // linear frequency table
  o.u16(uint32_t(m.speed));
  o.u16(uint32_t(m.bpm));
  for (size_t i = 0; i < 256; i++) o.u8(i < m.orders.size() ? m.orders[i] : 0);
  for (const Pattern& p : m.patterns) {
    // Every pattern must have the module's channel count, since the header stores only one.
    if (p.channels != m.channels) throw std::runtime_error("xm: pattern width differs from the module's");
    pack_pattern(o, p);
  }
  for (const Instrument& ins : m.instruments) instrument(o, ins);
  return o.b;
}

}  // namespace xm
