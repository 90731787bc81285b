// The beam renderer: the layer lists and the background compiled into one
// straight-line program, run once per beam-phase pass. On x86-64 the program
// is machine code; elsewhere, or where no executable memory can be had, the
// same per-pixel program is interpreted from a compact list.
//
// The program as built is 32-bit code run as it stands: every clamp a branch
// of its own and every texel a byte-register write chained to the previous
// pixel. What the show runs is the same program translated into host code
// that computes the same bytes (see Translate below).
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "intro/intro.h"

#if defined(__x86_64__) && defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#define VARN_INTRO_CODEGEN 1
#else
#define VARN_INTRO_CODEGEN 0
#endif

namespace {

constexpr int kFirstPixel = 6400;  // rows 20 to 199
constexpr int kProgramPixels = kScreenPixels - kFirstPixel;

// The interpreter's form of the program: per pixel its layer count and
// background byte, and all layers in pixel order.
struct BeamList {
  uint8_t Count[kProgramPixels];
  uint8_t Background[kProgramPixels];
  uint32_t Layers[kProgramPixels * kLayers];
};
BeamList List;

using Program = void (*)(uint8_t* destination, const uint8_t* texture, const uint8_t* table);

// One block of host code: written while writable, then made read+execute.
struct CodeBlock {
  Program Entry = nullptr;
  void* Mapping = nullptr;
  size_t MappingSize = 0;
};
CodeBlock AsBuilt;     // the program as built
CodeBlock Translated;  // the program in host code

// SysV entry: the back buffer arrives in rdi and the texture in rsi, where the
// program wants them; rbx (callee-saved) takes the light table. The program
// ends in popad; ret, and popad has no 64-bit form: as the code is made
// executable that byte becomes pop rbx, which undoes the entry's one push.
constexpr uint8_t kEntry[] = {0x53, 0x48, 0x89, 0xD3};  // push rbx; mov rbx, rdx
constexpr uint8_t kPopad = 0x61, kPopRbx = 0x5B, kRet = 0xC3;

void PutBase(uint8_t* p, uint32_t base) {
  p[0] = uint8_t(base);
  p[1] = uint8_t(base >> 8);
  p[2] = uint8_t(base >> 16);
  p[3] = uint8_t(base >> 24);
}

void Release(CodeBlock& block) {
#if VARN_INTRO_CODEGEN
  if (block.Mapping) munmap(block.Mapping, block.MappingSize);
#endif
  block = CodeBlock{};
}

#if VARN_INTRO_CODEGEN
constexpr size_t kHugePage = size_t(2) << 20;

// Maps room for `length` bytes. With `huge`, the block starts on a 2 MB
// boundary and asks for huge pages: 2 MB of straight-line code otherwise
// misses the instruction TLB every 4 KB. Null when no memory could be had.
uint8_t* MapWritable(size_t length, bool huge, CodeBlock& block) {
  if (!huge) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = (length + page - 1) / page * page;
    // Populated at once: 2 MB faulted in page by page costs more than the copy.
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    block.Mapping = m;
    block.MappingSize = size;
    return static_cast<uint8_t*>(m);
  }
  const size_t size = (length + kHugePage - 1) / kHugePage * kHugePage;
  void* m = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  uint8_t* raw = static_cast<uint8_t*>(m);
  uint8_t* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) & ~(kHugePage - 1));
  if (aligned > raw) munmap(raw, size_t(aligned - raw));
  if (aligned + size < raw + size + kHugePage) munmap(aligned + size, size_t(raw + size + kHugePage - (aligned + size)));
#ifdef MADV_HUGEPAGE
  madvise(aligned, size, MADV_HUGEPAGE);  // only advice: small pages work too
#endif
  block.Mapping = aligned;
  block.MappingSize = size;
  return aligned;
}
#endif

