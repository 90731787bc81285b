// The shared part of the virtual PC: ports, memory, the software interrupts
// and the pc.h entry points, which forward to the machine that runs.
#include "platform/core.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc {
namespace detail {

// Every pc:: entry point forwards to this machine; it is null while no virtual PC runs.
Machine* current = nullptr;

// Every forwarding call comes through here, so a call made with no machine running ends the
// process with a message instead of dereferencing null.
Machine& machine() {
  if (!current) {
    std::fprintf(stderr, "varn: no virtual PC is running\n");
    std::abort();
  }
  return *current;
}

// ---------------------------------------------------------------------------
// Hooks

int Hooks::add(std::function<void()> hook) {
  std::lock_guard lock(list_mu_);
  // Handles count up from next_, so each add gets a handle not given before. The function is held
  // through a shared_ptr, so a pass that copied the list keeps it alive after removal.
  int handle = next_++;
  list_.emplace_back(handle, std::make_shared<std::function<void()>>(std::move(hook)));
  return handle;
}

void Hooks::remove(int handle) {
  {
    std::lock_guard lock(list_mu_);
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [&](const auto& h) { return h.first == handle; }),
                list_.end());
  }
  // Wait out a pass that may still be running it, unless this is that pass.
  if (runner_.load() != std::this_thread::get_id()) {
    // run holds run_mu_ for its whole pass, so taking it here blocks until that pass ends. The
    // thread running the pass would deadlock on its own lock, which is why the check above skips
    // it.
    std::lock_guard wait(run_mu_);
  }
}

void Hooks::run() {
  // Holding run_mu_ for the whole pass keeps passes from overlapping and lets remove wait on them.
  // The pass works on a copy of the list and calls hooks with list_mu_ released, so a hook may add
  // or remove hooks; hooks added during a pass first run in the next one.
  std::lock_guard running(run_mu_);
  runner_.store(std::this_thread::get_id());
  std::vector<std::pair<int, std::shared_ptr<std::function<void()>>>> pass;
  {
    std::lock_guard lock(list_mu_);
    pass = list_;
  }
  for (auto& [handle, fn] : pass) {
    // The handle is looked up again in the live list just before each call, so a hook removed
    // earlier in this pass, by a hook or by another thread, is skipped.
    bool still = false;
    {
      std::lock_guard lock(list_mu_);
      for (auto& h : list_) still |= h.first == handle;
    }
    if (still) (*fn)();
  }
  runner_.store(std::thread::id{});
}

// ---------------------------------------------------------------------------
// Pictures

namespace {
// Widens a channel of `size` bits to 8 bits by repeating its bits downward, so full scale gives
// 255 and zero gives 0. For size 5 and v = 21 (10101b), shifts of 3 and then -2 give 168 | 5 =
// 173. Sizes of 8 or more keep their top 8 bits.
uint8_t expand(uint32_t v, int size) {
  if (size <= 0) return 0;
  if (size >= 8) return static_cast<uint8_t>(v >> (size - 8));
  uint32_t out = 0;
  for (int shift = 8 - size; shift > -size; shift -= size)
    out |= shift >= 0 ? v << shift : v >> -shift;
  return static_cast<uint8_t>(out);
}
}  // namespace

// Produces one 0x00RRGGBB word per pixel, row by row through the pitch. Text mode, or a layout
// with no pixel pointer, gives an all-black picture of width x height.
void to_xrgb(const ScreenLayout& l, const uint8_t* dac, std::vector<uint32_t>& out) {
  out.assign(static_cast<size_t>(l.width) * l.height, 0);
  if (l.kind == VideoKind::Text || !l.pixels) return;
  uint32_t* o = out.data();
  if (l.bits == 8) {
    uint32_t pal[256];
    for (int i = 0; i < 256; ++i) {
      // DAC entries hold 6 bits. Shifting up by 2 and repeating the top 2 bits maps 63 to 255 and
      // 0 to 0.
      auto c = [&](int k) { return uint32_t((dac[i * 3 + k] << 2) | (dac[i * 3 + k] >> 4)); };
      pal[i] = (c(0) << 16) | (c(1) << 8) | c(2);
    }
    for (int y = 0; y < l.height; ++y) {
      const uint8_t* row = l.pixels + static_cast<size_t>(y) * l.pitch;
      for (int x = 0; x < l.width; ++x) *o++ = pal[row[x]];
    }
    return;
  }
  // In direct colour each pixel takes ceil(bits / 8) bytes, for example 2 at 15 or 16 bits. Each
  // channel is cut out with the layout's position and size, then widened.
  const int bpp = (l.bits + 7) / 8;
  for (int y = 0; y < l.height; ++y) {
    const uint8_t* row = l.pixels + static_cast<size_t>(y) * l.pitch;
    for (int x = 0; x < l.width; ++x) {
      uint32_t v = 0;
      std::memcpy(&v, row + x * bpp, bpp);
      const uint32_t r = expand((v >> l.red_pos) & ((1u << l.red_size) - 1), l.red_size);
      const uint32_t g = expand((v >> l.green_pos) & ((1u << l.green_size) - 1), l.green_size);
      const uint32_t b = expand((v >> l.blue_pos) & ((1u << l.blue_size) - 1), l.blue_size);
      *o++ = (r << 16) | (g << 8) | b;
    }
  }
}

