// The virtual VESA card and DPMI as a mode search walks them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

namespace hl = pc::hl;

// Copies two bytes from the host pointer that pc::linear gives for the linear address; memcpy
// rather than a cast, so an odd address needs no alignment.
uint16_t rd16(uint32_t address) {
  uint16_t v;
  std::memcpy(&v, pc::linear(address, 2), 2);
  return v;
}
uint32_t rd32(uint32_t address) {
  uint32_t v;
  std::memcpy(&v, pc::linear(address, 4), 4);
  return v;
}
// A real-mode far pointer packs the segment in the high 16 bits and the offset in the low 16; the
// linear address is segment * 16 + offset, so C000:0400 (0xC0000400) becomes 0xC0400.
uint32_t real_ptr(uint32_t seg_off) { return ((seg_off >> 16) << 4) + (seg_off & 0xFFFF); }
// Builds a std::string from the zero-terminated text that starts at the linear address.
std::string c_string(uint32_t address) { return reinterpret_cast<const char*>(pc::linear(address, 1)); }

// Result of a DPMI DOS allocation: the real-mode segment addresses the memory, the selector is
// what free_dos needs, and ok is the carry flag cleared.
struct DosBlock {
  uint16_t segment = 0, selector = 0;
  bool ok = false;
};

// DPMI 0100h: BX is the size in 16-byte paragraphs (0x20 is 512 bytes, room for a VBE controller
// block); AX returns the segment and DX the selector.
DosBlock alloc_dos(uint16_t paragraphs) {
  pc::REGS r{};
  r.w.ax = 0x0100;
  r.w.bx = paragraphs;
  pc::int386(0x31, &r, &r);
  return {r.w.ax, r.w.dx, r.x.cflag == 0};
}

// DPMI 0101h releases the block named by its selector in DX; a set carry means the release was
// refused.
bool free_dos(uint16_t selector) {
  pc::REGS r{};
  r.w.ax = 0x0101;
  r.w.dx = selector;
  pc::int386(0x31, &r, &r);
  return r.x.cflag == 0;
}

// A real-mode int 10h through DPMI 0300h with ES:DI = segment:0.
// Returns false when the DPMI call itself fails; *ax gets the BIOS status.
bool vbe_call(uint16_t ax, uint16_t cx, uint16_t segment, uint16_t* status) {
  // The register image the real-mode interrupt sees: AX the VBE function, CX the mode number for
  // 4F01h, and ES:DI the buffer at offset 0 of the DOS block.
  pc::RMREGS rm{};
  rm.eax = ax;
  rm.ecx = cx;
  rm.es = segment;
  rm.edi = 0;
  pc::REGS r{};
  pc::SREGS s{};
  // DPMI 0300h simulates a real-mode interrupt whose vector is in BL, here int 10h.
  r.w.ax = 0x0300;
  r.h.bl = 0x10;
  pc::int386x(0x31, &r, &r, &s, &rm);
  *status = static_cast<uint16_t>(rm.eax);
  // The carry reports the DPMI call alone; the VBE outcome is the AX in the real-mode image,
  // 0x004F on success and 0x014F on refusal in these tests.
  return r.x.cflag == 0;
}

// DPMI 0800h: the physical address goes in BX:CX and the size in SI:DI, high halves first, so
// 0xE0000000 gives BX = 0xE000, CX = 0; the linear address comes back in BX:CX.
bool map_physical(uint32_t phys, uint32_t size, uint32_t* linear) {
  pc::REGS r{};
  r.w.ax = 0x0800;
  r.w.bx = static_cast<uint16_t>(phys >> 16), r.w.cx = static_cast<uint16_t>(phys);
  r.w.si = static_cast<uint16_t>(size >> 16), r.w.di = static_cast<uint16_t>(size);
  pc::int386(0x31, &r, &r);
  *linear = (uint32_t{r.w.bx} << 16) | r.w.cx;
  return r.x.cflag == 0;
}

// VBE 4F02h with the mode in BX; bit 14 (0x4000) asks for the linear frame buffer, so 0x4100 is
// mode 100h through the LFB. Returns AX as the status.
uint16_t set_vbe_mode(uint16_t bx) {
  pc::REGS r{};
  r.w.ax = 0x4F02;
  r.w.bx = bx;
  pc::int386(0x10, &r, &r);
  return r.w.ax;
}

