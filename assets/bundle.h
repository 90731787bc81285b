// The built-in asset bundle: every texture, palette, picture, scene, stream,
// fresco, caption and path of the show, embedded in the executable by the
// build and reached by name. The bytes are writable: the engine rewrites
// scene records in place and moves textures, as it always did.
//
// Names and sizes (bytes):
//   engine:  "FontBitmap" 4,519 (BMP, 490 x 7)
//            "TextureSet1" 81 x 65,536 (stored on a 64 KB boundary)
//            "SpareTextures" 4 x 65,536
//            "BasePalettes" 4 x 768, "TopPalettes" 5 x 768, "Part2Palette" 768
//            "TextureSet2" 11 x 65,536 (stored on a 64 KB boundary)
//            "EndPictures" 8 x 65,078 (complete BMP files)
//            "SceneFile1" 3,020,314, "SceneFile2" 526,330
//            "VisibilityStream1" 461,836 (19,300 ticks)
//            "VisibilityStream2" 60,012 (3,000 ticks, then 0x87 0xDB)
//            "ClearFlags" 10,000 (zeros), "BlobConstants" 24 (six floats:
//            0.0, 20.0, 0.0313971, 0.0, 0.0, 0.0), "AnimTextureList" 16
//            (u32 60, 79, 80, -1), "AnimTextureCursor" 4 (0)
//   intro:   "Fresque" 321,600 (160 rows of 2,010)
//            "Palette" 768, "HilitePalette" 768
//            "Caption0" .. "Caption5" 256 x rows (51, 23, 25, 30, 29, 25 rows)
//            "SpotProfile" 323 (65 non-zero values, then zeros)
//            "Input" (the beam path data)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct Asset {
  uint8_t* data;
  size_t size;
};

// The asset of that name; {nullptr, 0} when the bundle has none.
Asset FindAsset(std::string_view name);
// The same, for an asset the program cannot run without: a missing one is a
// build fault, reported and fatal.
Asset RequireAsset(std::string_view name);
