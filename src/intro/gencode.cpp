// The beam renderer: the layer lists and the background compiled into one
// straight-line program, run once per beam-phase pass. On x86-64 the program
// is machine code; elsewhere, or where no executable memory can be had, the
// same per-pixel program is interpreted from a compact list.
#include <cstring>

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
Program Executable = nullptr;
#if VARN_INTRO_CODEGEN
void* Mapping = nullptr;
size_t MappingSize = 0;
#endif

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

void ReleaseExecutable() {
#if VARN_INTRO_CODEGEN
  if (Mapping) munmap(Mapping, MappingSize);
  Mapping = nullptr;
  MappingSize = 0;
#endif
  Executable = nullptr;
}

// Written first, then made executable: never writable and executable at once.
void MakeExecutable(const uint8_t* code, size_t length) {
  ReleaseExecutable();
#if VARN_INTRO_CODEGEN
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t size = (sizeof(kEntry) + length + page - 1) / page * page;
  // Populated at once: 2 MB faulted in page by page costs more than the copy.
  void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (m == MAP_FAILED) return;
  uint8_t* bytes = static_cast<uint8_t*>(m);
  std::memcpy(bytes, kEntry, sizeof(kEntry));
  std::memcpy(bytes + sizeof(kEntry), code, length);
  if (mprotect(m, size, PROT_READ | PROT_EXEC) != 0) {
    munmap(m, size);
    return;
  }
  Mapping = m;
  MappingSize = size;
  Executable = reinterpret_cast<Program>(m);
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
  MakeExecutable(code, size_t(length));
}

bool GeneratedCodeReady() { return Executable != nullptr; }

void DrawTooGenerated(const uint8_t* table) {
  if (!Executable) {
    DrawTooInterpreted(table);
    return;
  }
  Executable(IntroBuffers.PLogic, TextureBase(), table);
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

void DrawToo(const uint8_t* table) { DrawTooGenerated(table); }