// The fields of a VBE mode information block that these tests check: rs/rp, gs/gp and bs/bp are
// each colour's mask size and bit position.
struct ModeInfo {
  uint16_t attributes, pitch, width, height;
  uint8_t bits, rs, rp, gs, gp, bs, bp;
  uint32_t phys;
};

// Offsets in the 256-byte mode block: 0 attributes, 16 bytes per scan line, 18 width, 20 height,
// 25 bits per pixel, 31 to 36 the colour masks, 40 the physical base of the frame buffer.
ModeInfo read_mode_info(uint32_t at) {
  ModeInfo m;
  m.attributes = rd16(at), m.pitch = rd16(at + 16), m.width = rd16(at + 18), m.height = rd16(at + 20);
  const uint8_t* b = pc::linear(at, 256);
  m.bits = b[25], m.rs = b[31], m.rp = b[32], m.gs = b[33], m.gp = b[34], m.bs = b[35], m.bp = b[36];
  m.phys = rd32(at + 40);
  return m;
}

// The walk a mode search does: controller block, list copy, one 4F01h per mode.
std::vector<std::pair<uint16_t, ModeInfo>> walk_modes(const DosBlock& blk) {
  uint16_t st;
  EXPECT_TRUE(vbe_call(0x4F00, 0, blk.segment, &st));
  EXPECT_EQ(st, 0x004F);
  // The DOS block's segment times 16 is where both 4F00h and each 4F01h write their results.
  const uint32_t at = uint32_t{blk.segment} << 4;
  EXPECT_EQ(std::memcmp(pc::linear(at, 4), "VESA", 4), 0);
  std::vector<uint16_t> list;
  // The list is copied whole before any 4F01h, because its pointer may lead into this very block,
  // which each mode query overwrites; the loop ends at the 0xFFFF terminator.
  for (uint32_t p = real_ptr(rd32(at + 14)); rd16(p) != 0xFFFF; p += 2) list.push_back(rd16(p));
  std::vector<std::pair<uint16_t, ModeInfo>> out;
  for (uint16_t mode : list) {
    EXPECT_TRUE(vbe_call(0x4F01, mode, blk.segment, &st));
    // The walk stops at the first mode whose query fails, so the result can be shorter than the
    // list, as OtherCards expects.
    if (st != 0x004F) break;
    out.emplace_back(mode, read_mode_info(at));
  }
  return out;
}

// Starts the machine with this card and every other setting at its default.
void start_with(const pc::VesaCardSpec& card) {
  hl::Config cfg;
  cfg.card = card;
  hl::start(cfg);
}

// Each test ends with hl::stop; tests that start several machines in a loop stop each one
// themselves before the next start.
class Vesa : public ::testing::Test {
 protected:
  void TearDown() override { hl::stop(); }
};

TEST_F(Vesa, ControllerBlockOfTheDefaultCard) {
  hl::start();
  DosBlock blk = alloc_dos(0x20);
  ASSERT_TRUE(blk.ok);
  // The block lies between segment 1000h and the video memory at A000h.
  EXPECT_GE(blk.segment, 0x1000);
  EXPECT_LT(blk.segment + 0x20, 0xA000);
  const uint32_t at = uint32_t{blk.segment} << 4;
  uint16_t st;
  ASSERT_TRUE(vbe_call(0x4F00, 0, blk.segment, &st));
  EXPECT_EQ(st, 0x004F);
  // Offset 4 is the VBE version, 0x0200 for 2.0.
  EXPECT_EQ(rd16(at + 4), 0x0200);
  EXPECT_EQ(rd16(at + 18), 64);  // 4 MB in 64 KB units
  // Offsets 6, 22, 26 and 30 hold far pointers to the OEM, vendor, product and revision strings.
  EXPECT_EQ(c_string(real_ptr(rd32(at + 6))), "Virtual VGA BIOS");
  EXPECT_EQ(c_string(real_ptr(rd32(at + 22))), "varn");
  EXPECT_EQ(c_string(real_ptr(rd32(at + 26))), "Virtual SVGA");
  EXPECT_EQ(c_string(real_ptr(rd32(at + 30))), "1.0");
  // The list lies inside the block, so it must be copied before 4F01h.
  const uint32_t list = real_ptr(rd32(at + 14));
  EXPECT_GT(list, at);
  EXPECT_LT(list, at + 512);
  auto modes = walk_modes(blk);
  EXPECT_EQ(modes.size(), pc::VesaCardSpec::default_modes().size());
  EXPECT_TRUE(free_dos(blk.selector));
  // The free leaves no DOS block counted by the machine.
  EXPECT_EQ(hl::dos_blocks(), 0u);
}