// Repacks 0x00RRGGBB words into three bytes per pixel, red first, and drops the top byte.
Screen to_screen(int width, int height, const std::vector<uint32_t>& xrgb) {
  Screen s;
  s.width = width, s.height = height;
  s.rgb.resize(xrgb.size() * 3);
  // Plain pointers: byte stores through the vectors would make the compiler
  // reload both at every pixel.
  const uint32_t* from = xrgb.data();
  const size_t n = xrgb.size();
  uint8_t* to = s.rgb.data();
  for (size_t i = 0; i < n; ++i, to += 3) {
    to[0] = static_cast<uint8_t>(from[i] >> 16);
    to[1] = static_cast<uint8_t>(from[i] >> 8);
    to[2] = static_cast<uint8_t>(from[i]);
  }
  return s;
}

// ---------------------------------------------------------------------------
// The machine

namespace {
constexpr uint32_t kRom = 0xC0000;          // video BIOS ROM area
constexpr uint32_t kRomStrings = 0xC0100;   // C000:0100
constexpr uint32_t kRomModes = 0xC0400;     // C000:0400
constexpr uint32_t kLfbLinear = 0x40000000; // where 0800h maps the LFB
// DOS blocks from DPMI function 0100h go in segments from 1000h up to, but not including, A000h.
constexpr uint16_t kDosFirst = 0x1000, kDosEnd = 0xA000;

// Builds a real-mode far pointer: the segment in the high 16 bits and the offset in the low 16.
uint32_t seg_off(uint16_t seg, uint16_t off) { return (uint32_t{seg} << 16) | off; }
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Standard channel layouts are filled in only when the mode gives none: 5:5:5 for 15 bits, 5:6:5
// for 16 bits and 8:8:8 for 24 and 32 bits, with blue at bit 0. Other depths, such as 8, keep
// every size at zero.
void default_masks(VesaModeSpec& m) {
  if (m.red_size || m.green_size || m.blue_size) return;
  switch (m.bits) {
    case 15: m.red_size = 5, m.red_pos = 10, m.green_size = 5, m.green_pos = 5, m.blue_size = 5; break;
    case 16: m.red_size = 5, m.red_pos = 11, m.green_size = 6, m.green_pos = 5, m.blue_size = 5; break;
    case 24:
    case 32: m.red_size = 8, m.red_pos = 16, m.green_size = 8, m.green_pos = 8, m.blue_size = 8; break;
    default: break;
  }
}

uint32_t bytes_per_pixel(const VesaModeSpec& m) { return (m.bits + 7u) / 8u; }
// The mode's own bytes_per_line wins when it is set. Otherwise the width times bytes per pixel is
// used, for example 640 x 2 = 1280 at 15 bits.
uint32_t pitch_of(const VesaModeSpec& m) {
  return m.bytes_per_line ? m.bytes_per_line : m.width * bytes_per_pixel(m);
}

// Real-mode registers of one BIOS call.
struct RR {
  uint32_t eax, ebx, ecx, edx, esi, edi;
  uint16_t es, ds;
  uint16_t ax() const { return static_cast<uint16_t>(eax); }
  void set_ax(uint16_t v) { eax = (eax & 0xFFFF0000u) | v; }
};
}  // namespace

Machine::Machine(const VesaCardSpec& c)
    : conv(static_cast<uint8_t*>(std::calloc(kConventionalSize, 1))), card(c) {
  for (auto& m : card.modes) default_masks(m);
  // Video memory gets at least one byte, so a card with no memory still has a non-null buffer and
  // passes the check below. Both buffers start zeroed.
  vram.reset(static_cast<uint8_t*>(std::calloc(std::max<uint32_t>(card.memory, 1), 1)));
  if (!conv || !vram) throw std::bad_alloc();
  write_rom();
}

