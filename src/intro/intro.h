// The intro: a bump-lit panning fresco with captions, then fire-textured light
// beams drawn by a generated straight-line program, then a fade to white.
//
// The host calls InitPourrave once during its start-up and Effect0 once as the
// first section of the show. Everything else here is the intro's own machinery,
// declared for the tests and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Records

// One sampled point of a beam outline.
struct PemaxoCell {
  float x, y;
};

// One screen pixel's layer list: how many layers it holds and the entry of
// the offset table where its next layer goes (an index, so a cell stays
// 8 bytes wide as the work area's layout wants).
struct ScreenDescriptorCell {
  int32_t Counter;
  uint32_t Pointer;
};

// A caption: its row count and its 256-column pixels.
struct TextCell {
  uint32_t Rows;
  const uint8_t* Pixels;
};

// ---------------------------------------------------------------------------
// The work area: one static block, carved into thirteen buffers.

constexpr size_t kWorkAreaSize = 5879680;
constexpr int kLayers = 8;
constexpr int kScreenPixels = 64000;
constexpr size_t kGenCodeSize = 2177024;
constexpr int kFresqueWidth = 2010;
constexpr int kFresqueHeight = 160;
constexpr int kIntroEnd = 2240;

struct IntroPointers {
  uint8_t* PPaletteVaretumi;  // working palette of the fades, 768 bytes
  float* PNewPalette;         // Palette as 256 x {r, g, b}
  float* PNewHilitePalette;   // HilitePalette likewise, right after PNewPalette
  uint8_t* PLogic;            // back buffer, 320 x 200
  uint8_t* PBackground;       // still background of the beam phase
  uint8_t* PTextures;         // the two fire buffers, 81,920 bytes apart
  uint8_t* POldLightTable;    // room for LightTable and BumpLight
  PemaxoCell* PSourcePath;
  PemaxoCell* PDestPath;
  ScreenDescriptorCell* PScreenDescriptor;
  int8_t* PBumpFresque;       // slope map, 2010 x 160 pairs {dx, dy}
  uint32_t* POffsetTable;     // 8 layers of 64,000 texture offsets
  uint8_t* PGenCode;          // the generated beam renderer
};

// The timeline module's copies of ten of the work-area pointers.
struct IntroTimelinePointers {
  uint8_t* PPLogic;
  PemaxoCell* PPSourcePath;
  PemaxoCell* PPDestPath;
  uint32_t* PPOffsetTable;
  int8_t* PPBumpFresque;
  uint8_t* PPPaletteVaretumi;
  uint8_t* PPBackground;
  uint8_t* PPOldLightTable;
  uint8_t* PPGenCode;
  ScreenDescriptorCell* PPScreenDescriptor;
};

// The built-in data the intro reads (from the bundle, or a test's own).
struct IntroAssets {
  const uint8_t* Fresque = nullptr;        // 160 rows of 2010
  const uint8_t* Palette = nullptr;        // 768, 6-bit
  const uint8_t* HilitePalette = nullptr;  // 768, 6-bit
  TextCell TextTable[6] = {};
  const uint8_t* SpotProfile = nullptr;    // at least 323 bytes
  const uint8_t* Input = nullptr;          // the beam paths
  size_t InputSize = 0;
};

constexpr int kEdgeTableLow = -1255;
constexpr int kEdgeTableHigh = 1399;

// Every static of the intro but the work area itself, zero at program start
// but for the fire's seed; a test resets the intro by assigning a fresh one.
struct IntroStatics {
  uint8_t* Screen = nullptr;
  uint8_t* LightTable = nullptr;
  uint8_t* BumpLight = nullptr;
  const uint8_t* PathRecords = nullptr;   // `Path`: the NewFaceCells in Input
  const uint8_t* VertexRecords = nullptr; // `Vertex`: the PathVertexCells
  int32_t PathsAmount = 0;
  int32_t GenCodeLength = 0;
  uint32_t PredefinedOffset[32] = {};
  int32_t MyFrame = 0;
  int32_t StartFrame = 0;
  uint16_t Polygon[11] = {};
  int32_t EdgeA[kEdgeTableHigh - kEdgeTableLow + 1] = {};
  int32_t EdgeB[kEdgeTableHigh - kEdgeTableLow + 1] = {};
  int16_t FirstRow = 0, LastRow = 0;
  uint32_t FireFlip = 0;
  uint32_t Seed = 1;
  IntroAssets Assets;
};