TEST_F(Vesa, ModeInfoBlocksOfTheRequestedModes) {
  hl::start();
  DosBlock blk = alloc_dos(0x20);
  auto modes = walk_modes(blk);
  struct Want {
    uint16_t w, h;
    uint8_t bits, rs, rp, gs, gp, bs, bp;
    uint16_t pitch;
  };
  // The pitch is width times bytes per pixel: 320 * 4 = 1280, 640 * 4 = 2560, 320 * 2 = 640;
  // 15-bit colour is 5:5:5 at bits 10, 5 and 0, 16-bit is 5:6:5 at bits 11, 5 and 0.
  const Want wants[] = {
      {640, 400, 8, 0, 0, 0, 0, 0, 0, 640},
      {320, 200, 32, 8, 16, 8, 8, 8, 0, 1280},
      {640, 400, 32, 8, 16, 8, 8, 8, 0, 2560},
      {320, 200, 15, 5, 10, 5, 5, 5, 0, 640},
      {320, 200, 16, 5, 11, 6, 5, 5, 0, 640},
  };
  for (const Want& w : wants) {
    bool found = false;
    for (auto& [number, m] : modes) {
      if (m.width != w.w || m.height != w.h || m.bits != w.bits) continue;
      found = true;
      // Attribute bit 0 marks the mode as supported and bit 7 as having a linear frame buffer.
      EXPECT_EQ(m.attributes & 0x81, 0x81) << number;
      EXPECT_EQ(m.pitch, w.pitch);
      EXPECT_EQ(m.phys, 0xE0000000u);
      EXPECT_EQ(std::vector<int>({m.rs, m.rp, m.gs, m.gp, m.bs, m.bp}),
                std::vector<int>({w.rs, w.rp, w.gs, w.gp, w.bs, w.bp}));
    }
    EXPECT_TRUE(found) << w.w << "x" << w.h << "x" << int(w.bits);
  }
}

TEST_F(Vesa, MappedLfbShowsThe32BitMode) {
  hl::start();
  uint32_t lin = 0;
  // A0000h is outside the card's range, so DPMI refuses the mapping.
  EXPECT_FALSE(map_physical(0x000A0000, 0x10000, &lin));  // not the card's
  ASSERT_TRUE(map_physical(0xE0000000, 4u << 20, &lin));
  // The mapped range is exactly 4 MB: the last byte is reachable, one more is not.
  ASSERT_NE(pc::try_linear(lin, 4u << 20), nullptr);
  EXPECT_EQ(pc::try_linear(lin, (4u << 20) + 1), nullptr);
  EXPECT_EQ(set_vbe_mode(0x4000 | 0x10F), 0x004F);
  EXPECT_EQ(hl::video_mode(), 0x10F);
  uint8_t* fb = pc::linear(lin, 320 * 200 * 4);
  const uint32_t px = 0x00FF8001;  // red in bits 16-23
  // Pixel (3, 10) sits at (10 * 320 + 3) * 4 = 12812 bytes into the frame buffer.
  std::memcpy(fb + (10 * 320 + 3) * 4, &px, 4);
  pc::Screen s = hl::screen();
  ASSERT_EQ(s.width, 320);
  ASSERT_EQ(s.height, 200);
  // The screen keeps the low 24 bits of the 32-bit pixel.
  EXPECT_EQ(s.pixel(3, 10), 0xFF8001u);
  EXPECT_EQ(s.pixel(4, 10), 0u);
}

