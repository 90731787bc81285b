/*
 * Checks GetVESABuffer and SetVideoPos against a simulated PC whose VESA card and DPMI faults each
 * case sets through Boot. Every search starts from a fresh machine with the module's globals
 * DunokaVESABuffer and LFBMapped reset. A positive result is the address of DunokaVESABuffer,
 * filled with the chosen mode's geometry and strings. A negative result is an error code from -1
 * to -9 naming the step that failed. Most cases also check that the DOS memory block used for the
 * BIOS calls is released again.
 */
#include "host/vesa.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

using pc::VesaCardSpec;
using pc::vesa_mode;

// A fresh machine with this card, and the search module as at load.
void Boot(const VesaCardSpec& card, pc::DpmiFaults faults = {}) {
  pc::hl::Config config;
  config.card = card;
  config.dpmi = faults;
  pc::hl::start(config);
  // Resetting the buffer and the mapped flag gives each search the module's state at load, so a
  // mapping left by an earlier case cannot be reused.
  DunokaVESABuffer = VESA_BUFFER{};
  LFBMapped = 0;
}

// Zero and negative codes give null, so ASSERT_NE(Found(r), nullptr) fails on any error code.
const VESA_BUFFER* Found(intptr_t r) { return r > 0 ? reinterpret_cast<const VESA_BUFFER*>(r) : nullptr; }

TEST(VesaSearch, TheProgramsRequestsOnTheDefaultCard) {
  struct Case { int w, h, bits, bytes_per_pixel; };
  // bytes_per_pixel feeds the page size. For example, 640x400x32 gives 1,024,000 bytes, and 4 MiB
  // / 1,024,000 truncates to 4 pages.
  for (const Case& c : {Case{640, 400, 8, 1}, Case{320, 200, 32, 4}, Case{640, 400, 32, 4}}) {
    Boot(VesaCardSpec{});
    const VESA_BUFFER* v = Found(GetVESABuffer(c.w, c.h, c.bits));
    ASSERT_NE(v, nullptr) << c.w << "x" << c.h << "x" << c.bits;
    EXPECT_EQ(v, &DunokaVESABuffer);
    // A mode taken from the list comes back with bit 0x4000 set (0x102 becomes 0x4102 in
    // MatchRules), the VBE bit that asks for the linear frame buffer.
    EXPECT_EQ(v->Mode & 0x4000, 0x4000);
    EXPECT_EQ(v->Width, c.w);
    EXPECT_EQ(v->Height, c.h);
    EXPECT_EQ(v->Bits, c.bits);
    EXPECT_EQ(v->ExtraPixels, 0);
    EXPECT_EQ(v->TotalMemory, 4 << 20);
    EXPECT_EQ(v->PageSize, c.w * c.h * c.bytes_per_pixel);
    // The count is an integer division. For example, 320x200x32 is a 256,000-byte page and gives
    // 16 pages in 4 MiB.
    EXPECT_EQ(v->PageCount, (4 << 20) / v->PageSize);
    EXPECT_EQ(LFBMapped, 1);
    // The linear base must name a range of one page that the simulated machine can reach.
    EXPECT_NE(pc::try_linear(static_cast<uint32_t>(v->LinearBase), static_cast<size_t>(v->PageSize)), nullptr);
    EXPECT_EQ(std::string(v->OemString), "Virtual VGA BIOS");
    EXPECT_EQ(pc::hl::dos_blocks(), 0u);
  }
}

