// The VESA mode search: finds a linear-frame-buffer mode through the VBE 2.0
// BIOS, reached through DPMI, and maps its frame buffer once.
#include <cstring>

#include "host/frame_clock.h"
#include "host/vesa.h"
#include "platform/pc.h"
#include "sound/midas.h"

VESA_BUFFER DunokaVESABuffer;
int LFBMapped;

namespace {

// The four OEM strings, copied one after another.
char OemArea[256];
// The mode list, copied out of the controller block: a leading word, then up
// to 255 mode numbers.
uint16_t ModeList[256];
uint16_t DosSegment, DosSelector;
pc::RMREGS RealModeCall;

// Expected colour layouts, (mask size, field position) for red, green, blue.
const uint8_t ColorMasks15[6] = {5, 10, 5, 5, 5, 0};
const uint8_t ColorMasks16[6] = {5, 11, 6, 5, 5, 0};

template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint32_t RealModeToLinear(uint32_t segoff) { return (segoff >> 16) * 16 + (segoff & 0xFFFF); }

bool AllocateDosBlock() {
  pc::REGS r{};
  r.x.eax = 0x0100;
  r.x.ebx = 0x20;  // paragraphs: 512 bytes
  pc::int386(0x31, &r, &r);
  if (r.x.cflag) return false;
  DosSegment = r.w.ax;
  DosSelector = r.w.dx;
  return true;
}

bool FreeDosBlock() {
  pc::REGS r{};
  r.x.eax = 0x0101;
  r.x.edx = DosSelector;
  pc::int386(0x31, &r, &r);
  return !r.x.cflag;
}

// VBE function `ax` (with CX) through the DPMI real-mode interrupt, into the
// DOS block. False when the DPMI call itself fails; `status` is the BIOS's AX.
bool CallVbe(uint16_t ax, uint16_t cx, uint16_t* status) {
  std::memset(&RealModeCall, 0, sizeof RealModeCall);
  RealModeCall.eax = ax;
  RealModeCall.ecx = cx;
  RealModeCall.edi = 0;
  RealModeCall.es = DosSegment;
  RealModeCall.ds = DosSegment;
  pc::REGS r{};
  pc::SREGS s{};
  r.x.eax = 0x0300;
  r.x.ebx = 0x10;  // BL = int 10h, BH = 0
  r.x.ecx = 0;     // no stack words
  pc::int386x(0x31, &r, &r, &s, &RealModeCall);
  if (r.x.cflag) return false;
  *status = static_cast<uint16_t>(RealModeCall.eax);
  return true;
}

// Frees the block, as every way out after the allocation does; a failing
// free replaces the result with -9.
intptr_t Leave(intptr_t result) { return FreeDosBlock() ? result : -9; }

// Copies the zero-terminated string at a real-mode pointer into the OEM area
// at *pos, cut so that every copy stays inside the area.
const char* CopyOemString(uint32_t segoff, size_t* pos) {
  char* start = OemArea + *pos;
  size_t n = 0;
  if (segoff != 0) {
    const uint32_t address = RealModeToLinear(segoff);
    while (*pos + n < sizeof OemArea - 1) {
      const uint8_t* c = pc::try_linear(address + static_cast<uint32_t>(n), 1);
      if (c == nullptr || *c == 0) break;
      start[n++] = static_cast<char>(*c);
    }
  }
  start[n] = 0;
  *pos = std::min(*pos + n + 1, sizeof OemArea - 1);
  return start;
}

// 512 bytes from the list's address minus 2; what lies outside memory reads
// as end marks.
void CopyModeList(uint32_t list_address) {
  auto* bytes = reinterpret_cast<uint8_t*>(ModeList);
  std::memset(bytes, 0xFF, sizeof ModeList);
  const uint32_t from = list_address - 2;
  for (uint32_t i = 0; i < sizeof ModeList; ++i) {
    const uint8_t* b = pc::try_linear(from + i, 1);
    if (b != nullptr) bytes[i] = *b;
  }
}

bool MasksMatch(const uint8_t* info, const uint8_t* expected) {
  return std::memcmp(info + 31, expected, 6) == 0;  // Red/Green/Blue MaskSize and FieldPosition
}

}  // namespace