TEST_F(Vesa, EightBitLfbModeGoesThroughTheDacAndDisplayStart) {
  pc::VesaCardSpec card;
  // The fifth argument of vesa_mode is the pitch here: rows are 1024 bytes apart though only 640
  // are shown.
  card.modes = {pc::vesa_mode(0x100, 640, 400, 8, 1024)};
  start_with(card);
  uint32_t lin;
  ASSERT_TRUE(map_physical(0xE0000000, 4u << 20, &lin));
  EXPECT_EQ(set_vbe_mode(0x4100), 0x004F);
  // DAC port 3C8h selects entry 9, then three writes to 3C9h give its 6-bit red, green and blue,
  // so 0, 63, 0 is full green, shown as 0x00FF00.
  pc::outp(0x3C8, 9);
  pc::outp(0x3C9, 0), pc::outp(0x3C9, 63), pc::outp(0x3C9, 0);
  uint8_t* fb = pc::linear(lin, 1024 * 400);
  // Row 2, column 639 is at 2 * 1024 + 639, the pitch and not the width setting the row.
  fb[2 * 1024 + 639] = 9;
  pc::Screen s = hl::screen();
  ASSERT_EQ(s.width, 640);
  EXPECT_EQ(s.pixel(639, 2), 0x00FF00u);
  // 4F07h: display start at line 1 moves the picture up one line.
  pc::REGS r{};
  // 4F07h with BL 0 sets the display start: CX the first pixel, DX the first scan line.
  r.w.ax = 0x4F07, r.w.bx = 0, r.w.cx = 0, r.w.dx = 1;
  pc::int386(0x10, &r, &r);
  EXPECT_EQ(r.w.ax, 0x004F);
  EXPECT_EQ(hl::screen().pixel(639, 1), 0x00FF00u);
  r = {};
  r.w.ax = 0x4F07, r.w.bx = 0, r.w.cx = 0, r.w.dx = 0;
  pc::int386(0x10, &r, &r);
  int x, y;
  hl::display_start(&x, &y);
  EXPECT_EQ(x + y, 0);
  // A start that would run the page past the memory is refused.
  r = {};
  r.w.ax = 0x4F07, r.w.dx = 4000;
  pc::int386(0x10, &r, &r);
  EXPECT_EQ(r.w.ax, 0x014F);
}

TEST_F(Vesa, SixteenBitPixelsExpand) {
  hl::start();
  uint32_t lin;
  ASSERT_TRUE(map_physical(0xE0000000, 4u << 20, &lin));
  ASSERT_EQ(set_vbe_mode(0x410E), 0x004F);
  // Red 31, green 32 and blue 1 in 5:6:5; expanded to 8 bits each they become FF, 82 and 08.
  uint16_t px = (31 << 11) | (32 << 5) | 1;
  std::memcpy(pc::linear(lin, 2), &px, 2);
  EXPECT_EQ(hl::screen().pixel(0, 0), 0xFF8208u);
}

TEST_F(Vesa, SetModeRefusals) {
  pc::VesaCardSpec card;
  card.modes = {pc::vesa_mode(0x100, 640, 400, 8), pc::vesa_mode(0x101, 640, 480, 8)};
  card.modes[0].lfb = false;
  card.modes[1].hardware = false;
  start_with(card);
  EXPECT_EQ(set_vbe_mode(0x4100), 0x014F);  // no LFB
  EXPECT_EQ(set_vbe_mode(0x0100), 0x004F);  // windowed is fine
  EXPECT_EQ(set_vbe_mode(0x4101), 0x014F);  // not supported by the hardware
  EXPECT_EQ(set_vbe_mode(0x4155), 0x014F);  // not listed
  EXPECT_EQ(set_vbe_mode(0x0013), 0x004F);  // VGA modes through VBE
  EXPECT_EQ(hl::video_mode(), 0x13);
}

TEST_F(Vesa, OtherCards) {
  {  // attributes and a refusing 4F01h
    pc::VesaCardSpec card;
    // 1 MB is 16 units of 64 KB, the count checked at offset 18.
    card.memory = 1u << 20;
    card.list_in_block = false;
    card.modes = {pc::vesa_mode(0x100, 640, 400, 8, 1024), pc::vesa_mode(0x121, 640, 400, 32, 2560),
                  pc::vesa_mode(0x122, 320, 200, 32)};
    card.modes[0].lfb = false;
    card.modes[1].hardware = false;
    card.modes[2].fail_info = true;
    card.vendor.clear();
    start_with(card);
    DosBlock blk = alloc_dos(0x20);
    const uint32_t at = uint32_t{blk.segment} << 4;
    auto modes = walk_modes(blk);
    ASSERT_EQ(modes.size(), 2u);  // stops at the refusing one
    uint16_t st;
    // The 4F01h calls of the walk wrote mode blocks over the controller block, so it is fetched
    // again before its fields are read.
    ASSERT_TRUE(vbe_call(0x4F00, 0, blk.segment, &st));  // the walk overwrote it
    EXPECT_EQ(modes[0].second.attributes & 0x81, 0x01);
    EXPECT_EQ(modes[0].second.pitch, 1024);
    EXPECT_EQ(modes[1].second.attributes & 0x81, 0x80);
    EXPECT_EQ(modes[1].second.pitch, 2560);
    EXPECT_EQ(rd16(at + 18), 16);
    EXPECT_EQ(rd32(at + 22), 0u);  // an empty string has no pointer
    EXPECT_GE(real_ptr(rd32(at + 14)), 0xC0000u);  // list in ROM
  }
  {  // no VBE: the block stays as it was, AX comes back unchanged
    pc::VesaCardSpec card;
    card.vbe = false;
    start_with(card);
    DosBlock blk = alloc_dos(0x20);
    uint16_t st;
    ASSERT_TRUE(vbe_call(0x4F00, 0, blk.segment, &st));
    EXPECT_EQ(st, 0x4F00);
    EXPECT_NE(std::memcmp(pc::linear(uint32_t{blk.segment} << 4, 4), "VESA", 4), 0);
  }
}

