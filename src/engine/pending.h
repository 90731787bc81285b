// Routines of other engine families that the set-up and running commands
// call. Declared here until their own headers exist; pending.cpp gives each a
// placeholder until its real definition lands.
#pragma once

#include <cstdint>

// Floating-point mode.
void InitFPU();
void RestoreFPU();
// Scene file.
void ParseScene();
// Palettes and fades.
void BuildPalettes();
void ResetPalette();
// Textures and face lists.
void InitTextures();
void WrapUV();
void InitKnot();
// Span fillers.
void BuildReciprocals();
// Tick catch-up: commands 1 and 19.
void RunPart1();
void RunPart2();

// State fields of other families, read by the dispatch and the presentation
// until they are in the state area: AnimFrame, ProjY, and the AATables of the
// current palette (AAGreen[256] then AARedBlue[256]).
int32_t AnimFrameNow();
float ProjYNow();
const uint32_t* CurrentAATables();

// Set-up steps on other families' state.
// SceneStart and SceneEnd = the part's built-in SceneFile (part 1 or 2).
void SelectSceneFile(int part);
// AnimTextureCursor = the first entry of AnimTextureList.
void ResetAnimTextures();
// VisibilityCursor = the first tick of the part's VisibilityStream;
// PolyVisible all 0; HoldCount all -1.
void ResetVisibility(int part);
// Every ZBuffer entry = ZBUFFER_FAR.
void FillZBuffer();
// The TextureBank base = the 64 KB boundary at or below TextureSet1.
void SetTextureBankBase();
// TextureBank slots 0-4 and 6-11 = TextureSet2, slot 5 = colour 0x46.
void LoadPart2Textures();
// Material 7 corners: u + 0.13, v - 0.16, in the scene data.
void ShiftMaterial7Corners();
// Event script: this tick's events.
void RunEvents();
// Metaball object: the draw step of a part-one frame (BlobOn set, Do_Blob 0).
void DrawBlob();
