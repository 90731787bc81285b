/*
 * Checks a module file's structure for one of three formats and lifts its sync commands out of the
 * pattern data. detect_format picks the format by signature, and scan_module dispatches to
 * scan_xm, scan_s3m or scan_mod. Each scanner follows the file's chain of headers, patterns,
 * instruments and samples, checking every range with inside before it reads. The XM and S3M
 * scanners record sync cells in a local vector and zero those command bytes in the buffer. Only on
 * success does scan_module sort the cells and append them to the caller's vector; the MOD scan
 * neither records nor modifies anything.
 */
#include "sound/module_scan.h"

#include <algorithm>
#include <cstring>

#include "sound/errors.h"

namespace sound {

namespace {

// Little- and big-endian loads; the caller has checked the range.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// Command numbers that mark a sync cell; any cell carrying one is recorded and then zeroed.
constexpr uint8_t kXmSync = 32;   // effect W
constexpr uint8_t kS3mSync = 23;  // command W
constexpr int kMaxChannels = 64;

// Whether [offset, offset + length) lies inside a file of `size` bytes, in
// 64-bit arithmetic so that no sum wraps.
bool inside(uint64_t offset, uint64_t length, size_t size) {
  // Testing offset <= size first keeps size - offset from underflowing; e.g. size 100, offset 90,
  // length 20: 20 <= 10 fails.
  return offset <= size && length <= size - offset;
}

int scan_xm(uint8_t* d, size_t size, std::vector<SyncCell>& found) {
  if (size < 80) return errTruncated;
  const uint16_t version = le16(d + 58);
  if (version < 0x0104) return errBadVersion;
  // The header size is counted from offset 60 and must cover 20 fixed bytes plus at least one
  // order entry.
  const uint32_t header_size = le32(d + 60);
  if (header_size < 20 + 1) return errBadHeader;
  if (!inside(60, header_size, size)) return errTruncated;
  const uint16_t song_length = le16(d + 64);
  const uint16_t channels = le16(d + 68);
  const uint16_t patterns = le16(d + 70);
  const uint16_t instruments = le16(d + 72);
  if (channels == 0 || channels > kMaxChannels) return errTooManyChannels;
  if (patterns > 256) return errTooManyPatterns;
  if (instruments > 255) return errTooManyInstruments;
  if (song_length == 0 || song_length > 256) return errBadOrders;
  // The order table follows those 20 bytes, so song_length entries must fit inside header_size.
  if (uint64_t(20) + song_length > header_size) return errBadHeader;

  uint64_t off = 60 + uint64_t(header_size);
  for (uint32_t p = 0; p < patterns; p++) {
    // Each pattern header holds its own length at +0, rows at +5 and packed size at +7, so it
    // needs 9 bytes.
    if (!inside(off, 9, size)) return errTruncated;
    const uint32_t pattern_header = le32(d + off);
    const uint16_t rows = le16(d + off + 5);
    const uint16_t packed = le16(d + off + 7);
    if (pattern_header < 9) return errBadPatterns;
    if (rows == 0 || rows > 256) return errBadPatterns;
    const uint64_t start = off + pattern_header;
    if (!inside(start, packed, size)) return errTruncated;
    const uint64_t end = start + packed;
    uint64_t pos = start;
    // Both loops stop at end even when rows or channels remain, so a packed size of 0 reads
    // nothing.
    for (uint32_t row = 0; row < rows && pos < end; row++) {
      for (uint32_t ch = 0; ch < channels && pos < end; ch++) {
        const uint8_t first = d[pos];
        uint64_t type_at = 0, param_at = 0;
        // A packed cell sets bit 7, and bits 0-4 each add one byte. E.g. 0x98 gives type at pos+1,
        // param at pos+2, and pos advances 3.
        if (first & 0x80) {
          uint64_t q = pos + 1;
          if (first & 0x01) q++;
          if (first & 0x02) q++;
          if (first & 0x04) q++;
          if (first & 0x08) type_at = q++;
          if (first & 0x10) param_at = q++;
          // Checked after counting and before any flagged byte is read, so type_at and param_at
          // are always below end.
          if (q > end) return errBadPatterns;
          pos = q;
        } else {
          // An unpacked cell is five bytes, with the effect type and parameter last.
          if (pos + 5 > end) return errBadPatterns;
          type_at = pos + 3;
          param_at = pos + 4;
          pos += 5;
        }
        // A type_at of 0 means no effect byte; a real one can never be at 0, since patterns start
        // past offset 60.
        if (type_at && d[type_at] == kXmSync) {
          const uint8_t param = param_at ? d[param_at] : 0;
          found.push_back({uint16_t(p), uint16_t(row), uint8_t(ch), param});
          d[type_at] = 0;
          if (param_at) d[param_at] = 0;
        }
      }
    }
    // The next pattern header begins after this one's packed data, however many bytes the row loop
    // consumed.
    off = end;
  }

  for (uint32_t i = 0; i < instruments; i++) {
    if (!inside(off, 4, size)) return errTruncated;
    const uint32_t ins_size = le32(d + off);
    // A size below 29 cannot hold the sample count, so the header is skipped; a size of 0 would
    // never advance off.
    if (ins_size < 29) {
      // A bare header: no samples follow it.
      if (ins_size == 0) return errBadInstruments;
      if (!inside(off, ins_size, size)) return errTruncated;
      off += ins_size;
      continue;
    }
    if (!inside(off, ins_size, size)) return errTruncated;
    const uint16_t samples = le16(d + off + 27);
    if (samples > 256) return errBadInstruments;
    if (samples == 0) {
      off += ins_size;
      continue;
    }
    if (ins_size < 33) return errBadInstruments;
    const uint32_t sample_header = le32(d + off + 29);
    // The cap bounds samples * sample_header at 256 * 4096 bytes.
    if (sample_header < 18 || sample_header > 4096) return errBadInstruments;
    off += ins_size;
    uint64_t data = 0;
    // Sample headers follow the instrument back to back, each starting with its data length. All
    // the data follows the last header, and the 64-bit sum cannot wrap.
    for (uint32_t s = 0; s < samples; s++) {
      const uint64_t h = off + uint64_t(s) * sample_header;
      if (!inside(h, sample_header, size)) return errTruncated;
      data += le32(d + h);
    }
    off += uint64_t(samples) * sample_header;
    if (!inside(off, data, size)) return errTruncated;
    off += data;
  }
  return errOK;
}

int scan_s3m(uint8_t* d, size_t size, std::vector<SyncCell>& found) {
  if (size < 96) return errTruncated;
  if (d[29] != 0x10) return errBadHeader;
  const uint16_t orders = le16(d + 32);
  const uint16_t instruments = le16(d + 34);
  const uint16_t patterns = le16(d + 36);
  if (orders == 0 || orders > 256) return errBadOrders;
  if (instruments > 255) return errTooManyInstruments;
  if (patterns > 255) return errTooManyPatterns;
  // The order list of one byte per entry comes first, then the 16-bit instrument and pattern
  // pointers, each counting in units of 16 bytes.
  const uint64_t ins_table = 96 + uint64_t(orders);
  const uint64_t pat_table = ins_table + 2 * uint64_t(instruments);
  if (!inside(pat_table, 2 * uint64_t(patterns), size)) return errTruncated;

  for (uint32_t i = 0; i < instruments; i++) {
    // E.g. a pointer of 6 gives offset 96; a pointer of 0 means no instrument.
    const uint64_t at = uint64_t(le16(d + ins_table + 2 * i)) * 16;
    if (at == 0) continue;
    if (!inside(at, 80, size)) return errTruncated;
    const uint8_t* h = d + at;
    if (h[0] != 1) continue;  // empty or AdLib: no sample data
    // The data pointer is byte 13 as the high part and the word at 14 as the low part, times 16;
    // e.g. 1 and 2 give 0x10002 * 16.
    const uint64_t data = ((uint64_t(h[13]) << 16) | le16(h + 14)) * 16;
    uint64_t length = le32(h + 16);
    // With both flags set, the byte length is four times the stored count.
    if (h[31] & 2) length *= 2;  // stereo
    if (h[31] & 4) length *= 2;  // 16-bit
    if (length && !inside(data, length, size)) return errTruncated;
  }

  for (uint32_t p = 0; p < patterns; p++) {
    const uint64_t at = uint64_t(le16(d + pat_table + 2 * p)) * 16;
    if (at == 0) continue;
    if (!inside(at, 2, size)) return errTruncated;
    const uint16_t length = le16(d + at);
    // The length includes its own two bytes.
    if (length < 2) return errBadPatterns;
    if (!inside(at, length, size)) return errTruncated;
    const uint64_t end = at + length;
    uint64_t pos = at + 2;
    // Each row ends with a 0 byte. Bit 5 adds two bytes, bit 6 one, and bit 7 two (command, info);
    // the low five bits name the channel.
    for (uint32_t row = 0; row < 64 && pos < end; row++) {
      while (pos < end) {
        const uint8_t what = d[pos++];
        if (what == 0) break;
        uint64_t cmd_at = 0;
        if (what & 0x20) pos += 2;
        if (what & 0x40) pos += 1;
        if (what & 0x80) {
          cmd_at = pos;
          pos += 2;
        }
        // Checked before the command bytes are read.
        if (pos > end) return errBadPatterns;
        if (cmd_at && d[cmd_at] == kS3mSync) {
          found.push_back({uint16_t(p), uint16_t(row), uint8_t(what & 31), d[cmd_at + 1]});
          d[cmd_at] = 0;
          d[cmd_at + 1] = 0;
        }
      }
    }
  }
  return errOK;
}

// Channels of a 31-instrument module by its tag at 1080; 0 when none is known.
int mod_channels(const uint8_t* t) {
  auto is = [t](const char* s) { return std::memcmp(t, s, 4) == 0; };
  if (is("M.K.") || is("M!K!") || is("FLT4") || is("N.T.")) return 4;
  if (is("FLT8") || is("CD81") || is("OKTA") || is("OCTA")) return 8;
  auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  if (digit(t[0]) && std::memcmp(t + 1, "CHN", 3) == 0) return t[0] - '0';
  if (digit(t[0]) && digit(t[1]) && (std::memcmp(t + 2, "CH", 2) == 0 || std::memcmp(t + 2, "CN", 2) == 0))
    return (t[0] - '0') * 10 + (t[1] - '0');
  if (std::memcmp(t, "TDZ", 3) == 0 && digit(t[3])) return t[3] - '0';
  return 0;
}

int scan_mod(const uint8_t* d, size_t size) {
  int channels = 0, samples = 31;
  uint64_t orders_at = 952, data_at = 1084;
  // The tag at 1080 needs 1084 bytes.
  if (size >= 1084) channels = mod_channels(d + 1080);
  // On this path, 600 bytes guarantee that the song length at 470 and the order table up to 600
  // can be read.
  if (channels == 0) {
    // The 15-instrument layout has no tag; insist on plausible fields.
    if (size < 600) return errUnknownFormat;
    channels = 4;
    samples = 15;
    orders_at = 472;
    data_at = 600;
  }
  if (channels < 1 || channels > kMaxChannels) return errTooManyChannels;
  const uint8_t song_length = d[orders_at - 2];
  // Without a tag the file may not be a module at all, so bad fields report an unknown format
  // instead of a specific fault.
  if (song_length == 0 || song_length > 128) return samples == 15 ? errUnknownFormat : errBadOrders;
  uint32_t highest = 0;
  // All 128 entries are checked, not only the first song_length.
  for (int i = 0; i < 128; i++) {
    const uint8_t o = d[orders_at + i];
    if (o >= 128) return samples == 15 ? errUnknownFormat : errBadOrders;
    highest = std::max<uint32_t>(highest, o);
  }
  uint64_t sample_bytes = 0;
  for (int i = 0; i < samples; i++) {
    // Sample headers are 30 bytes from offset 20; the length at +22 counts 16-bit words, hence the
    // doubling.
    const uint8_t* h = d + 20 + 30 * i;
    if (h[25] > 64) return samples == 15 ? errUnknownFormat : errBadInstruments;
    sample_bytes += 2 * uint64_t(be16(h + 22));
  }
  // Patterns 0..highest are stored, each 64 rows of 4 bytes per channel; e.g. highest 3 with 4
  // channels gives 4096 bytes.
  const uint64_t pattern_bytes = uint64_t(highest + 1) * 64 * 4 * uint64_t(channels);
  if (!inside(data_at, pattern_bytes, size)) return errTruncated;
  if (!inside(data_at + pattern_bytes, sample_bytes, size)) return errTruncated;
  return errOK;
}

}  // namespace

ModuleFormat detect_format(const uint8_t* data, size_t size) {
  // Anything not matching either signature falls to MOD, and scan_mod decides whether it is one.
  if (size >= 17 && std::memcmp(data, "Extended Module:", 16) == 0) return ModuleFormat::XM;
  if (size >= 48 && std::memcmp(data + 44, "SCRM", 4) == 0) return ModuleFormat::S3M;
  return ModuleFormat::MOD;
}

int scan_module(uint8_t* data, size_t size, ModuleFormat format, std::vector<SyncCell>& syncs) {
  // Collecting into a local vector leaves syncs untouched on error. stable_sort orders S3M cells,
  // whose channel numbers within a row come in file order, and keeps cells with equal keys in scan
  // order.
  std::vector<SyncCell> found;
  int result = errUnknownFormat;
  switch (format) {
    case ModuleFormat::XM: result = scan_xm(data, size, found); break;
    case ModuleFormat::S3M: result = scan_s3m(data, size, found); break;
    case ModuleFormat::MOD: result = scan_mod(data, size); break;
  }
  if (result != errOK) return result;
  std::stable_sort(found.begin(), found.end(), [](const SyncCell& a, const SyncCell& b) {
    if (a.pattern != b.pattern) return a.pattern < b.pattern;
    if (a.row != b.row) return a.row < b.row;
    return a.channel < b.channel;
  });
  syncs.insert(syncs.end(), found.begin(), found.end());
  return errOK;
}

}  // namespace sound