uint64_t Machine::retrace_ns(uint64_t n) {
  // A rate of zero counts as 70 Hz. n retraces last n x 10^12 / mHz nanoseconds, so one retrace at
  // 70000 mHz is 14285714 ns. The 128-bit product keeps n above about 18 million from overflowing.
  const uint32_t mhz = refresh_millihertz() ? refresh_millihertz() : 70000;
  return uint64_t((unsigned __int128)n * 1000000000000ull / mhz);
}

void Machine::take_mouse(int* dx, int* dy, bool* left) {
  *dx = *dy = 0;
  *left = false;
}

// Lays out four card strings at 40h-byte steps from kRomStrings, each cut to 3Fh bytes and ended
// by NUL. The mode numbers follow from kRomModes, ended by FFFFh, and the loop stops while 4 bytes
// remain below D0000h, so the terminator always fits.
void Machine::write_rom() {
  uint32_t at = kRomStrings;
  for (const std::string* s : {&card.oem, &card.vendor, &card.product, &card.revision}) {
    size_t n = std::min<size_t>(s->size(), 0x3F);
    std::memcpy(&conv[at], s->data(), n);
    conv[at + n] = 0;
    at += 0x40;
  }
  uint32_t p = kRomModes;
  for (const auto& m : card.modes) {
    if (p + 4 > 0xD0000) break;
    put16(&conv[p], m.number);
    p += 2;
  }
  put16(&conv[p], 0xFFFF);
}

uint8_t* Machine::try_linear(uint32_t address, size_t length) {
  // The end is computed in 64 bits so that address + length cannot wrap. A range is served only
  // when it lies wholly in conventional memory or wholly in mapped video memory; a range that
  // crosses an edge gives null.
  uint64_t end = uint64_t{address} + length;
  if (end <= kConventionalSize) return &conv[address];
  if (lfb_mapped && address >= lfb_linear && end <= uint64_t{lfb_linear} + card.memory)
    return &vram[address - lfb_linear];
  return nullptr;
}

uint8_t Machine::inp(uint16_t port) {
  platform_call();
  // Unknown ports read FFh. Each read of 3C9h returns one component of the DAC entry (red, then
  // green, then blue) and then moves on to the next entry.
  uint8_t v = 0xFF;
  switch (port) {
    case 0x3C7: v = dac_state_; break;
    case 0x3C8: v = dac_write_index_; break;
    case 0x3C9:
      v = dac[dac_read_index_ * 3 + dac_read_comp_];
      if (++dac_read_comp_ == 3) dac_read_comp_ = 0, ++dac_read_index_;
      break;
    case 0x3DA: v = status_port(); break;
    case 0x60: v = keyboard_port(); break;
    case 0x21: v = pic_mask_; break;
    default: break;
  }
  // Reads of one port that keep returning the same value are counted. With limit L from
  // idle_reads, the read that brings the count to L + 1 calls unchanged_reads and restarts the
  // count at 1; for L = 3 these are the 4th, 7th and 10th identical reads. A limit of 0 never
  // reports. run_ counts changes of port or value.
  if (port == last_port_ && v == last_value_ && same_reads_ > 0) {
    const unsigned limit = idle_reads(port);
    if (limit && ++same_reads_ > limit) {
      same_reads_ = 1;
      unchanged_reads(port, run_);
    }
  } else {
    last_port_ = port;
    last_value_ = v;
    same_reads_ = 1;
    ++run_;
  }
  after_read(port);
  return v;
}

void Machine::outp(uint16_t port, uint8_t value) {
  note_call();
  // Writing 3C7h or 3C8h selects an entry for reading or writing and restarts at its red
  // component. Data written to 3C9h keeps only its low 6 bits.
  switch (port) {
    case 0x3C7:
      dac_read_index_ = value, dac_read_comp_ = 0, dac_state_ = 0;
      break;
    case 0x3C8:
      dac_write_index_ = value, dac_write_comp_ = 0, dac_state_ = 3;
      break;
    case 0x3C9:
      dac[dac_write_index_ * 3 + dac_write_comp_] = value & 0x3F;
      if (++dac_write_comp_ == 3) dac_write_comp_ = 0, ++dac_write_index_;
      break;
    case 0x21: pic_mask_ = value; break;
    default: break;
  }
  // The DAC is written in runs of many calls; show it only between them.
  if (port != 0x3C8 && port != 0x3C9) platform_call();
}

