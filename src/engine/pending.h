// Routines of other engine families that the set-up and running commands
// call. Declared here until their own headers exist; pending.cpp gives each a
// placeholder until its real definition lands.
#pragma once

#include <cstdint>

// Textures and face lists.
void InitTextures();
void WrapUV();
void InitKnot();
// Span fillers.
void BuildReciprocals();
// Debug overlay: command 2.
void ShowStatus();

// ProjY, until the camera family's state is in the state area.
float ProjYNow();

// Set-up steps on other families' state.
// AnimTextureCursor = the first entry of AnimTextureList.
void ResetAnimTextures();
// Every ZBuffer entry = ZBUFFER_FAR.
void FillZBuffer();
// The TextureBank base = the 64 KB boundary at or below TextureSet1.
void SetTextureBankBase();
// TextureBank slots 0-4 and 6-11 = TextureSet2, slot 5 = colour 0x46.
void LoadPart2Textures();
// Material 7 corners: u + 0.13, v - 0.16, in the scene data.
void ShiftMaterial7Corners();