TEST(VesaSearch, MatchRules) {
  auto card_with = [](std::initializer_list<pc::VesaModeSpec> modes) {
    VesaCardSpec card;
    card.modes = modes;
    return card;
  };
  auto no_lfb = vesa_mode(0x100, 640, 400, 8);
  no_lfb.lfb = false;
  auto no_hw = vesa_mode(0x101, 640, 400, 8);
  no_hw.hardware = false;
  // 5-6-5 that reports 15 bits per pixel, and a 5-5-5 mode reporting 16.
  auto rgb565_as_15 = vesa_mode(0x110, 640, 400, 16);
  rgb565_as_15.bits = 15;
  auto rgb555_as_16 = vesa_mode(0x111, 640, 400, 15);
  rgb555_as_16.bits = 16;

  // A negative mode is the error code expected; any other value is the exact Mode the search must
  // return.
  struct Case { const char* name; VesaCardSpec card; int bits; int mode; };
  const Case cases[] = {
      {"no LFB or hardware bit: skipped", card_with({no_lfb, no_hw}), 8, -5},
      {"skipped, then a good one", card_with({no_lfb, no_hw, vesa_mode(0x102, 640, 400, 8)}), 8, 0x4102},
      {"16 bits takes 5-6-5 whatever it reports", card_with({rgb555_as_16, rgb565_as_15}), 16, 0x4110},
      {"16 bits refuses 5-5-5", card_with({rgb555_as_16}), 16, -5},
      {"15 bits takes only 5-5-5", card_with({rgb565_as_15, rgb555_as_16}), 15, 0x4111},
      {"size must match", card_with({vesa_mode(0x103, 640, 480, 8)}), 8, -5},
  };
  for (const Case& c : cases) {
    Boot(c.card);
    const intptr_t r = GetVESABuffer(640, 400, c.bits);
    if (c.mode < 0) {
      EXPECT_EQ(r, c.mode) << c.name;
    } else {
      ASSERT_NE(Found(r), nullptr) << c.name;
      EXPECT_EQ(Found(r)->Mode, c.mode) << c.name;
    }
    // The DOS block must be freed whether the search matched or not.
    EXPECT_EQ(pc::hl::dos_blocks(), 0u) << c.name;
  }
}

TEST(VesaSearch, FailuresFreeTheDosBlock) {
  auto failing = vesa_mode(0x105, 800, 600, 8);
  failing.fail_info = true;
  VesaCardSpec refusing;
  refusing.modes = {failing, vesa_mode(0x100, 640, 400, 8)};
  VesaCardSpec none;
  none.vbe = false;
  VesaCardSpec unlisted;
  unlisted.mode_list = false;
  // A fault's from field is the index of the first call that fails, so 0 fails every call of that
  // kind.
  pc::DpmiFaults alloc, rm, map, free_fails;
  alloc.alloc.from = 0;
  rm.rm_int.from = 0;
  map.map.from = 0;
  free_fails.free.from = 0;
  pc::DpmiFaults second_call;
  second_call.rm_int.from = 1;  // the controller call works, the first mode query fails

  struct Case { const char* name; VesaCardSpec card; pc::DpmiFaults faults; int w, h, bits; intptr_t code; };
  // The codes run -1 to -9 in the order of the steps. A failing free reports -9 even after an
  // earlier failure, as in the last case, where it replaces -3.
  const Case cases[] = {
      {"allocation", VesaCardSpec{}, alloc, 640, 400, 8, -1},
      {"controller call", VesaCardSpec{}, rm, 640, 400, 8, -2},
      {"no VBE", none, {}, 640, 400, 8, -3},
      {"no mode list", unlisted, {}, 640, 400, 8, -4},
      {"no mode list, 320x200x8 too", unlisted, {}, 320, 200, 8, -4},
      {"no mode matches", VesaCardSpec{}, {}, 1024, 768, 8, -5},
      {"mode call", VesaCardSpec{}, second_call, 640, 400, 8, -6},
      {"BIOS refuses a listed mode, later match untried", refusing, {}, 640, 400, 8, -7},
      {"mapping", VesaCardSpec{}, map, 640, 400, 8, -8},
      {"free fails on success", VesaCardSpec{}, free_fails, 640, 400, 8, -9},
      {"free fails on failure", none, free_fails, 640, 400, 8, -9},
  };
  for (const Case& c : cases) {
    Boot(c.card, c.faults);
    EXPECT_EQ(GetVESABuffer(c.w, c.h, c.bits), c.code) << c.name;
    // At -1 no block was ever allocated, and at -9 the free itself failed, so the block count is
    // only checked for the other codes.
    if (c.code != -9 && c.code != -1) {
      EXPECT_EQ(pc::hl::dos_blocks(), 0u) << c.name;
    }
  }
}

TEST(VesaSearch, GeometryFigures) {
  VesaCardSpec wide;
  // The fifth argument is read here as the bytes per scan line. 1024 bytes at one byte per pixel
  // leaves 1024 - 640 = 384 extra pixels.
  wide.modes = {vesa_mode(0x100, 640, 400, 8, 1024)};
  Boot(wide);
  const VESA_BUFFER* v = Found(GetVESABuffer(640, 400, 8));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ExtraPixels, 384);

  VesaCardSpec two_mb;
  two_mb.memory = 2 << 20;
  // At four bytes per pixel, 2560 bytes a line gives a 640-pixel row. The page is 2560 × 400 =
  // 1,024,000 bytes, and 2 MiB / 1,024,000 truncates to 2 pages.
  two_mb.modes = {vesa_mode(0x120, 640, 400, 32, 2560)};
  Boot(two_mb);
  v = Found(GetVESABuffer(640, 400, 32));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->PageSize, 1024000);
  EXPECT_EQ(v->PageCount, 2);
}