intptr_t GetVESABuffer(int width, int height, int bits) {
  if (!AllocateDosBlock()) return -1;
  uint8_t* block = pc::linear(static_cast<uint32_t>(DosSegment) * 16, 512);
  VESA_BUFFER& v = DunokaVESABuffer;

  uint16_t status;
  if (!CallVbe(0x4F00, 0, &status)) return Leave(-2);
  if (std::memcmp(block, "VESA", 4) != 0) return Leave(-3);
  const uint32_t mode_ptr = Load<uint32_t>(block + 14);
  if (mode_ptr == 0) return Leave(-4);

  size_t pos = 0;
  v.OemString = CopyOemString(Load<uint32_t>(block + 6), &pos);
  v.OemVendor = CopyOemString(Load<uint32_t>(block + 22), &pos);
  v.OemProduct = CopyOemString(Load<uint32_t>(block + 26), &pos);
  v.OemRevision = CopyOemString(Load<uint32_t>(block + 30), &pos);
  v.TotalMemory = static_cast<int32_t>(static_cast<uint32_t>(Load<uint16_t>(block + 18)) << 16);

  // The mode information comes back into the same block, where the list may lie.
  CopyModeList(RealModeToLinear(mode_ptr));

  for (int n = 1; n < 256; ++n) {
    const uint16_t mode = ModeList[n];
    v.Mode = mode;
    if (mode == 0xFFFF) break;
    if (!CallVbe(0x4F01, mode, &status)) return Leave(-6);
    if ((status >> 8) != 0) return Leave(-7);

    const uint8_t* info = block;
    const uint16_t attributes = Load<uint16_t>(info + 0);
    const uint16_t bytes_per_line = Load<uint16_t>(info + 16);
    const uint8_t mode_bits = info[25];
    if (!(attributes & 0x80) || !(attributes & 0x01)) continue;
    if (Load<uint16_t>(info + 18) != width || Load<uint16_t>(info + 20) != height) continue;
    if (bits == 15 || bits == 16) {
      if (!MasksMatch(info, bits == 15 ? ColorMasks15 : ColorMasks16)) continue;
    } else if (mode_bits != bits) {
      continue;
    }

    // A depth below 7 bits would leave no whole byte per pixel to divide by.
    const int bytes_per_pixel = (mode_bits + 1) >> 3;
    v.ExtraPixels = bytes_per_pixel > 0 ? bytes_per_line / bytes_per_pixel - width : 0;
    v.Width = width;
    v.Height = height;
    v.Bits = bits;
    v.OffScreenOffset = static_cast<int32_t>(Load<uint32_t>(info + 44));
    v.PageSize = bytes_per_line * height;
    v.PageCount = v.PageSize > 0 ? v.TotalMemory / v.PageSize : 0;
    if (!LFBMapped) {
      const uint32_t phys = Load<uint32_t>(info + 40);
      const uint32_t size = static_cast<uint32_t>(v.TotalMemory);
      pc::REGS r{};
      r.x.eax = 0x0800;
      r.x.ebx = phys >> 16;
      r.x.ecx = phys & 0xFFFF;
      r.x.esi = size >> 16;
      r.x.edi = size & 0xFFFF;
      pc::int386(0x31, &r, &r);
      if (r.x.cflag) return Leave(-8);
      v.LinearBase = static_cast<int32_t>((r.x.ebx & 0xFFFF) << 16 | (r.x.ecx & 0xFFFF));
      LFBMapped = 1;
    }
    if (!FreeDosBlock()) return -9;
    v.Mode += 0x4000;
    return reinterpret_cast<intptr_t>(&v);
  }

  if (width == 320 && height == 200 && bits == 8) {
    if (!FreeDosBlock()) return -9;
    v.Mode = 0x13;
    v.LinearBase = static_cast<int32_t>(pc::kVgaWindow);
    v.OffScreenOffset = 0;
    v.ExtraPixels = 0;
    v.Width = 320;
    v.Height = 200;
    v.Bits = 8;
    v.PageSize = 64000;
    v.PageCount = 1;
    return reinterpret_cast<intptr_t>(&v);
  }
  return Leave(-5);
}

int SetVideoPos(int x, int y) {
  const VESA_BUFFER& v = DunokaVESABuffer;
  if (v.Height <= 0) return -1;
  const int64_t bytes_per_line = v.PageSize / v.Height;
  const int64_t start = static_cast<int64_t>(y) * bytes_per_line + static_cast<int64_t>(x) * ((v.Bits + 1) >> 3);
  if (x < 0 || y < 0 || start + v.PageSize > v.TotalMemory) return -1;
  pc::REGS r{};
  r.x.eax = 0x4F07;
  r.x.ebx = 0;  // BL = 0: set display start
  r.x.ecx = static_cast<uint32_t>(x);
  r.x.edx = static_cast<uint32_t>(y);
  pc::int386(0x10, &r, &r);
  return r.w.ax == 0x004F ? 0 : -2;
}

int ChangeVideoMode(int width, int height, int bits, int vga) {
  if (!MIDASremoveTimerCallbacks()) MIDASerror();
  pc::REGS r{};
  if (vga) {
    r.x.eax = 0x0013;
    pc::int386(0x10, &r, &r);
  } else {
    const intptr_t result = GetVESABuffer(width, height, bits);
    if (result >= -9 && result <= -1) {
      // The old mode stays: so must its clock, or nothing would count frames.
      if (!MIDASsetTimerCallbacks(RefreshRate, TRUE, GlobalPreVR, GlobalPostVR, GlobalInVR)) MIDASerror();
      return static_cast<int>(result);
    }
    r.x.eax = 0x4F02;
    r.x.ebx = static_cast<uint32_t>(reinterpret_cast<VESA_BUFFER*>(result)->Mode);
    pc::int386(0x10, &r, &r);
  }
  RefreshRate = MIDASgetDisplayRefreshRate();
  if (RefreshRate == 0) RefreshRate = 70000;
  if (!MIDASsetTimerCallbacks(RefreshRate, TRUE, GlobalPreVR, GlobalPostVR, GlobalInVR)) MIDASerror();
  return 0;
}