ScreenLayout Machine::layout() const {
  ScreenLayout l;
  l.kind = kind;
  if (kind == VideoKind::Mode13) {
    l.width = 320, l.height = 200, l.bits = 8, l.pitch = 320;
    l.pixels = &conv[kVgaWindow];
  } else if (kind == VideoKind::Vesa && vmode) {
    const VesaModeSpec& m = *vmode;
    l.width = m.width, l.height = m.height, l.bits = m.bits == 15 ? 16 : m.bits;
    l.pitch = pitch_of(m);
    uint64_t start = uint64_t{start_y} * l.pitch + uint64_t{start_x} * bytes_per_pixel(m);
    if (start >= card.memory) start = 0;
    uint64_t fits = l.pitch ? (card.memory - start) / l.pitch : 0;
    if (fits < static_cast<uint64_t>(l.height)) l.height = static_cast<int>(fits);
    if (static_cast<uint64_t>(l.width) * bytes_per_pixel(m) > l.pitch) l.width = static_cast<int>(l.pitch / bytes_per_pixel(m));
    l.pixels = &vram[start];
    l.red_size = m.red_size, l.red_pos = m.red_pos;
    l.green_size = m.green_size, l.green_pos = m.green_pos;
    l.blue_size = m.blue_size, l.blue_pos = m.blue_pos;
  }
  return l;
}

// ---------------------------------------------------------------------------
// Software interrupts

int Machine::int386x(int intno, REGS* in, REGS* out, SREGS* sregs, RMREGS* rm) {
  note_call();
  record_interrupt(intno, *in);
  // The result starts as a copy of the input with carry cleared, so an interrupt the machine does
  // not handle comes back unchanged. int31 also gets `in`, so it reads the caller's values while
  // it writes the copy. The call returns the resulting EAX.
  REGS r = *in;
  SREGS s{};
  if (sregs) s = *sregs;
  r.x.cflag = 0;
  switch (intno) {
    case 0x10: int10(&r, &s); break;
    case 0x31: int31(in, &r, &s, rm); break;
    case 0x33: int33(in, &r); break;
    default: break;
  }
  *out = r;
  if (sregs) *sregs = s;
  platform_call();
  return static_cast<int>(out->x.eax);
}

void Machine::int10(REGS* r, SREGS* s) {
  const uint16_t ax = r->w.ax;
  if ((ax >> 8) == 0x4F) {
    vbe(r, s);
    return;
  }
  switch (ax >> 8) {
    case 0x00: {  // set mode
      // Bit 7 of AL asks to keep video memory. Only mode 13h clears its 64 KiB window, and both
      // 02h and 03h become text mode 3. Any other mode leaves the registers as they are.
      uint8_t mode = ax & 0x7F;
      bool keep = ax & 0x80;
      if (mode == 0x13) {
        kind = VideoKind::Mode13, mode_number = 0x13, vmode = nullptr;
        if (!keep) std::memset(&conv[kVgaWindow], 0, 0x10000);
        r->h.al = 0x20;
        mode_set();
      } else if (mode == 0x03 || mode == 0x02) {
        kind = VideoKind::Text, mode_number = 3, vmode = nullptr;
        r->h.al = 0x30;
        mode_set();
      }
      break;
    }
    case 0x0F:  // get mode
      // Any VESA mode reports 62h. AH gives the text columns: 40 in mode 13h, otherwise 80.
      r->h.al = static_cast<uint8_t>(kind == VideoKind::Vesa ? 0x62 : mode_number);
      r->h.ah = kind == VideoKind::Mode13 ? 40 : 80;
      r->h.bh = 0;
      break;
    default: break;
  }
}

