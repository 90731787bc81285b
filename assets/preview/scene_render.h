// Renders the bundle's scene files from their own cameras, textured with the
// bundle's textures under the palette in force, for contact sheets. Read
// from the scene file's format (chunks, packed tracks, visibility stream);
// a preview, not the engine: z-buffered, no translucency, no metaballs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SceneView {
  int frame;
  std::vector<uint8_t> rgb;  // 320 x 200 x 3
};

struct SceneInputs {
  const uint8_t* scene;
  size_t sceneSize;
  const uint8_t* stream;
  size_t streamSize;
  bool partOne;
  // Texture slots (65,536 bytes each, nullptr for none), per frame range
  // changes handled by the caller's callback.
  const uint8_t* (*slot)(int material, int frame, void* ctx);
  const uint8_t* (*palette)(int frame, void* ctx);  // 768 bytes, 6-bit
  void* ctx;
};

// Renders every `step`-th animation frame; empty with a message in `error`
// when the scene file cannot be read.
std::vector<SceneView> RenderScene(const SceneInputs& in, int step, std::string& error);
