// The texture bank, the start-up material rules, the face flag lists, the
// texture scroll and the animated texture.
#pragma once

#include <cstdint>

constexpr int kPart1Slots = 81;
constexpr int kSlotSize = 65536;

// Outside the state area: never reset by a command.
extern float ScrollValue, ScrollSpeed, ScrollSpeedStep;
extern int32_t ScrollTick, ScrollSteps, ScrollCycle;
extern int32_t AnimTextureCursor;  // entry of AnimTextureList in use
extern float KnotNormals[3000][3];
extern uint32_t KnotCornerCount;

// Material 35's corners: u and v brought once into 0..1.
void WrapUV();
// flags[n] = 1 for each n of a -1-terminated list.
void MarkFaces(const int32_t* list, uint8_t* flags);
// Material 10 faces, the bank, the face flags, the blend table, the backdrop.
void InitTextures();
// Object 3 (the knot): material 78 and its corner normals into KnotNormals.
void InitKnot();
// Once per drawn part-one frame: the v shift of the scroll faces and the
// keypad speed keys.
void ScrollTexture();
// The same with the keyboard byte already read.
void ScrollStep(uint8_t key);

// The animated texture: the cursor's slot, one step per drawn part-one frame.
void ResetAnimTextures();
void AdvanceAnimTexture();
int32_t AnimTextureSlot();

// The bank base: the 64 KB boundary at or below TextureSet1.
void SetTextureBankBase();
// Address of slot k.
uint8_t* TextureSlot(uint32_t k);
// Part two's slots: TextureSet2 0-4, colour 0x46, TextureSet2 5-10.
void LoadPart2Textures();
// Part two's material 7 corners: u + 0.13, v - 0.16, once.
void ShiftMaterial7Corners();