// A block that begins with VBE2 before the call gets the OEM strings copied into its own second
// half, from offset 256 to 512.
TEST_F(Vesa, Vbe2SignatureMovesOemStringsIntoTheBlock) {
  hl::start();
  DosBlock blk = alloc_dos(0x20);
  const uint32_t at = uint32_t{blk.segment} << 4;
  std::memcpy(pc::linear(at, 4), "VBE2", 4);
  uint16_t st;
  ASSERT_TRUE(vbe_call(0x4F00, 0, blk.segment, &st));
  const uint32_t oem = real_ptr(rd32(at + 6));
  EXPECT_GE(oem, at + 256);
  EXPECT_LT(oem, at + 512);
  EXPECT_EQ(c_string(oem), "Virtual VGA BIOS");
  EXPECT_EQ(c_string(real_ptr(rd32(at + 30))), "1.0");
}

// Each fault's from is the index of the first call that fails: 0 fails from the first call, 1 lets
// one call through, and -1 turns the fault off.
TEST_F(Vesa, DpmiFailureInjection) {
  pc::DpmiFaults f;
  f.alloc.from = 1;
  f.free.from = 0;
  f.rm_int.from = 1;
  f.map.from = 0;
  hl::Config cfg;
  cfg.dpmi = f;
  hl::start(cfg);
  DosBlock blk = alloc_dos(0x20);
  ASSERT_TRUE(blk.ok);
  EXPECT_FALSE(alloc_dos(0x20).ok);
  uint16_t st;
  EXPECT_TRUE(vbe_call(0x4F00, 0, blk.segment, &st));
  EXPECT_FALSE(vbe_call(0x4F01, 0x100, blk.segment, &st));
  uint32_t lin;
  EXPECT_FALSE(map_physical(0xE0000000, 4u << 20, &lin));
  EXPECT_FALSE(free_dos(blk.selector));
  // hl::config() is changed while the machine runs, and the next free honours it at once.
  hl::config().dpmi.free.from = -1;
  EXPECT_TRUE(free_dos(blk.selector));
  // The selector was released by the previous call, so a second release is refused.
  EXPECT_FALSE(free_dos(blk.selector));  // twice
}

TEST_F(Vesa, DosMemoryBlocksDoNotOverlap) {
  hl::start();
  DosBlock a = alloc_dos(0x20), b = alloc_dos(0x100), c = alloc_dos(0x20);
  ASSERT_TRUE(a.ok && b.ok && c.ok);
  // Blocks come in order of allocation without overlap: each starts at or past the end of the one
  // before.
  EXPECT_GE(b.segment, a.segment + 0x20);
  EXPECT_GE(c.segment, b.segment + 0x100);
  EXPECT_NE(a.selector, b.selector);
  EXPECT_TRUE(free_dos(b.selector));
  // 0x40 paragraphs fit in the 0x100 that b left, and the allocator puts d there instead of after
  // c.
  DosBlock d = alloc_dos(0x40);  // fits in b's place
  EXPECT_EQ(d.segment, b.segment);
  // 0xFFFF paragraphs exceed the 0x9000 between segments 1000h and A000h.
  EXPECT_FALSE(alloc_dos(0xFFFF).ok);
}

TEST_F(Vesa, OnlyInt10IsServedInRealMode) {
  hl::start();
  pc::RMREGS rm{};
  pc::REGS r{};
  pc::SREGS s{};
  r.w.ax = 0x0300;
  r.h.bl = 0x21;
  // A real-mode int 21h is not served, and DPMI reports this with the carry set.
  pc::int386x(0x31, &r, &r, &s, &rm);
  EXPECT_EQ(r.x.cflag, 1u);
}