// Written first, then made executable: never writable and executable at once.
// With `program`, the code is the beam program as built, whose closing
// popad; ret is given its 64-bit form on the way.
void MakeExecutable(const uint8_t* prefix, size_t prefixLength, const uint8_t* code, size_t length, bool huge,
                    bool program, CodeBlock& block) {
  Release(block);
#if VARN_INTRO_CODEGEN
  if (program && (length < 2 || code[length - 2] != kPopad || code[length - 1] != kRet)) return;
  uint8_t* bytes = MapWritable(prefixLength + length, huge, block);
  if (!bytes) return;
  if (prefixLength) std::memcpy(bytes, prefix, prefixLength);
  std::memcpy(bytes + prefixLength, code, length);
  if (program) bytes[prefixLength + length - 2] = kPopRbx;
  if (mprotect(block.Mapping, block.MappingSize, PROT_READ | PROT_EXEC) != 0) {
    Release(block);
    return;
  }
  block.Entry = reinterpret_cast<Program>(block.Mapping);
#else
  (void)prefix;
  (void)prefixLength;
  (void)code;
  (void)length;
  (void)huge;
  (void)program;
#endif
}

// The translation into x86-64 code. The program is about 46,800 lit pixels
// of straight-line code read once per pass from beyond L2, so what costs is
// code bytes and memory operations, not arithmetic. The translation reads
// the program's pixels back from its bytes and emits, per lit pixel:
//   mov rNb, byte [rsi+e]         for each texel no register holds yet
//   lea ecx, [rA+rB]; add ecx, rC ...; cmp ecx, ebx; cmova ecx, ebx
//                                  (or mov ecx, rA for one layer; nothing
//                                  when the previous level had the same layers)
//   mov ch, g; movzx eax, byte [rcx+rbp]    (or mov ah, ... for the pixel's
//                                  right neighbour, stored with it as a word)
// rsi is the texture, rbp the light table, rdi the back buffer (moved along
// the pixels), ebx = 255, r8-r15 hold the last texels loaded. The pixels go
// in strips of two rows, column by column, so that a texel loaded for one
// row serves the row below as well: about 59,000 texel loads instead of
// 132,700. The upper row's pixels collect in al/ah, the lower row's in
// dl/dh. Pixels that only take their background byte (about 10,800, in some
// 140 runs) are written first, eight at a time from immediates; the lit
// pixels written after them may overlap those stores.
class Translator {
 public:
  struct Pixel {
    uint32_t p;
    uint8_t g;
    uint8_t count;
    uint32_t layers[kLayers];
  };

  // Reads the program of the given length into lit pixels and the bytes of
  // the unlit ones; false when its bytes are not the templates in the order
  // the builder writes them, its pixels are not rows 20 to 199 each once in
  // order, or a pixel has more layers than registers hold.
  bool Parse(const uint8_t* code, size_t length) {
    size_t i = 0;
    uint32_t next = kFirstPixel;
    if (!Match(code, length, i, {0x33, 0xC9})) return false;
    while (i < length) {
      if (Match(code, length, i, {kPopad, kRet})) return i == length && next == kScreenPixels;
      Pixel x{};
      if (i + 7 <= length && code[i] == 0xC6 && code[i + 1] == 0x87) {
        if (Base(code + i + 2) != next) return false;
        unlit_.push_back({next++, code[i + 6]});
        i += 7;
        continue;
      }
      if (i + 6 <= length && code[i] == 0x8A && code[i + 1] == 0x9E) {  // one layer
        x.layers[x.count++] = Base(code + i + 2);
        i += 6;
      } else if (Match(code, length, i, {0x33, 0xC0}) && i + 6 <= length && code[i] == 0x8A && code[i + 1] == 0x86) {
        x.layers[x.count++] = Base(code + i + 2);
        i += 6;
        while (i + 8 <= length && code[i] == 0x8A && code[i + 1] == 0x8E && code[i + 6] == 0x03 && code[i + 7] == 0xC1) {
          if (x.count == kLayers) return false;
          x.layers[x.count++] = Base(code + i + 2);
          i += 8;
        }
        if (!Match(code, length, i, {0x3D, 0xFF, 0x00, 0x00, 0x00, 0x7C, 0x02, 0xB0, 0xFF, 0x8A, 0xD8})) return false;
      } else {
        return false;
      }
      if (i + 12 > length || code[i] != 0x8A || code[i + 1] != 0x8B || code[i + 6] != 0x88 || code[i + 7] != 0x8F) {
        return false;
      }
      const uint32_t row = Base(code + i + 2);
      x.p = Base(code + i + 8);
      i += 12;
      // disp32 sign-extends: texel offsets must stay below 2^31.
      for (int k = 0; k < x.count; ++k)
        if (x.layers[k] > 0x7FFFFFFFu) return false;
      if ((row & 0xFF) != 0 || row > 0xFF00 || x.p != next) return false;
      x.g = uint8_t(row >> 8);
      ++next;
      pixels_.push_back(x);
    }
    return false;
  }