TEST(VesaSearch, ModeThirteenAnswerAndOneMapping) {
  VesaCardSpec card;
  card.modes = {vesa_mode(0x100, 640, 400, 8)};
  Boot(card);
  // 320x200x8 is answered with VGA mode 0x13 at 0xA0000 although the card lists no such mode, and
  // no linear mapping is made.
  const VESA_BUFFER* v = Found(GetVESABuffer(320, 200, 8));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Mode, 0x13);
  EXPECT_EQ(v->LinearBase, 0xA0000);
  EXPECT_EQ(v->PageSize, 64000);
  EXPECT_EQ(v->PageCount, 1);
  EXPECT_EQ(v->TotalMemory, 4 << 20);
  EXPECT_EQ(LFBMapped, 0);

  v = Found(GetVESABuffer(640, 400, 8));
  ASSERT_NE(v, nullptr);
  const int32_t first = v->LinearBase;
  const size_t mappings = [] {
    size_t n = 0;
    // Counts DPMI function 0x0800 (physical address mapping) calls made through int 0x31 so far.
    for (const auto& call : pc::hl::interrupts()) n += call.intno == 0x31 && (call.eax & 0xFFFF) == 0x0800;
    return n;
  }();
  v = Found(GetVESABuffer(640, 400, 8));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->LinearBase, first);
  size_t after = 0;
  for (const auto& call : pc::hl::interrupts()) after += call.intno == 0x31 && (call.eax & 0xFFFF) == 0x0800;
  // The second search returns the same base without another mapping call.
  EXPECT_EQ(after, mappings);
}

TEST(VesaSearch, ListsAndStringsThatOverrunTheirRoom) {
  // More modes than the copy holds, none matching and no end mark reached:
  // the walk ends at the copy's end.
  VesaCardSpec many;
  many.list_in_block = false;
  many.modes.clear();
  // 300 modes of 1024x768 all fail the 640x400 request, so the search must stop at the copy's end
  // and answer -5.
  for (int i = 0; i < 300; ++i) many.modes.push_back(vesa_mode(static_cast<uint16_t>(0x100 + i), 1024, 768, 8));
  Boot(many);
  EXPECT_EQ(GetVESABuffer(640, 400, 8), -5);
  EXPECT_EQ(pc::hl::dos_blocks(), 0u);

  VesaCardSpec verbose;
  verbose.oem = std::string(200, 'O');
  verbose.vendor = std::string(200, 'V');
  verbose.product = std::string(200, 'P');
  verbose.revision = std::string(200, 'R');
  Boot(verbose);
  const VESA_BUFFER* v = Found(GetVESABuffer(640, 400, 8));
  ASSERT_NE(v, nullptr);
  const char* area_begin = v->OemString;
  // Each of the four strings must start inside, and end before, the 256 bytes that begin at
  // OemString, however long the card's strings are.
  for (const char* s : {v->OemString, v->OemVendor, v->OemProduct, v->OemRevision}) {
    ASSERT_GE(s, area_begin);
    EXPECT_LT(s + std::strlen(s), area_begin + 256);
  }
}

TEST(VesaSearch, DisplayStart) {
  Boot(VesaCardSpec{});
  const VESA_BUFFER* v = Found(GetVESABuffer(640, 400, 8));
  ASSERT_NE(v, nullptr);
  pc::REGS r{};
  // The mode is set through VBE function 0x4F02 with the number as returned, 0x4000 bit included,
  // before the display start is moved.
  r.x.eax = 0x4F02;
  r.x.ebx = static_cast<uint32_t>(v->Mode);
  pc::int386(0x10, &r, &r);
  EXPECT_EQ(SetVideoPos(0, 400), 0);
  int x, y;
  pc::hl::display_start(&x, &y);
  EXPECT_EQ(y, 400);
  // A start row of 10000 is refused with -1.
  EXPECT_EQ(SetVideoPos(0, 10000), -1);
}

}  // namespace