TEST_F(Vesa, MouseMotionSinceTheLastCall) {
  hl::start();
  // Motion adds up between queries: 5 + 40000 in X is held at 32767.
  hl::mouse_motion(5, -3);
  hl::mouse_motion(40000, 0);
  pc::REGS r{};
  // Int 33h function 0Bh returns the motion since the last such call in CX and DX and then clears
  // it, so the next call reads zeros.
  r.w.ax = 0x0B;
  pc::int386(0x33, &r, &r);
  EXPECT_EQ(static_cast<int16_t>(r.w.cx), 32767);
  EXPECT_EQ(static_cast<int16_t>(r.w.dx), -3);
  r = {};
  r.w.ax = 0x0B;
  pc::int386(0x33, &r, &r);
  EXPECT_EQ(r.w.cx, 0);
  EXPECT_EQ(r.w.dx, 0);
  hl::mouse_button(true);
  r = {};
  // Function 05h returns the button state in AX and the press count in BX.
  r.w.ax = 0x05;
  pc::int386(0x33, &r, &r);
  EXPECT_EQ(r.w.ax, 1);
  EXPECT_EQ(r.w.bx, 1);
  EXPECT_EQ(hl::interrupts().back().intno, 0x33);
  // A button query between keeps the motion for the next motion query.
  hl::mouse_motion(-7, 2);
  r = {};
  r.w.ax = 0x05;
  pc::int386(0x33, &r, &r);
  r = {};
  r.w.ax = 0x0B;
  pc::int386(0x33, &r, &r);
  EXPECT_EQ(static_cast<int16_t>(r.w.cx), -7);
  EXPECT_EQ(static_cast<int16_t>(r.w.dx), 2);
}

// A real-mode int 10h through DPMI 0300h with ES:DI as given; the BIOS status.
uint16_t vbe_at(uint16_t ax, uint16_t cx, uint16_t es, uint16_t di, uint16_t bx = 0, uint16_t dx = 0) {
  pc::RMREGS rm{};
  rm.eax = ax, rm.ebx = bx, rm.ecx = cx, rm.edx = dx, rm.es = es, rm.edi = di;
  pc::REGS r{};
  pc::SREGS s{};
  r.w.ax = 0x0300;
  r.h.bl = 0x10;
  pc::int386x(0x31, &r, &r, &s, &rm);
  // These cases expect DPMI to pass every call through; refusals show only in the VBE status.
  EXPECT_EQ(r.x.cflag, 0u);
  return static_cast<uint16_t>(rm.eax);
}

// The controller's and a mode's information blocks fit only wholly inside
// conventional memory: ending at its last byte, or one byte further.
TEST_F(Vesa, BlocksUpToTheEndOfConventionalMemory) {
  hl::start();
  struct Case {
    uint16_t fn, di;
    uint16_t status;
  } cases[] = {{0x4F00, 0, 0x004F}, {0x4F00, 1, 0x014F}, {0x4F01, 0x100, 0x004F}, {0x4F01, 0x101, 0x014F}};
  // Here es:0 is 512 bytes below the end: a 512-byte controller block at DI 0 ends on the last
  // byte and at DI 1 one byte past, and a 256-byte mode block does the same at DI 100h and 101h.
  const uint16_t es = (pc::kConventionalSize - 512) >> 4;  // 512 bytes below the end
  for (const Case& c : cases)
    EXPECT_EQ(vbe_at(c.fn, 0x100, es, c.di), c.status) << std::hex << c.fn << " di " << c.di;
}

// The mode list at the pointer at offset 14, read up to its 0xFFFF terminator, with no 4F01h
// calls.
std::vector<uint16_t> listed_modes(uint32_t block) {
  std::vector<uint16_t> list;
  for (uint32_t p = real_ptr(rd32(block + 14)); rd16(p) != 0xFFFF; p += 2) list.push_back(rd16(p));
  return list;
}

// A card whose modes are numbered from 100h upward, all 320x200 at 8 bits, so the last listed mode
// shows how many fit.
pc::VesaCardSpec card_of(size_t modes, bool in_block) {
  pc::VesaCardSpec card;
  card.list_in_block = in_block;
  card.modes.clear();
  for (size_t i = 0; i < modes; i++) card.modes.push_back(pc::vesa_mode(uint16_t(0x100 + i), 320, 200, 8));
  return card;
}