  void Emit() {
    // Strips of two rows, column by column.
    std::stable_sort(pixels_.begin(), pixels_.end(), [](const Pixel& a, const Pixel& b) {
      const uint32_t ya = a.p / 320, yb = b.p / 320;
      if (ya / 2 != yb / 2) return ya / 2 < yb / 2;
      if (a.p % 320 != b.p % 320) return a.p % 320 < b.p % 320;
      return ya < yb;
    });
    // push rbx, rbp, r12-r15; mov ebx, 255; mov rbp, rdx
    Put({0x53, 0x55, 0x41, 0x54, 0x41, 0x55, 0x41, 0x56, 0x41, 0x57, 0xBB, 0xFF, 0x00, 0x00, 0x00, 0x48, 0x89, 0xD5});
    EmitUnlit();
    // The texel registers are loaded a byte at a time (a byte shorter than
    // movzx) over upper bits cleared once here.
    for (int r = 8; r < 16; ++r) Put({0x45, 0x31, uint8_t(0xC0 | (r & 7) << 3 | (r & 7))});  // xor rN, rN
    for (const Pixel& x : pixels_) EmitPixel(x);
    for (int row = 0; row < 2; ++row) Flush(row);
    // pop r15-r12, rbp, rbx; ret
    Put({0x41, 0x5F, 0x41, 0x5E, 0x41, 0x5D, 0x41, 0x5C, 0x5D, 0x5B, 0xC3});
  }

  const std::vector<uint8_t>& Code() const { return out_; }

 private:
  static constexpr int kTexelRegisters = 8;  // r8-r15

