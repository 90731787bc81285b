#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "intro_fixture.h"

namespace {

TEST(GenerateCode, TemplatesByteForByte) {
  struct Case {
    int number;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {0, {0x33, 0xC9}},
      {1, {0x33, 0xC0}},
      {2, {0x8A, 0x86, 0x78, 0x56, 0x34, 0x12}},
      {3, {0x8A, 0x8E, 0x78, 0x56, 0x34, 0x12}},
      {4, {0x8A, 0x9E, 0x78, 0x56, 0x34, 0x12}},
      {5, {0x03, 0xC1}},
      {6, {0x3D, 0xFF, 0x00, 0x00, 0x00}},
      {7, {0x7C, 0x02}},
      {8, {0xB0, 0xFF}},
      {9, {0x8A, 0xD8}},
      {10, {0x8A, 0x8B, 0x78, 0x56, 0x34, 0x12}},
      {11, {0x88, 0x8F, 0x78, 0x56, 0x34, 0x12}},
      {12, {0xC6, 0x87, 0x78, 0x56, 0x34, 0x12, 0x9A}},
      {13, {0x61, 0xC3}},
      {14, {}},
      {-1, {}},
  };
  for (const Case& c : cases) {
    uint8_t out[16];
    std::memset(out, 0xEE, sizeof out);
    const int n = GenerateCode(out, c.number, 0x12345678, 0x9A);
    ASSERT_EQ(n, int(c.bytes.size())) << c.number;
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.number;
    EXPECT_EQ(out[n], 0xEE) << c.number;
  }
}

void Reference(const uint8_t* table, uint8_t* out);

// A hand-made layer list over a light table that shows its index.
struct RendererFixture : ::testing::Test {
  uint8_t* table = nullptr;
  void SetUp() override {
    std::memset(PaletteVaretumi, 0, kWorkAreaSize);
    Intro = IntroStatics{};
    InitMyBSS(PaletteVaretumi);
    ConvertPointers();
    const uintptr_t a = reinterpret_cast<uintptr_t>(IntroBuffers.POldLightTable);
    table = reinterpret_cast<uint8_t*>((a + 0xFFFF) & ~uintptr_t{0xFFFF});
    for (int g = 0; g < 256; ++g)
      for (int l = 0; l < 256; ++l) table[g * 256 + l] = uint8_t(l ^ (g == 7 ? 0x80 : 0));
    for (int p = 0; p < kScreenPixels; ++p) IntroBuffers.PScreenDescriptor[p] = {0, uint32_t(p)};
    for (int p = 0; p < kScreenPixels; ++p) IntroBuffers.PBackground[p] = uint8_t(p * 7);
    // The texture the program reads when FireFlip is set: the first buffer from row 64.
    Intro.FireFlip = ~0u;
  }
  void AddLayers(int p, std::vector<uint32_t> layers) {
    for (uint32_t e : layers) {
      ScreenDescriptorCell& cell = IntroBuffers.PScreenDescriptor[p];
      IntroBuffers.POffsetTable[cell.Pointer] = e;
      cell.Counter += 1;
      cell.Pointer += kScreenPixels;
    }
  }
  static uint8_t* Texture() { return IntroBuffers.PTextures + 16384; }
};

TEST_F(RendererFixture, ZeroOneAndSeveralLayers) {
  Texture()[0x0105] = 200;
  Texture()[0x0206] = 100;
  Texture()[0x0307] = 100;
  Texture()[0x0408] = 3;
  IntroBuffers.PBackground[7000] = 7;
  AddLayers(7000, {0x0105});                  // one layer: straight to the table
  AddLayers(7001, {0x0105, 0x0206});          // 200 + 100: limited to 255
  AddLayers(7002, {0x0206, 0x0307});          // 100 + 100
  AddLayers(7003, {0x0408, 0x0408, 0x0408, 0x0408, 0x0408, 0x0408, 0x0408});
  AddLayers(7004, {0xFFFF});                  // a texel nobody wrote
  AddLayers(100, {0x0105});                   // row 0: never drawn
  AddLayers(6400, {0x0206});                  // the first and the last pixel drawn,
  AddLayers(63999, {0x0105, 0x0206});         // far from the others
  BuildBeamProgram();
  EXPECT_EQ(Intro.GenCodeLength, 2 + 57593 * 7 + 18 * 3 + (23 + 16) * 3 + (23 + 56) + 2);

  for (int way = 0; way < 3; ++way) {
    std::memset(IntroBuffers.PLogic, 0xAB, kScreenPixels);
    if (way == 0) {
      DrawTooGenerated(table);
    } else if (way == 1) {
      DrawTooTranslated(table);
    } else {
      DrawTooInterpreted(table);
    }
    const uint8_t* out = IntroBuffers.PLogic;
    EXPECT_EQ(out[7000], 200 ^ 0x80) << way;
    EXPECT_EQ(out[7001], 255) << way;
    EXPECT_EQ(out[7002], 200) << way;
    EXPECT_EQ(out[7003], 21) << way;
    EXPECT_EQ(out[7004], 0) << way;
    EXPECT_EQ(out[7005], uint8_t(7005 * 7)) << way;  // no layer: the background byte itself
    EXPECT_EQ(out[6401], uint8_t(6401 * 7)) << way;
    EXPECT_EQ(out[63998], uint8_t(63998 * 7)) << way;
    EXPECT_EQ(out[6400], table[uint8_t(6400 * 7) * 256 + 100]) << way;
    EXPECT_EQ(out[63999], table[uint8_t(63999 * 7) * 256 + 255]) << way;
    for (int p = 0; p < 6400; ++p) ASSERT_EQ(out[p], 0xAB) << way << " " << p;
  }
}

#if defined(__x86_64__)
TEST_F(RendererFixture, MachineCodeIsMadeOnX86) {
  BuildBeamProgram();
  EXPECT_TRUE(GeneratedCodeReady());
  EXPECT_TRUE(TranslatedCodeReady());
  // The program keeps its own closing popad; ret: only the executable copy differs.
  ASSERT_GE(Intro.GenCodeLength, 2);
  EXPECT_EQ(IntroBuffers.PGenCode[Intro.GenCodeLength - 2], 0x61);
  EXPECT_EQ(IntroBuffers.PGenCode[Intro.GenCodeLength - 1], 0xC3);
}
#endif

// Layer lists whose program is exactly the code buffer's size, and one byte
// more: the first is built and run in all three ways, the second gets no
// program (nothing is written past the buffer) and the interpreter draws it.
TEST_F(RendererFixture, ProgramAtTheBufferSizeAndOnePast) {
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::vector<uint8_t> reference(kScreenPixels);
  for (const size_t target : {kGenCodeSize, kGenCodeSize + 1}) {
    SetUp();
    // Unlit pixels take 7 bytes; 8 layers add 80, 1 layer 11, 2 layers 32.
    const size_t extra = target - (4 + 57600 * 7);
    const size_t eights = (extra - 400) / 80;
    size_t rest = extra - eights * 80, twos = 0;
    while ((rest - 32 * twos) % 11 != 0) ++twos;
    const size_t ones = (rest - 32 * twos) / 11;
    int p = 6400;
    auto lit = [&](int layers) {
      std::vector<uint32_t> e;
      for (int k = 0; k < layers; ++k) e.push_back(next() % 65536);
      AddLayers(p++, e);
    };
    for (size_t i = 0; i < eights; ++i) lit(8);
    for (size_t i = 0; i < twos; ++i) lit(2);
    for (size_t i = 0; i < ones; ++i) lit(1);
    ASSERT_EQ(BeamProgramLength(IntroBuffers.PScreenDescriptor), target);
    BuildBeamProgram();
    const bool fits = target <= kGenCodeSize;
    EXPECT_EQ(size_t(Intro.GenCodeLength), fits ? target : 0) << target;
#if defined(__x86_64__)
    EXPECT_EQ(GeneratedCodeReady(), fits) << target;
    EXPECT_EQ(TranslatedCodeReady(), fits) << target;
#endif
    for (int i = 0; i < 65536; ++i) Texture()[i] = uint8_t(next());
    Reference(table, reference.data());
    for (int way = 0; way < 3; ++way) {
      std::memset(IntroBuffers.PLogic, 0x5A, kScreenPixels);
      if (way == 0) {
        DrawTooGenerated(table);
      } else if (way == 1) {
        DrawTooTranslated(table);
      } else {
        DrawTooInterpreted(table);
      }
      for (int q = 6400; q < kScreenPixels; ++q)
        ASSERT_EQ(IntroBuffers.PLogic[q], reference[q]) << target << " way " << way << " pixel " << q;
    }
  }
}

// The spec's formula, straight from the layer lists and the background.
void Reference(const uint8_t* table, uint8_t* out) {
  const uint8_t* texture = IntroBuffers.PTextures + (Intro.FireFlip ? 0 : 81920) + 16384;
  for (int p = 6400; p < 64000; ++p) {
    const ScreenDescriptorCell& cell = IntroBuffers.PScreenDescriptor[p];
    const uint8_t g = IntroBuffers.PBackground[p];
    if (cell.Counter == 0) {
      out[p] = g;
      continue;
    }
    uint32_t sum = 0;
    for (int k = 0; k < cell.Counter; ++k) sum += texture[IntroBuffers.POffsetTable[k * 64000 + p]];
    out[p] = table[g * 256 + (sum > 255 ? 255 : sum)];
  }
}

// Hand-made layer lists drawn from a pool of offsets: a small pool gives
// pixels that repeat a texel and neighbours with the same layers, a pool
// larger than the registers gives texels that must be loaded again; offsets
// under 128 and up to the texture's end, up to eight layers, pixels lit
// singly and in pairs in both rows of a strip.
TEST_F(RendererFixture, TranslationAgreesOnRandomLayerLists) {
  struct Case {
    int pool;
    int litPercent;
    int maxLayers;
  } cases[] = {{1, 30, 8}, {2, 90, 2}, {9, 60, 4}, {12, 70, 3}, {40, 40, 8}, {5000, 30, 8}};  // all within the code buffer
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::vector<uint8_t> reference(kScreenPixels);
  for (const Case& c : cases) {
    SetUp();
    std::vector<uint32_t> pool(c.pool);
    for (uint32_t& e : pool) e = next() % 4 == 0 ? next() % 128 : next() % 65536;
    for (int p = 6400; p < kScreenPixels; ++p) {
      // The buffer ends with short unlit runs: 63992 and 63996 to 63999.
      const bool lit = p >= 63990 ? p < 63996 && p != 63992 : int(next() % 100) < c.litPercent;
      if (!lit) continue;
      const int n = 1 + int(next() % uint32_t(c.maxLayers));
      std::vector<uint32_t> layers;
      for (int k = 0; k < n; ++k) layers.push_back(pool[next() % pool.size()]);
      AddLayers(p, layers);
    }
    BuildBeamProgram();
    ASSERT_TRUE(TranslatedCodeReady()) << c.pool;
    for (int pass = 0; pass < 3; ++pass) {
      // Dark texels keep sums under the clamp, bright ones pass it.
      for (int i = 0; i < 65536; ++i) Texture()[i] = uint8_t(next() % (pass == 0 ? 40 : 256));
      std::memset(IntroBuffers.PLogic, 0x5A, kScreenPixels);
      Reference(table, reference.data());
      const std::vector<uint8_t> after(IntroBuffers.PLogic + kScreenPixels, IntroBuffers.PLogic + kScreenPixels + 64);
      DrawTooTranslated(table);
      for (int p = 0; p < kScreenPixels; ++p)
        ASSERT_EQ(IntroBuffers.PLogic[p], p < 6400 ? 0x5A : reference[p]) << "pool " << c.pool << " pass " << pass << " pixel " << p;
      ASSERT_TRUE(std::equal(after.begin(), after.end(), IntroBuffers.PLogic + kScreenPixels)) << "wrote past the back buffer";
    }
  }
}

TEST(BeamRenderer, GeneratedTranslatedAndInterpretedAgreeOverManyFireSteps) {
  intro_test::Prepared();
  std::vector<uint8_t> generated(64000), translated(64000), interpreted(64000), reference(64000, 0);
  int lit = 0;
  for (int step = 0; step < 300; ++step) {
    FireTexture();
    std::memset(IntroBuffers.PLogic, 0, 64000);
    DrawTooGenerated(Intro.LightTable);
    std::memcpy(generated.data(), IntroBuffers.PLogic, 64000);
    std::memset(IntroBuffers.PLogic, 0x5A, 64000);
    DrawTooTranslated(Intro.LightTable);
    std::memcpy(translated.data(), IntroBuffers.PLogic, 64000);
    std::memset(IntroBuffers.PLogic, 0, 64000);
    DrawTooInterpreted(Intro.LightTable);
    std::memcpy(interpreted.data(), IntroBuffers.PLogic, 64000);
    ASSERT_EQ(generated, interpreted) << "step " << step;
    ASSERT_TRUE(std::equal(translated.begin() + 6400, translated.end(), interpreted.begin() + 6400)) << "step " << step;
    ASSERT_TRUE(std::all_of(translated.begin(), translated.begin() + 6400, [](uint8_t b) { return b == 0x5A; }));
    if (step % 50 == 49) {
      Reference(Intro.LightTable, reference.data());
      ASSERT_EQ(generated, reference) << "step " << step;
    }
    for (int p = 6400; p < 64000; ++p) lit += generated[p] != IntroBuffers.PBackground[p];
  }
  EXPECT_GT(lit, 0);  // the fire does reach the beams
}

}  // namespace