// The controller block's reserved area holds 110 modes and the terminator;
// the ROM area, from C000:0400 to D000:0000, 32,255 of them.
TEST_F(Vesa, ModeListsUpToTheirRoom) {
  struct Case {
    size_t modes;
    bool in_block;
    bool listed_in_block;
    size_t listed;
  } cases[] = {{110, true, true, 110}, {111, true, false, 111}, {32255, false, false, 32255}, {32256, false, false, 32255}};
  for (const Case& c : cases) {
    start_with(card_of(c.modes, c.in_block));
    DosBlock blk = alloc_dos(0x20);
    const uint32_t at = uint32_t{blk.segment} << 4;
    uint16_t st;
    ASSERT_TRUE(vbe_call(0x4F00, 0, blk.segment, &st));
    const uint32_t list = real_ptr(rd32(at + 14));
    EXPECT_EQ(list > at && list < at + 512, c.listed_in_block) << c.modes;
    const std::vector<uint16_t> modes = listed_modes(at);
    EXPECT_EQ(modes.size(), c.listed) << c.modes;
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back(), uint16_t(0x100 + c.listed - 1)) << c.modes;
    // The machine is stopped before the next case starts another.
    hl::stop();
  }
}

// OEM strings: 62 characters in a VBE2 block's OEM area, 63 in the ROM area.
TEST_F(Vesa, OemStringsUpToTheirRoom) {
  struct Case {
    size_t length;
    bool vbe2;
    size_t kept;
  } cases[] = {{62, true, 62}, {63, true, 62}, {63, false, 63}, {64, false, 63}};
  for (const Case& c : cases) {
    pc::VesaCardSpec card;
    card.oem = std::string(c.length, 'O');
    card.vendor = std::string(c.length, 'V');
    start_with(card);
    DosBlock blk = alloc_dos(0x20);
    const uint32_t at = uint32_t{blk.segment} << 4;
    if (c.vbe2) std::memcpy(pc::linear(at, 4), "VBE2", 4);
    uint16_t st;
    ASSERT_TRUE(vbe_call(0x4F00, 0, blk.segment, &st));
    EXPECT_EQ(c_string(real_ptr(rd32(at + 6))), std::string(c.kept, 'O')) << c.length << " " << c.vbe2;
    EXPECT_EQ(c_string(real_ptr(rd32(at + 22))), std::string(c.kept, 'V')) << c.length << " " << c.vbe2;
    hl::stop();
  }
}

// A mode's image pages (at most 256) and the memory left after its page.
TEST_F(Vesa, PagesAndOffscreenMemoryAtTheirLimits) {
  // One 320x200 page at 8 bits is 64,000 bytes; kPage * 256 - 1 bytes hold 255 whole pages, so 254
  // beyond the first, and kPage * 257 would give 256 but the count stops at 255.
  constexpr uint32_t kPage = 320 * 200;
  struct Case {
    uint32_t memory;
    uint8_t pages;  // NumberOfImagePages: pages beyond the first
    uint32_t offscreen;
    uint16_t offscreen_kb;
  } cases[] = {
      {kPage, 0, 0, 0},
      {kPage + 1024, 0, kPage, 1},
      {kPage * 256 - 1, 254, kPage, uint16_t((kPage * 255 - 1) >> 10)},
      {kPage * 256, 255, kPage, uint16_t((kPage * 255) >> 10)},
      {kPage * 257, 255, kPage, uint16_t((kPage * 256) >> 10)},
  };
  for (const Case& c : cases) {
    pc::VesaCardSpec card = card_of(1, true);
    card.memory = c.memory;
    start_with(card);
    DosBlock blk = alloc_dos(0x20);
    const uint32_t at = uint32_t{blk.segment} << 4;
    uint16_t st;
    ASSERT_TRUE(vbe_call(0x4F01, 0x100, blk.segment, &st));
    ASSERT_EQ(st, 0x004F);
    // Offset 29 is the number of image pages, offset 44 where the offscreen memory starts and
    // offset 48 its size in KB, the memory after the first page.
    EXPECT_EQ(pc::linear(at, 256)[29], c.pages) << c.memory;
    EXPECT_EQ(rd32(at + 44), c.offscreen) << c.memory;
    EXPECT_EQ(rd16(at + 48), c.offscreen_kb) << c.memory;
    hl::stop();
  }
}