  static uint32_t Base(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  static bool Match(const uint8_t* code, size_t length, size_t& i, std::initializer_list<uint8_t> bytes) {
    if (i + bytes.size() > length || !std::equal(bytes.begin(), bytes.end(), code + i)) return false;
    i += bytes.size();
    return true;
  }
  void Put(std::initializer_list<uint8_t> bytes) { out_.insert(out_.end(), bytes); }
  void Put32(uint32_t v) {
    uint8_t d[4];
    PutBase(d, v);
    out_.insert(out_.end(), d, d + 4);
  }
  // A REX prefix for 32-bit operands, left out when it carries nothing.
  void Rex(int reg, int index, int base) {
    const int rex = 0x40 | (reg >> 3) << 2 | (index >> 3) << 1 | (base >> 3);
    if (rex != 0x40) out_.push_back(uint8_t(rex));
  }

  // The register holding texel e, loading it into the one used longest ago
  // (and not by this pixel) when none does.
  int Texel(uint32_t e, const Pixel& x) {
    int r = -1;
    for (int i = 0; i < kTexelRegisters; ++i)
      if (held_[i].valid && held_[i].e == e) r = i;
    if (r < 0) {
      for (int i = 0; i < kTexelRegisters && r < 0; ++i)
        if (!held_[i].valid) r = i;
      if (r < 0) {
        for (int i = 0; i < kTexelRegisters; ++i) {
          const bool needed = std::find(x.layers, x.layers + x.count, held_[i].e) != x.layers + x.count;
          if (!needed && (r < 0 || held_[i].used < held_[r].used)) r = i;
        }
      }
      const int reg = 8 + r;
      Rex(reg, 0, 0);  // mov rNb, byte [rsi+e]
      if (e < 0x80) {
        Put({0x8A, uint8_t(0x46 | (reg & 7) << 3), uint8_t(e)});
      } else {
        Put({0x8A, uint8_t(0x86 | (reg & 7) << 3)});
        Put32(e);
      }
      held_[r] = {e, 0, true};
    }
    held_[r].used = ++clock_;
    return 8 + r;
  }

  void EmitPixel(const Pixel& x) {
    int regs[kLayers] = {};
    for (int k = 0; k < x.count; ++k) regs[k] = Texel(x.layers[k], x);
    uint32_t set[kLayers];
    std::copy(x.layers, x.layers + x.count, set);
    std::sort(set, set + x.count);
    if (!(levelCount_ == x.count && std::equal(set, set + x.count, level_))) {
      if (x.count == 1) {
        Rex(regs[0], 0, 0);  // mov ecx, rA
        Put({0x89, uint8_t(0xC1 | (regs[0] & 7) << 3)});
      } else {
        int a = regs[0], b = regs[1];
        if ((a & 7) == 5) std::swap(a, b);  // r13 as base would need a displacement
        Rex(1, b, a);                       // lea ecx, [rA+rB]
        if ((a & 7) == 5) {
          Put({0x8D, 0x4C, uint8_t((b & 7) << 3 | (a & 7)), 0x00});
        } else {
          Put({0x8D, 0x0C, uint8_t((b & 7) << 3 | (a & 7))});
        }
        for (int k = 2; k < x.count; ++k) {
          Rex(regs[k], 0, 0);  // add ecx, rK
          Put({0x01, uint8_t(0xC1 | (regs[k] & 7) << 3)});
        }
        Put({0x39, 0xD9, 0x0F, 0x47, 0xCB});  // cmp ecx, ebx; cmova ecx, ebx
      }
      std::copy(set, set + x.count, level_);
      levelCount_ = x.count;
    }
    Put({0xB5, x.g});  // mov ch, g
    const int row = int(x.p / 320) & 1;
    const int reg = row == 0 ? 0 : 2;  // al/ah or dl/dh
    const bool pair = pending_[row] >= 0 && int64_t(x.p) == pending_[row] + 1;
    if (pair) {
      Put({0x8A, uint8_t(0x04 | (reg + 4) << 3), 0x29});  // mov ah/dh, [rcx+rbp]
      Store(pending_[row], reg, true, row == 0);
      pending_[row] = -1;
    } else {
      Flush(row);
      Put({0x0F, 0xB6, uint8_t(0x04 | reg << 3), 0x29});  // movzx eax/edx, byte [rcx+rbp]
      pending_[row] = x.p;
    }
  }

  // mov rax, imm64; mov [rdi+p], rax for every eight bytes from the first
  // unlit pixel of a run on, the last eight ending at the run's last pixel
  // (or at the back buffer's end). Each store carries every unlit pixel it
  // covers; lit pixels among them get 0 and are written later.
  void EmitUnlit() {
    std::vector<int> value(kScreenPixels, -1);
    for (const Unlit& u : unlit_) value[u.p] = u.value;
    for (size_t i = 0; i < unlit_.size();) {
      size_t end = i + 1;
      while (end < unlit_.size() && unlit_[end].p == unlit_[end - 1].p + 1) ++end;
      const uint32_t first = unlit_[i].p, last = unlit_[end - 1].p;
      for (uint32_t at = first; at <= last; at += 8) {
        uint32_t from = last >= first + 7 ? std::min(at, last - 7) : first;
        from = std::min(from, uint32_t(kScreenPixels - 8));
        uint64_t bytes = 0;
        for (uint32_t k = 0; k < 8; ++k)
          if (value[from + k] >= 0) bytes |= uint64_t(value[from + k]) << 8 * k;
        Put({0x48, 0xB8});  // mov rax, imm64
        Put32(uint32_t(bytes));
        Put32(uint32_t(bytes >> 32));
        Put({0x48, 0x89, 0x87});  // mov [rdi+disp32], rax
        Put32(from);
      }
      i = end;
    }
  }

  void Flush(int row) {
    if (pending_[row] < 0) return;
    Store(pending_[row], row == 0 ? 0 : 2, false, row == 0);
    pending_[row] = -1;
  }

  // mov [rdi+d], al/dl (or ax/dx). rdi follows the upper row's pixels,
  // moved on with an add when one lies out of reach; the lower row's pixels,
  // 320 further on, are reached as [rdi+rbx+d] (rbx is 255), or with a 32-bit
  // displacement when rdi has moved on too far since.
  void Store(int64_t pixel, int reg, bool word, bool upper) {
    int64_t delta = pixel - destination_;
    const int64_t width = word ? 2 : 1;
    if (upper && (delta < -128 || delta + width - 1 > 62)) {
      // The pixel at -128: the next 191 bytes in reach, and the 191 under them.
      const int64_t step = delta + 128;
      Put({0x48, 0x81, 0xC7});  // add rdi, imm32
      Put32(uint32_t(int32_t(step)));
      destination_ += step;
      delta = -128;
    }
    if (word) out_.push_back(0x66);
    const uint8_t op = word ? 0x89 : 0x88;
    if (delta >= -128 && delta <= 127) {
      Put({op, uint8_t(0x47 | reg << 3), uint8_t(int8_t(delta))});
    } else if (delta - 255 >= -128 && delta - 255 <= 127) {
      Put({op, uint8_t(0x44 | reg << 3), 0x1F, uint8_t(int8_t(delta - 255))});
    } else {
      Put({op, uint8_t(0x87 | reg << 3)});
      Put32(uint32_t(int32_t(delta)));
    }
  }

  struct Held {
    uint32_t e;
    uint64_t used;
    bool valid;
  };
  struct Unlit {
    uint32_t p;
    uint8_t value;
  };
  std::vector<Pixel> pixels_;
  std::vector<Unlit> unlit_;
  std::vector<uint8_t> out_;
  Held held_[kTexelRegisters] = {};
  uint64_t clock_ = 0;
  uint32_t level_[kLayers] = {};
  int levelCount_ = 0;             // layers behind the level in cl; 0: none
  int64_t pending_[2] = {-1, -1};  // a pixel whose byte waits in al / dl
  int64_t destination_ = 0;        // the pixel rdi points at
};

void Translate(const uint8_t* code, size_t length) {
  Release(Translated);
#if VARN_INTRO_CODEGEN
  Translator translator;
  if (!translator.Parse(code, length)) return;
  translator.Emit();
  MakeExecutable(nullptr, 0, translator.Code().data(), translator.Code().size(), true, false, Translated);
#else
  (void)code;
  (void)length;
#endif
}

const uint8_t* TextureBase() {
  return IntroBuffers.PTextures + (Intro.FireFlip != 0 ? 0 : 81920) + 16384;
}

}  // namespace

