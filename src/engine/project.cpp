// Vertex projection and normal mapping.
#include "engine/project.h"

#include <cstring>

#include "engine/state.h"

namespace {

inline float Row(const float* m, int i, float x, float y, float z) {
  return m[4 * i] * x + m[4 * i + 1] * y + m[4 * i + 2] * z + m[4 * i + 3];
}
inline float RowRotation(const float* m, int i, float x, float y, float z) {
  return m[4 * i] * x + m[4 * i + 1] * y + m[4 * i + 2] * z;
}

}  // namespace

void ProjectVertex(const float* v, const float* m, PROJ_VERTEX* out) {
  const EngineState& s = QueltBSS;
  const float z = Row(m, 2, v[0], v[1], v[2]);
  out->z = z;
  const float fy = s.ProjY / z;
  const float fx = s.ProjX / z;
  const float x = Row(m, 0, v[0], v[1], v[2]);
  out->x = x;
  out->sx = (x * fx + 1.0f) * s.CentreX;
  const float y = Row(m, 1, v[0], v[1], v[2]);
  out->y = y;
  out->sy = (y * fy + 1.0f) * s.CentreY;
}

void ProjectVertices(const uint8_t* vertices, uint32_t count, const float* m, PROJ_VERTEX* out) {
  const uint8_t* used = QueltBSS.VertexUsed + QueltBSS.FirstVertex;
  for (uint32_t i = 0; i < count; ++i) {
    if (!used[i]) continue;
    float v[3];
    std::memcpy(v, vertices + 12 * i, 12);
    ProjectVertex(v, m, out + i);
  }
}

void EnvMapUV(const float* n, const float* m, float* out) {
  out[0] = (RowRotation(m, 0, n[0], n[1], n[2]) + 1.0f) * 0.5f;
  out[1] = (RowRotation(m, 1, n[0], n[1], n[2]) + 1.0f) * 0.5f;
}

void RotateNormals(const uint8_t* normals, uint32_t count, const float* m, float* out) {
  for (uint32_t i = 0; i < count; ++i) {
    float n[3];
    std::memcpy(n, normals + 12 * i, 12);
    out[3 * i] = RowRotation(m, 0, n[0], n[1], n[2]);
    out[3 * i + 1] = RowRotation(m, 1, n[0], n[1], n[2]);
  }
}

float ProjYNow() { return QueltBSS.ProjY; }
