// A small drawing fixture: a fresh state area at 320x200 and polygons built
// straight from screen points.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/draw_types.h"
#include "engine/state.h"

struct ScreenPoint {
  float sx, sy;
  float z = 1.0f;
  float u = 0.0f, v = 0.0f;
};

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QueltBSS = EngineState{};
    SetSize(320, 200);
    QueltBSS.DrawBuffer = QueltBSS.BackBuffer;
    for (int k = 1; k < 32; ++k) QueltBSS.ReciprocalTable[k] = 1.0f / static_cast<float>(k);
  }
  static void SetSize(int w, int h) {
    EngineState& s = QueltBSS;
    s.ScreenW = w;
    s.ScreenH = h;
    s.ScreenMaxX = w - 1;
    s.ScreenMaxY = h - 1;
    s.CentreX = w / 2.0f;
    s.CentreY = h == 200 ? 82.0f : 164.0f;
  }
  // Vertices 0..n-1 get the points; the entry lists the corners in order.
  uintptr_t* Polygon(const std::vector<ScreenPoint>& pts, uint32_t attr = 0) {
    corners_.assign(pts.size() * kCornerSize, 0);
    entry_.assign(pts.size() + 3, 0);
    entry_[0] = pts.size();
    for (size_t i = 0; i < pts.size(); ++i) {
      PROJ_VERTEX& p = QueltBSS.ProjVertices[i];
      p = {0, 0, pts[i].z, pts[i].sx, pts[i].sy};
      uint8_t* c = &corners_[i * kCornerSize];
      SetCornerVertex(c, static_cast<uint32_t>(i));
      SetCornerUV(c, pts[i].u, pts[i].v);
      entry_[1 + i] = reinterpret_cast<uintptr_t>(c);
    }
    entry_[1 + pts.size()] = entry_[1];
    entry_[2 + pts.size()] = attr;
    QueltBSS.CurrentEntry = entry_.data();
    return entry_.data();
  }
  static uint8_t Pixel(int x, int y) { return QueltBSS.BackBuffer[y * QueltBSS.ScreenW + x]; }
  // Count the non-zero pixels of the frame.
  static int Drawn() {
    int n = 0;
    for (int i = 0; i < QueltBSS.ScreenW * QueltBSS.ScreenH; ++i) n += QueltBSS.BackBuffer[i] != 0;
    return n;
  }

  std::vector<uint8_t> corners_;
  std::vector<uintptr_t> entry_;
};