// The display start may move while the whole page stays in video memory;
// mode numbers below 100h are the VGA BIOS's own.
TEST_F(Vesa, DisplayStartAndModeNumbersAtTheirLimits) {
  hl::start();  // 4 MB: the 640x400 page fits from byte 4,193,920 (row 6153, column 384) at the latest
  ASSERT_EQ(set_vbe_mode(0x4100), 0x004F);
  struct Case {
    uint16_t x, y;
    uint16_t status;
  } cases[] = {{384, 6153, 0x004F}, {385, 6153, 0x014F}, {0, 6154, 0x014F}};
  for (const Case& c : cases) {
    pc::REGS r{};
    r.w.ax = 0x4F07;
    r.h.bl = 0x00;
    r.w.cx = c.x;
    r.w.dx = c.y;
    pc::int386(0x10, &r, &r);
    EXPECT_EQ(r.w.ax, c.status) << c.x << "," << c.y;
  }
  // BL 01h reads the display start back: the last accepted one, as the refused cases left it
  // unchanged.
  pc::REGS r{};
  r.w.ax = 0x4F07;
  r.h.bl = 0x01;
  pc::int386(0x10, &r, &r);
  EXPECT_EQ(r.w.cx, 384);
  EXPECT_EQ(r.w.dx, 6153);
  EXPECT_EQ(set_vbe_mode(0x00FF), 0x014F);  // a VGA mode the BIOS lacks
  EXPECT_EQ(set_vbe_mode(0x0100), 0x004F);  // the card's first VESA mode
}

// DOS memory from segment 1000h up to A000h; the card's memory mapped
// whole or in part, never past its end; linear addresses up to the end of
// conventional memory and of the mapped frame buffer.
TEST_F(Vesa, DosMemoryMappingAndLinearAddressesAtTheirLimits) {
  hl::start();
  struct Alloc {
    uint16_t paragraphs;
    bool ok;
  } allocs[] = {{0x9000, true}, {0x9001, false}, {1, true}, {0, false}};
  for (const Alloc& a : allocs) {
    pc::REGS r{};
    r.w.ax = 0x0100;
    r.w.bx = a.paragraphs;
    pc::int386(0x31, &r, &r);
    EXPECT_EQ(r.x.cflag == 0, a.ok) << a.paragraphs;
    if (r.x.cflag == 0) {
      EXPECT_TRUE(free_dos(r.w.dx));
    } else if (a.paragraphs) {
      // A refused request returns the largest free block in BX.
      EXPECT_EQ(r.w.bx, 0x9000) << "largest block";
    }
  }
  const uint32_t base = 0xE0000000, memory = 4u << 20;
  struct Map {
    uint32_t phys, size;
    bool ok;
  } maps[] = {{base, memory, true},         {base, memory + 1, false}, {base - 1, 1, false},
              {base + memory - 1, 1, true}, {base + memory, 1, false}, {base, 0, false}};
  uint32_t lfb = 0;
  for (const Map& m : maps) {
    uint32_t linear;
    EXPECT_EQ(map_physical(m.phys, m.size, &linear), m.ok) << std::hex << m.phys << " " << m.size;
    // Only the mapping of the whole memory from its base sets lfb, for the limit checks below.
    if (m.ok && m.phys == base) lfb = linear;
  }
  ASSERT_NE(lfb, 0u);
  // try_linear returns null when any byte of the range lies past conventional memory or past the
  // mapped frame buffer.
  EXPECT_NE(pc::try_linear(pc::kConventionalSize - 1, 1), nullptr);
  EXPECT_EQ(pc::try_linear(pc::kConventionalSize - 1, 2), nullptr);
  EXPECT_NE(pc::try_linear(lfb + memory - 1, 1), nullptr);
  EXPECT_EQ(pc::try_linear(lfb + memory - 1, 2), nullptr);
  EXPECT_EQ(pc::try_linear(lfb - 1, 1), nullptr);
}

// Mouse motion is reported in 16 signed bits, held at either end.
TEST_F(Vesa, MouseMotionAtItsLimits) {
  hl::start();
  struct Case {
    int dx;
    int16_t reported;
  } cases[] = {{32767, 32767}, {32768, 32767}, {-32768, -32768}, {-32769, -32768}};
  for (const Case& c : cases) {
    hl::mouse_motion(c.dx, c.dx);
    pc::REGS r{};
    r.w.ax = 0x0B;
    pc::int386(0x33, &r, &r);
    EXPECT_EQ(static_cast<int16_t>(r.w.cx), c.reported) << c.dx;
    EXPECT_EQ(static_cast<int16_t>(r.w.dx), c.reported) << c.dx;
  }
}

}  // namespace