int GenerateCode(uint8_t* CodePointer, int CodeNumber, uint32_t Base, uint8_t Value) {
  uint8_t* p = CodePointer;
  switch (static_cast<unsigned>(CodeNumber)) {
    case 0: p[0] = 0x33; p[1] = 0xC9; return 2;                   // xor ecx, ecx
    case 1: p[0] = 0x33; p[1] = 0xC0; return 2;                   // xor eax, eax
    case 2: p[0] = 0x8A; p[1] = 0x86; PutBase(p + 2, Base); return 6;  // mov al, [esi+Base]
    case 3: p[0] = 0x8A; p[1] = 0x8E; PutBase(p + 2, Base); return 6;  // mov cl, [esi+Base]
    case 4: p[0] = 0x8A; p[1] = 0x9E; PutBase(p + 2, Base); return 6;  // mov bl, [esi+Base]
    case 5: p[0] = 0x03; p[1] = 0xC1; return 2;                   // add eax, ecx
    case 6:                                                       // cmp eax, 255
      p[0] = 0x3D; p[1] = 0xFF; p[2] = 0x00; p[3] = 0x00; p[4] = 0x00;
      return 5;
    case 7: p[0] = 0x7C; p[1] = 0x02; return 2;                   // jl past the clamp
    case 8: p[0] = 0xB0; p[1] = 0xFF; return 2;                   // mov al, 255
    case 9: p[0] = 0x8A; p[1] = 0xD8; return 2;                   // mov bl, al
    case 10: p[0] = 0x8A; p[1] = 0x8B; PutBase(p + 2, Base); return 6;  // mov cl, [ebx+Base]
    case 11: p[0] = 0x88; p[1] = 0x8F; PutBase(p + 2, Base); return 6;  // mov [edi+Base], cl
    case 12:                                                      // mov byte [edi+Base], Value
      p[0] = 0xC6; p[1] = 0x87; PutBase(p + 2, Base); p[6] = Value;
      return 7;
    case 13: p[0] = kPopad; p[1] = kRet; return 2;                // popad; ret
    default: return 0;
  }
}