void Machine::vbe(REGS* r, SREGS* s) {
  if (!card.vbe) return;  // no VBE: the call comes back as it went
  constexpr uint16_t kOk = 0x004F, kFail = 0x014F;
  const uint16_t fn = r->w.ax;
  // Buffers are at the real-mode address ES x 16 + DI. Unknown functions return 024Fh.
  const uint32_t block = (uint32_t{s->es} << 4) + r->w.di;
  auto find = [&](uint16_t number) -> const VesaModeSpec* {
    for (const auto& m : card.modes)
      if (m.number == number) return &m;
    return nullptr;
  };
  switch (fn) {
    case 0x4F00: {
      uint8_t* b = try_linear(block, 512);
      // The 512-byte block must lie wholly in conventional memory; a block in mapped video memory
      // fails as well.
      if (!b || block + 512 > kConventionalSize) {
        r->w.ax = kFail;
        return;
      }
      // A caller that puts VBE2 in the signature gets the strings copied into the block from
      // offset 256. Each string takes at most 62 bytes plus NUL, so all four end by byte 508.
      // Otherwise the pointers lead to the ROM copies, and an empty string gets a null pointer.
      const bool vbe2 = std::memcmp(b, "VBE2", 4) == 0;
      std::memset(b, 0, 512);
      std::memcpy(b, "VESA", 4);
      put16(b + 4, card.version);
      put32(b + 10, 0);
      // Total memory is given in 64 KiB units, so 4 MiB gives 64.
      put16(b + 18, static_cast<uint16_t>(card.memory >> 16));
      put16(b + 20, 0x0100);
      const std::string* strs[4] = {&card.oem, &card.vendor, &card.product, &card.revision};
      const int ptr_at[4] = {6, 22, 26, 30};
      uint16_t oem_at = 256;  // VBE2 asked: strings in the block's OemData
      for (int i = 0; i < 4; ++i) {
        uint32_t ptr = 0;
        if (!strs[i]->empty()) {
          if (vbe2) {
            size_t n = std::min<size_t>(strs[i]->size(), 62);
            std::memcpy(b + oem_at, strs[i]->data(), n);
            ptr = seg_off(s->es, static_cast<uint16_t>(r->w.di + oem_at));
            oem_at = static_cast<uint16_t>(oem_at + n + 1);
          } else {
            ptr = seg_off(kRom >> 4, static_cast<uint16_t>(kRomStrings - kRom + 0x40 * i));
          }
        }
        put32(b + ptr_at[i], ptr);
      }
      if (!card.mode_list) {
        put32(b + 14, 0);
      } else if (card.list_in_block && card.modes.size() < 111) {
        uint8_t* p = b + 34;
        for (const auto& m : card.modes) put16(p, m.number), p += 2;
        put16(p, 0xFFFF);
        put32(b + 14, seg_off(s->es, static_cast<uint16_t>(r->w.di + 34)));
      } else {
        put32(b + 14, seg_off(kRom >> 4, static_cast<uint16_t>(kRomModes - kRom)));
      }
      r->w.ax = kOk;
      return;
    }
    case 0x4F01: {
      // Bits 14 and 15 of CX are flags, not part of the number. A mode marked fail_info fails here
      // even if it can be set.
      const VesaModeSpec* m = find(r->w.cx & 0x3FFF);
      uint8_t* b = try_linear(block, 256);
      if (!m || m->fail_info || !b || block + 256 > kConventionalSize) {
        r->w.ax = kFail;
        return;
      }
      const uint32_t pitch = pitch_of(*m);
      const uint32_t page = pitch * m->height;
      std::memset(b, 0, 256);
      uint16_t attr = 0x1A;  // optional info, colour, graphics
      if (m->hardware) attr |= 0x01;
      if (m->lfb) attr |= 0x80;
      put16(b + 0, attr);
      b[2] = 0x07, b[3] = 0;
      put16(b + 4, 64), put16(b + 6, 64), put16(b + 8, 0xA000);
      put16(b + 16, static_cast<uint16_t>(pitch));
      put16(b + 18, m->width), put16(b + 20, m->height);
      b[22] = 8, b[23] = 16, b[24] = 1, b[25] = m->bits, b[26] = 1;
      b[27] = m->bits == 8 ? 4 : 6;
      // Image pages are the whole pages memory holds, less the visible one, capped at 255. At 640
      // x 480 x 8 with 1 MiB, 307200-byte pages give 3, so 2. The memory past one page, (1048576 -
      // 307200) >> 10 = 724 KiB, is stored at offset 48, with its start at offset 44.
      uint32_t pages = page ? card.memory / page : 0;
      b[29] = static_cast<uint8_t>(std::min<uint32_t>(pages ? pages - 1 : 0, 255));
      b[30] = 1;
      b[31] = m->red_size, b[32] = m->red_pos, b[33] = m->green_size, b[34] = m->green_pos;
      b[35] = m->blue_size, b[36] = m->blue_pos;
      if (m->bits == 32) b[37] = 8, b[38] = 24;
      if (m->bits == 15) b[37] = 1, b[38] = 15;
      put32(b + 40, m->lfb ? card.phys_base : 0);
      put32(b + 44, page < card.memory ? page : 0);
      put16(b + 48, static_cast<uint16_t>(page < card.memory ? (card.memory - page) >> 10 : 0));
      r->w.ax = kOk;
      return;
    }
    case 0x4F02: {
      const uint16_t bx = r->w.bx;
      // Bits 9 to 13 are ignored. Numbers below 100h become BIOS mode sets, with bit 15 (keep
      // memory) turned into bit 7 of AL, and they report success only for 13h and 03h.
      const uint16_t number = bx & 0x1FF;
      if (number < 0x100) {
        REGS set = *r;
        set.w.ax = static_cast<uint16_t>(number | (bx & 0x8000 ? 0x80 : 0));
        int10(&set, s);
        r->w.ax = (number == 0x13 || number == 0x03) ? kOk : kFail;
        return;
      }
      const VesaModeSpec* m = find(number);
      // The mode must exist and be marked hardware. Asking for the linear buffer (bit 14) also
      // needs lfb. The set resets the display start and clears all video memory unless bit 15 is
      // set.
      if (!m || !m->hardware || ((bx & 0x4000) && !m->lfb)) {
        r->w.ax = kFail;
        return;
      }
      kind = VideoKind::Vesa, mode_number = number, vmode = m;
      start_x = start_y = 0;
      if (!(bx & 0x8000)) std::memset(vram.get(), 0, card.memory);
      mode_set();
      r->w.ax = kOk;
      return;
    }
    case 0x4F03:
      // Bit 14 is reported for every VESA mode, whatever bit 14 was when the mode was set.
      r->w.bx = static_cast<uint16_t>(kind == VideoKind::Vesa ? mode_number | 0x4000 : mode_number);
      r->w.ax = kOk;
      return;
    case 0x4F07: {
      const uint8_t bl = r->h.bl;
      if (kind != VideoKind::Vesa || !vmode) {
        r->w.ax = 0x034F;
        return;
      }
      if (bl == 0x01) {
        r->h.bh = 0, r->w.cx = static_cast<uint16_t>(start_x), r->w.dx = static_cast<uint16_t>(start_y);
        r->w.ax = kOk;
        return;
      }
      // BL 00h and 80h both set the start at once.
      if (bl != 0x00 && bl != 0x80) {
        r->w.ax = kFail;
        return;
      }
      const uint64_t start = uint64_t{r->w.dx} * pitch_of(*vmode) + uint64_t{r->w.cx} * bytes_per_pixel(*vmode);
      if (start + uint64_t{pitch_of(*vmode)} * vmode->height > card.memory) {
        r->w.ax = kFail;
        return;
      }
      start_x = r->w.cx, start_y = r->w.dx;
      r->w.ax = kOk;
      return;
    }
    default:
      r->w.ax = 0x024F;  // not supported
      return;
  }
}

