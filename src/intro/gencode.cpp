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
// program wants them; rbx (callee-saved) takes the light table. Template 13
// pops rbx and returns.
constexpr uint8_t kEntry[] = {0x53, 0x48, 0x89, 0xD3};  // push rbx; mov rbx, rdx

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
void MakeExecutable(const uint8_t* prefix, size_t prefixLength, const uint8_t* code, size_t length, bool huge,
                    CodeBlock& block) {
  Release(block);
#if VARN_INTRO_CODEGEN
  uint8_t* bytes = MapWritable(prefixLength + length, huge, block);
  if (!bytes) return;
  if (prefixLength) std::memcpy(bytes, prefix, prefixLength);
  std::memcpy(bytes + prefixLength, code, length);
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
#endif
}

// The translation into x86-64 code. Per lit pixel, with rsi the texture, rdx
// the light table, rdi the back buffer and ebx = 255 (rbx saved and restored):
//   movzx eax, byte [rsi+e0]
//   movzx ecx, byte [rsi+ek]; add eax, ecx     for each further layer
//   cmp eax, ebx; cmova eax, ebx               the clamp, without a branch
//   movzx eax, byte [rdx+rax+g*256]
//   mov [rdi+p-base], al                       (see Store)
// Whole-register loads leave no pixel waiting on the one before it. Pixels
// that only take their background byte get no code: the caller copies the
// background under the program first. The code is still about 1.9 MB, read
// once per pass from beyond L2, so every byte left out counts; the block is
// mapped on huge pages (see MapWritable).
class Translator {
 public:
  explicit Translator(size_t reserve) { out_.reserve(reserve); }

  // Translates the program of the given length; false when its bytes are
  // not the templates in the order the builder writes them.
  bool Run(const uint8_t* code, size_t length) {
    Put({0x53, 0xBB, 0xFF, 0x00, 0x00, 0x00});  // push rbx; mov ebx, 255
    size_t i = 0;
    if (!Match(code, length, i, {0x33, 0xC9})) return false;
    while (i < length) {
      if (Match(code, length, i, {0x5B, 0xC3})) {
        Put({0x5B, 0xC3});  // pop rbx; ret
        return i == length;
      }
      if (i + 7 <= length && code[i] == 0xC6 && code[i + 1] == 0x87) {
        i += 7;  // background only
        continue;
      }
      if (i + 6 <= length && code[i] == 0x8A && code[i + 1] == 0x9E) {  // one layer
        Put({0x0F, 0xB6, 0x86});
        PutBase(code + i + 2);
        i += 6;
      } else if (Match(code, length, i, {0x33, 0xC0}) && i + 6 <= length && code[i] == 0x8A && code[i + 1] == 0x86) {
        Put({0x0F, 0xB6, 0x86});
        PutBase(code + i + 2);
        i += 6;
        while (i + 8 <= length && code[i] == 0x8A && code[i + 1] == 0x8E && code[i + 6] == 0x03 && code[i + 7] == 0xC1) {
          Put({0x0F, 0xB6, 0x8E});  // movzx ecx, byte [rsi+ek]
          PutBase(code + i + 2);
          Put({0x01, 0xC8});  // add eax, ecx
          i += 8;
        }
        if (!Match(code, length, i, {0x3D, 0xFF, 0x00, 0x00, 0x00, 0x7C, 0x02, 0xB0, 0xFF, 0x8A, 0xD8})) return false;
        Put({0x39, 0xD8, 0x0F, 0x47, 0xC3});  // cmp eax, ebx; cmova eax, ebx
      } else {
        return false;
      }
      if (i + 12 > length || code[i] != 0x8A || code[i + 1] != 0x8B || code[i + 6] != 0x88 || code[i + 7] != 0x8F) {
        return false;
      }
      Put({0x0F, 0xB6, 0x84, 0x02});  // movzx eax, byte [rdx+rax+g*256]
      PutBase(code + i + 2);
      Store(uint32_t(code[i + 8]) | uint32_t(code[i + 9]) << 8 | uint32_t(code[i + 10]) << 16 |
            uint32_t(code[i + 11]) << 24);
      i += 12;
    }
    return false;
  }
  const std::vector<uint8_t>& Code() const { return out_; }

 private:
  static bool Match(const uint8_t* code, size_t length, size_t& i, std::initializer_list<uint8_t> bytes) {
    if (i + bytes.size() > length || !std::equal(bytes.begin(), bytes.end(), code + i)) return false;
    i += bytes.size();
    return true;
  }
  void Put(std::initializer_list<uint8_t> bytes) { out_.insert(out_.end(), bytes); }
  void PutBase(const uint8_t* base) { out_.insert(out_.end(), base, base + 4); }
  // mov [rdi+disp8], al: rdi follows the pixels (they come in ascending
  // order), moved on with an add when a pixel lies out of a byte's reach.
  void Store(uint32_t pixel) {
    int64_t delta = int64_t(pixel) - destination_;
    if (delta < -128 || delta > 127) {
      const int64_t step = delta + 128;  // the pixel at -128: the next 255 bytes in reach
      Put({0x48, 0x81, 0xC7});            // add rdi, imm32
      uint8_t d[4];
      ::PutBase(d, uint32_t(int32_t(step)));
      PutBase(d);
      destination_ += step;
      delta = -128;
    }
    Put({0x88, 0x47, uint8_t(int8_t(delta))});
  }
  std::vector<uint8_t> out_;
  int64_t destination_ = 0;  // the pixel rdi points at
};

void Translate(const uint8_t* code, size_t length) {
  Release(Translated);
#if VARN_INTRO_CODEGEN
  Translator translator(length);
  if (!translator.Run(code, length)) return;
  MakeExecutable(nullptr, 0, translator.Code().data(), translator.Code().size(), true, Translated);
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
    case 13: p[0] = 0x5B; p[1] = 0xC3; return 2;                  // pop rbx; ret
    default: return 0;
  }
}

void BuildBeamProgram() {
  uint8_t* code = IntroTimeline.PPGenCode;
  const ScreenDescriptorCell* cells = IntroTimeline.PPScreenDescriptor;
  const uint32_t* offsets = IntroTimeline.PPOffsetTable;
  const uint8_t* background = IntroTimeline.PPBackground;
  int32_t& length = Intro.GenCodeLength;
  uint32_t* listed = List.Layers;

  length = 0;
  length += GenerateCode(code + length, 0, 0, 0);
  for (int p = kFirstPixel; p < kScreenPixels; ++p) {
    const int c = cells[p].Counter;
    const uint8_t g = background[p];
    List.Count[p - kFirstPixel] = uint8_t(c);
    List.Background[p - kFirstPixel] = g;
    for (int k = 0; k < c; ++k) *listed++ = offsets[k * kScreenPixels + p];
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
  MakeExecutable(kEntry, sizeof(kEntry), code, size_t(length), false, AsBuilt);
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
  std::memcpy(IntroBuffers.PLogic + kFirstPixel, List.Background, kProgramPixels);
  Translated.Entry(IntroBuffers.PLogic, TextureBase(), table);
}

void DrawTooInterpreted(const uint8_t* table) {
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
