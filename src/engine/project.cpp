// Vertex projection and normal mapping.
#include "engine/project.h"

#include <cstring>

#include "engine/state.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

// Row i of a 3x4 matrix applied to a point, with the translation added.
inline float Row(const float* m, int i, float x, float y, float z) {
  return m[4 * i] * x + m[4 * i + 1] * y + m[4 * i + 2] * z + m[4 * i + 3];
}
inline float RowRotation(const float* m, int i, float x, float y, float z) {
  return m[4 * i] * x + m[4 * i + 1] * y + m[4 * i + 2] * z;
}

#if defined(__SSE2__)
// The matrix by columns: row i's entries in lane i, so that one vector
// expression computes the three rows, each lane as its scalar row would be.
struct Columns {
  __m128 c0, c1, c2, t;
  explicit Columns(const float* m)
      : c0(_mm_setr_ps(m[0], m[4], m[8], 0.0f)),
        c1(_mm_setr_ps(m[1], m[5], m[9], 0.0f)),
        c2(_mm_setr_ps(m[2], m[6], m[10], 0.0f)),
        t(_mm_setr_ps(m[3], m[7], m[11], 0.0f)) {}
  // Each lane i gets row i's rotation dot product, and lane 3 stays 0.
  __m128 Rotate(const float* v) const {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(v[0])), _mm_mul_ps(c1, _mm_set1_ps(v[1]))),
                      _mm_mul_ps(c2, _mm_set1_ps(v[2])));
  }
};

void Project(const float* v, const Columns& m, PROJ_VERTEX* out) {
  const EngineState& s = QueltBSS;
  const __m128 p = _mm_add_ps(m.Rotate(v), m.t);  // x, y, z, 0
  // The lanes are z, z, 1, 1. Dividing by them puts ProjX/z and ProjY/z in the low lanes and keeps
  // the spare lanes from dividing by zero.
  const __m128 z = _mm_shuffle_ps(p, _mm_set1_ps(1.0f), _MM_SHUFFLE(0, 0, 2, 2));
  const __m128 f = _mm_div_ps(_mm_setr_ps(s.ProjX, s.ProjY, 1.0f, 1.0f), z);  // ProjX/z, ProjY/z
  // This gives sx = (x*ProjX/z + 1)*CentreX and the matching sy. The upper lanes are multiplied by
  // 0.
  const __m128 screen =
      _mm_mul_ps(_mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.0f)), _mm_setr_ps(s.CentreX, s.CentreY, 0.0f, 0.0f));
  // Writes 16 bytes starting at x: x, y, z, then a 0 in the four bytes after z.
  _mm_storeu_ps(&out->x, p);
  // Only the low two lanes are stored, sx and then sy.
  _mm_storel_pi(reinterpret_cast<__m64*>(&out->sx), screen);
}

#else
using Columns = const float*;

void Project(const float* v, const float* m, PROJ_VERTEX* out) {
  const EngineState& s = QueltBSS;
  // z comes first because both screen factors divide by it.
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
#endif

}  // namespace

void ProjectVertex(const float* v, const float* m, PROJ_VERTEX* out) { Project(v, Columns(m), out); }

void ProjectVertices(const uint8_t* vertices, uint32_t count, const float* m, PROJ_VERTEX* out) {
  // used is indexed by the mesh-local vertex number, since FirstVertex is the running number of
  // this mesh's vertex 0.
  const uint8_t* used = QueltBSS.VertexUsed + QueltBSS.FirstVertex;
  const Columns columns(m);
  for (uint32_t i = 0; i < count; ++i) {
    // A skipped vertex leaves its out slot as it was.
    if (!used[i]) continue;
    float v[3];
    // The copy reads the record whatever its alignment.
    std::memcpy(v, vertices + 12 * i, 12);
    Project(v, columns, out + i);
  }
}

// Rotation only, so a unit normal's coordinate in -1..1 maps to 0..1 through (c + 1)/2. For
// example, 0 gives 0.5.
void EnvMapUV(const float* n, const float* m, float* out) {
  out[0] = (RowRotation(m, 0, n[0], n[1], n[2]) + 1.0f) * 0.5f;
  out[1] = (RowRotation(m, 1, n[0], n[1], n[2]) + 1.0f) * 0.5f;
}

void RotateNormals(const uint8_t* normals, uint32_t count, const float* m, float* out) {
#if defined(__SSE2__)
  const Columns columns(m);
  for (uint32_t i = 0; i < count; ++i) {
    float n[3];
    std::memcpy(n, normals + 12 * i, 12);
    _mm_storel_pi(reinterpret_cast<__m64*>(out + 3 * i), columns.Rotate(n));
  }
#else
  for (uint32_t i = 0; i < count; ++i) {
    float n[3];
    std::memcpy(n, normals + 12 * i, 12);
    out[3 * i] = RowRotation(m, 0, n[0], n[1], n[2]);
    out[3 * i + 1] = RowRotation(m, 1, n[0], n[1], n[2]);
  }
#endif
}

float ProjYNow() { return QueltBSS.ProjY; }