void Machine::int31(REGS* in, REGS* out, SREGS* /*sregs*/, RMREGS* rm) {
  // Each service counts its calls and asks the fault plan whether this call fails, before its
  // input is checked. A failure sets carry and puts the code in AX.
  const DpmiFaults& faults = dpmi_faults();
  auto fail = [&](uint16_t code) {
    out->w.ax = code;
    out->x.cflag = 1;
  };
  switch (in->w.ax) {
    case 0x0100: {
      const uint16_t paragraphs = in->w.bx;
      // A forced failure reports 0 in BX as the largest free block.
      if (faults.alloc.fails(calls_alloc_++)) return fail(0x0008), void(out->w.bx = 0);
      // First fit between the blocks in use, by segment.
      std::sort(dos.begin(), dos.end(), [](auto& a, auto& b) { return a.segment < b.segment; });
      // Blocks are visited in segment order, and the first gap from 1000h that holds the request
      // wins. With blocks at 1000h and 1200h of 100h paragraphs each, a request for 80h finds no
      // room before 1000h, then a gap of 100h at 1100h, and gets segment 1100h.
      uint32_t at = kDosFirst, largest = 0;
      for (const auto& d : dos) {
        if (d.segment - at >= paragraphs) break;
        largest = std::max<uint32_t>(largest, d.segment - at);
        at = d.segment + d.paragraphs;
      }
      // When no gap held the request, `at` is the end of the last block, so the space up to A000h
      // counts as one more candidate for the largest block. A request of zero paragraphs always
      // fails.
      if (at + paragraphs > kDosEnd || paragraphs == 0) {
        largest = std::max<uint32_t>(largest, kDosEnd > at ? kDosEnd - at : 0);
        fail(0x0008);
        out->w.bx = static_cast<uint16_t>(std::min<uint32_t>(largest, 0xFFFF));
        return;
      }
      // The selector is the lowest of 100h, 108h, 110h and so on that no block uses.
      uint16_t selector = 0x0100;
      for (bool clash = true; clash;) {
        clash = false;
        for (const auto& d : dos) clash |= d.selector == selector;
        if (clash) selector = static_cast<uint16_t>(selector + 8);
      }
      dos.push_back({static_cast<uint16_t>(at), paragraphs, selector});
      out->w.ax = static_cast<uint16_t>(at);
      out->w.dx = selector;
      return;
    }
    case 0x0101: {
      if (faults.free.fails(calls_free_++)) return fail(0x0009);
      auto it = std::find_if(dos.begin(), dos.end(), [&](auto& d) { return d.selector == in->w.dx; });
      if (it == dos.end()) return fail(0x0009);
      dos.erase(it);
      return;
    }
    case 0x0300: {
      if (faults.rm_int.fails(calls_rm_++)) return fail(0x8012);
      // Only interrupt 10h (BL) can be simulated. Its registers travel through the RMREGS block,
      // and the carry bit in its flags comes back clear.
      if (!rm || in->h.bl != 0x10) return fail(0x8024);
      REGS r{};
      SREGS s{};
      r.x.eax = rm->eax, r.x.ebx = rm->ebx, r.x.ecx = rm->ecx, r.x.edx = rm->edx;
      r.x.esi = rm->esi, r.x.edi = rm->edi;
      s.es = rm->es, s.ds = rm->ds;
      int10(&r, &s);
      rm->eax = r.x.eax, rm->ebx = r.x.ebx, rm->ecx = r.x.ecx, rm->edx = r.x.edx;
      rm->esi = r.x.esi, rm->edi = r.x.edi;
      rm->es = s.es, rm->ds = s.ds;
      rm->flags = static_cast<uint16_t>(rm->flags & ~1u);
      return;
    }
    case 0x0800: {
      if (faults.map.fails(calls_map_++)) return fail(0x8021);
      // BX:CX gives the physical address and SI:DI the size. The range must be non-empty and lie
      // inside the card's memory from phys_base. The memory then appears from 40000000h, so an
      // address 64 KiB into the card returns 40010000h.
      const uint32_t phys = (uint32_t{in->w.bx} << 16) | in->w.cx;
      const uint32_t size = (uint32_t{in->w.si} << 16) | in->w.di;
      const uint64_t end = uint64_t{phys} + size;
      if (size == 0 || phys < card.phys_base || end > uint64_t{card.phys_base} + card.memory)
        return fail(0x8021);
      lfb_mapped = true;
      lfb_linear = kLfbLinear;
      const uint32_t linear = kLfbLinear + (phys - card.phys_base);
      out->w.bx = static_cast<uint16_t>(linear >> 16);
      out->w.cx = static_cast<uint16_t>(linear);
      return;
    }
    default:
      return fail(0x8001);
  }
}