size_t BeamProgramLength(const ScreenDescriptorCell* cells) {
  size_t length = 2 + 2;  // templates 0 and 13
  for (int p = kFirstPixel; p < kScreenPixels; ++p) {
    const int c = cells[p].Counter;
    length += c == 0 ? 7 : c == 1 ? 18 : 23 + 8 * size_t(c);
  }
  return length;
}

void BuildBeamProgram() {
  uint8_t* code = IntroTimeline.PPGenCode;
  const ScreenDescriptorCell* cells = IntroTimeline.PPScreenDescriptor;
  const uint32_t* offsets = IntroTimeline.PPOffsetTable;
  const uint8_t* background = IntroTimeline.PPBackground;
  int32_t& length = Intro.GenCodeLength;
  uint32_t* listed = List.Layers;

  length = 0;
  for (int p = kFirstPixel; p < kScreenPixels; ++p) {
    const int c = cells[p].Counter;
    List.Count[p - kFirstPixel] = uint8_t(c);
    List.Background[p - kFirstPixel] = background[p];
    for (int k = 0; k < c; ++k) *listed++ = offsets[k * kScreenPixels + p];
  }
  // Sized before a byte is written: the buffer is the last of the work area.
  if (BeamProgramLength(cells) > kGenCodeSize) {
    Release(AsBuilt);
    Release(Translated);
    return;
  }
  length += GenerateCode(code + length, 0, 0, 0);
  for (int p = kFirstPixel; p < kScreenPixels; ++p) {
    const int c = cells[p].Counter;
    const uint8_t g = background[p];
    if (c == 0) {
      length += GenerateCode(code + length, 12, uint32_t(p), g);
    } else if (c == 1) {
      length += GenerateCode(code + length, 4, offsets[p], 0);
      length += GenerateCode(code + length, 10, uint32_t(g) * 256, 0);
      length += GenerateCode(code + length, 11, uint32_t(p), 0);
    } else {
      length += GenerateCode(code + length, 1, 0, 0);
      length += GenerateCode(code + length, 2, offsets[p], 0);
      for (int k = 1; k < c; ++k) {
        length += GenerateCode(code + length, 3, offsets[k * kScreenPixels + p], 0);
        length += GenerateCode(code + length, 5, 0, 0);
      }
      for (int t = 6; t <= 9; ++t) length += GenerateCode(code + length, t, 0, 0);
      length += GenerateCode(code + length, 10, uint32_t(g) * 256, 0);
      length += GenerateCode(code + length, 11, uint32_t(p), 0);
    }
  }
  length += GenerateCode(code + length, 13, 0, 0);
  MakeExecutable(kEntry, sizeof(kEntry), code, size_t(length), false, true, AsBuilt);
  Translate(code, size_t(length));
}

bool GeneratedCodeReady() { return AsBuilt.Entry != nullptr; }
bool TranslatedCodeReady() { return Translated.Entry != nullptr; }

void DrawTooGenerated(const uint8_t* table) {
  if (!AsBuilt.Entry) {
    DrawTooInterpreted(table);
    return;
  }
  AsBuilt.Entry(IntroBuffers.PLogic, TextureBase(), table);
}

void DrawTooTranslated(const uint8_t* table) {
  if (!Translated.Entry) {
    DrawTooInterpreted(table);
    return;
  }
  Translated.Entry(IntroBuffers.PLogic, TextureBase(), table);
}

// The reference the translation is measured against. Its branchy loop runs
// about 13% slower when edits elsewhere in this file leave it off a 64-byte
// boundary, so its place is pinned.
[[gnu::aligned(64)]] void DrawTooInterpreted(const uint8_t* table) {
  const uint8_t* texture = TextureBase();
  uint8_t* out = IntroBuffers.PLogic + kFirstPixel;
  const uint32_t* layer = List.Layers;
  for (int i = 0; i < kProgramPixels; ++i) {
    const int c = List.Count[i];
    const uint32_t g = List.Background[i];
    if (c == 0) {
      out[i] = uint8_t(g);
    } else if (c == 1) {
      out[i] = table[g * 256 + texture[*layer++]];
    } else {
      uint32_t sum = 0;
      for (int k = 0; k < c; ++k) sum += texture[*layer++];
      out[i] = table[g * 256 + (sum > 255 ? 255 : sum)];
    }
  }
}

void DrawToo(const uint8_t* table) { DrawTooTranslated(table); }