extern uint8_t PaletteVaretumi[];
extern IntroPointers IntroBuffers;
extern IntroTimelinePointers IntroTimeline;
extern IntroStatics Intro;

// ---------------------------------------------------------------------------
// Entry points (the host's)

int InitPourrave();
int Effect0();

// ---------------------------------------------------------------------------
// Timeline and work area

void InitMyBSS(uint8_t* base);
void ConvertPointers();
void SetPalette(const uint8_t* palette);
void SetColor(int index, uint8_t r, uint8_t g, uint8_t b);
void MemCopy(const void* source, void* destination, size_t count);
void MemClear(void* destination, size_t count);

// InitPourrave's work on given data, without the bundle.
void PrepareIntro(const IntroAssets& assets);
// Draws the pass of frame F into the back buffer; returns the palette that the
// pass loads, or null when it loads none.
const uint8_t* DrawIntroPass(int32_t F);

// The timeline's formulas.
void FadeInPalette(int32_t F, const uint8_t* palette, uint8_t* out);
void FadeToWhitePalette(int32_t F, const uint8_t* palette, uint8_t* out);
int32_t SpotBy(int32_t F);
// The caption of the fade-in and fade-out slots at F (-1: none) and its sub.
struct CaptionSlot {
  int number;
  int32_t sub;
};
CaptionSlot FadeInCaption(int32_t F);
CaptionSlot FadeOutCaption(int32_t F);

// ---------------------------------------------------------------------------
// Light table and bump-lit fresco

void BuildLightTable(uint8_t* table, const uint8_t* palette, const uint8_t* hilite);
// The same table by the plain nearest-colour search, for checking.
void BuildLightTablePlain(uint8_t* table, const uint8_t* palette, const uint8_t* hilite);
void BuildBumpStuff();
void BuildBackground(const uint8_t* source, uint8_t* destination);
void ScrollFresque(const uint8_t* source, uint8_t* destination);
void BumpScreen(int x, int y, uint8_t* destination, const int8_t* slopes);
void DrawText(int number, uint8_t* destination, int32_t sub);

// ---------------------------------------------------------------------------
// Beam layers

void BuildBeams();
void DrawPoly(uint16_t* polygon, ScreenDescriptorCell* descriptors, uint32_t value);
// Every pixel's layer list from the path data `input`, into the carved work area.
void BuildBeamLayers(const uint8_t* input);
// Why the path data cannot serve the intro (its records leave the data, or its
// beams need more program than the code buffer holds), or "" when it can.
// Carves the work area and builds the layers in it.
std::string BeamInputProblem(const uint8_t* input, size_t size);

// ---------------------------------------------------------------------------
// Generated beam renderer

int GenerateCode(uint8_t* CodePointer, int CodeNumber, uint32_t Base, uint8_t Value);
// The bytes of the program for the layer counts of `cells`.
size_t BeamProgramLength(const ScreenDescriptorCell* cells);
// Builds the program (and its interpreter list) from the layers and background.
// Layers that need more program than the code buffer holds get none (length
// 0): the interpreter alone draws them.
void BuildBeamProgram();
// Runs the beam program with the given light table, by whichever way is at hand.
void DrawToo(const uint8_t* table);
// The three ways, by name: the program as built, its translation into host
// code, and the interpreter (the first two fall back to the interpreter
// where no executable code could be made).
void DrawTooGenerated(const uint8_t* table);
void DrawTooTranslated(const uint8_t* table);
void DrawTooInterpreted(const uint8_t* table);
bool GeneratedCodeReady();
bool TranslatedCodeReady();

// ---------------------------------------------------------------------------
// Fire

uint32_t MyRand();
void SeedHotSpots(uint8_t* buffer);
void FireTexture();