void Machine::int33(REGS* in, REGS* out) {
  int dx, dy;
  bool left;
  switch (in->w.ax) {
    case 0x00:
      // Reset reports a driver with two buttons.
      out->w.ax = 0xFFFF, out->w.bx = 2;
      break;
    case 0x05: {
      take_mouse(&dx, &dy, &left);
      // Motion taken here is kept for function 0Bh. Presses count rises of the left button; BX = 0
      // returns that count and clears it, and any other button gets 0.
      mouse_dx_ += dx, mouse_dy_ += dy;
      const bool was = mouse_left_;
      mouse_left_ = left;
      if (left && !was) ++mouse_presses_;
      out->w.ax = mouse_left_ ? 1 : 0;
      if (in->w.bx == 0) {
        out->w.bx = static_cast<uint16_t>(mouse_presses_);
        mouse_presses_ = 0;
      } else {
        out->w.bx = 0;
      }
      out->w.cx = 0, out->w.dx = 0;
      break;
    }
    case 0x0B:
      take_mouse(&dx, &dy, &left);
      // Reports the motion since the last 0Bh call, including what 05h calls took meanwhile, with
      // each axis clamped to a signed 16-bit value.
      dx += mouse_dx_, dy += mouse_dy_;
      mouse_dx_ = mouse_dy_ = 0;
      mouse_left_ = left;
      out->w.cx = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(dx, -32768, 32767)));
      out->w.dx = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(dy, -32768, 32767)));
      break;
    default: break;
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// pc.h

using detail::machine;

uint8_t inp(uint16_t port) { return machine().inp(port); }
void outp(uint16_t port, uint8_t value) { machine().outp(port, value); }

uint8_t* try_linear(uint32_t address, size_t length) {
  auto& m = machine();
  m.note_call();
  return m.try_linear(address, length);
}

// A range outside every region ends the process with its address and length, so callers never see
// null.
uint8_t* linear(uint32_t address, size_t length) {
  uint8_t* p = try_linear(address, length);
  if (!p) {
    std::fprintf(stderr, "varn: linear memory fault: %zu bytes at 0x%08X lie outside every region\n",
                 length, address);
    std::abort();
  }
  return p;
}

int int386(int intno, REGS* in, REGS* out) { return machine().int386x(intno, in, out, nullptr, nullptr); }
int int386x(int intno, REGS* in, REGS* out, SREGS* sregs, RMREGS* rm) {
  return machine().int386x(intno, in, out, sregs, rm);
}

int printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  // Output first goes into a 512-byte buffer. Longer output is formatted again into a string of n
  // + 1 bytes, which needs the argument list restarted. A formatting error returns before the
  // machine is touched.
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return n;
  auto& m = machine();
  m.note_call();
  if (static_cast<size_t>(n) < sizeof small) {
    m.console_write(small, static_cast<size_t>(n));
  } else {
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    m.console_write(big.data(), static_cast<size_t>(n));
  }
  m.platform_call();
  return n;
}

int puts(const char* text) {
  auto& m = machine();
  m.note_call();
  // The text and its newline go out as one console write, and every call returns 1.
  std::string line(text);
  line += '\n';
  m.console_write(line.data(), line.size());
  m.platform_call();
  return 1;
}

void setbuf_unbuffered() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

int getch() {
  auto& m = machine();
  m.note_call();
  m.platform_call();
  return m.getch();
}

void exit(int status) {
  if (detail::current) detail::current->note_call();
  // Throws Exit instead of ending the process, so the stack unwinds to a handler of Exit. It also
  // works with no machine running.
  throw Exit{status};
}

uint64_t retraces() {
  auto& m = machine();
  m.platform_call();
  return m.retraces();
}
uint32_t refresh_millihertz() { return machine().refresh_millihertz(); }
uint64_t retrace_ns(uint64_t n) { return machine().retrace_ns(n); }

namespace {
std::atomic<int> g_trace_fd{-1};
}  // namespace

void start_trace() {
  g_trace_fd.store(-1);
  const char* s = std::getenv("VARN_TRACE_FD");
  // Tracing stays off unless the variable holds a whole decimal number from 3 to 65535 naming a
  // descriptor that is already open.
  if (!s || !*s) return;
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  // A descriptor that the program opens itself (the display's connection,
  // a pipe of its own) would take the lines as its own data.
  if (*end || v < 3 || v > 65535 || ::fcntl(int(v), F_GETFD) == -1) {
    std::fprintf(stderr, "varn: VARN_TRACE_FD=%s is not a descriptor open at start; nothing is traced\n", s);
    return;
  }
  g_trace_fd.store(int(v));
}

void trace(const char* event) {
  const int fd = g_trace_fd.load(std::memory_order_relaxed);
  if (fd < 0) return;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  char line[128];
  // Each event becomes one line, steady-clock nanoseconds and then the text, sent with a single
  // write. A line that does not fit in 128 bytes is dropped, not cut.
  const int n = std::snprintf(line, sizeof line, "%lld %s\n", (long long)ns, event);
  if (n > 0 && size_t(n) < sizeof line && ::write(fd, line, size_t(n)) < 0) {
    // The watcher went away; the show goes on.
  }
}
void wait_retrace(uint64_t seen) {
  auto& m = machine();
  m.note_call();
  m.platform_call();
  m.wait_retrace(seen);
}
void idle() {
  auto& m = machine();
  m.note_call();
  m.platform_call();
  m.idle();
}

int add_retrace_hook(std::function<void()> hook) { return machine().hooks.add(std::move(hook)); }
void remove_retrace_hook(int handle) { machine().hooks.remove(handle); }

bool headless() { return machine().is_headless(); }
bool no_more_keys() { return machine().no_more_keys(); }

// ---------------------------------------------------------------------------
// The card's defaults

VesaModeSpec vesa_mode(uint16_t number, uint16_t width, uint16_t height, uint8_t bits,
                       uint16_t bytes_per_line) {
  VesaModeSpec m;
  m.number = number, m.width = width, m.height = height, m.bits = bits;
  m.bytes_per_line = bytes_per_line;
  detail::default_masks(m);
  return m;
}

std::vector<VesaModeSpec> VesaCardSpec::default_modes() {
  // Eleven modes: three at 8 bits, then 320 x 200 and 640 x 480 at 15, 16 and 32 bits, and 640 x
  // 400 at 16 and 32 bits.
  return {
      vesa_mode(0x100, 640, 400, 8),  vesa_mode(0x101, 640, 480, 8),  vesa_mode(0x103, 800, 600, 8),
      vesa_mode(0x10D, 320, 200, 15), vesa_mode(0x10E, 320, 200, 16), vesa_mode(0x10F, 320, 200, 32),
      vesa_mode(0x110, 640, 480, 15), vesa_mode(0x111, 640, 480, 16), vesa_mode(0x112, 640, 480, 32),
      vesa_mode(0x120, 640, 400, 16), vesa_mode(0x121, 640, 400, 32),
  };
}

}  // namespace pc
