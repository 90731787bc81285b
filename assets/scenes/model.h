// The generator's in-memory scene: objects with their meshes and per-frame
// keys, the camera's keys, materials. The writer turns it into a scene file.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace scenes {

struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Len(V3 a) { return std::sqrt(Dot(a, a)); }
inline V3 Norm(V3 a) {
  float l = Len(a);
  return l > 0 ? a * (1.0f / l) : V3{0, 0, 1};
}
inline V3 Lerp(V3 a, V3 b, float t) { return a + (b - a) * t; }

// Three rows of (rotation row, translation): the layout of a scene key.
struct Key {
  std::array<float, 12> m{};
  bool operator==(const Key& o) const { return m == o.m; }
};
Key IdentityKey(V3 pos = {});
// Rotation about world z by a (radians), then placed at pos.
Key RotZKey(float a, V3 pos);
// Rotation about an axis through the origin, then placed at pos.
Key AxisKey(V3 axis, float a, V3 pos);
V3 Apply(const Key& k, V3 p);

constexpr uint32_t kNoMap = 0xFEFEFEFE;  // u or v word of an unmapped corner

struct Corner {
  int vi = 0;  // object-local vertex index
  V3 n;
  float u = 0, v = 0;
  bool nomap = false;
};

// Role tags a generator gives a polygon so that the numbering can place it.
enum Tag : int {
  kTagNone = 0,
  kTagWindowA,      // object 1's window row
  kTagWindowTram,   // the tram's window
  kTagRingPane,     // object 40
  kTagBanner,       // object 2's banners (material 18 in the file)
  kTagSolid,        // flat colour faces
  kTagHiddenPanel,  // the panel hidden for the whole part
  kTagGalleryDoor,  // the two leaves hidden while the camera passes
  kTagHallDoor,     // object 1's door hidden while the camera passes
  kTagShutter,      // object 1's shutter that opens at the end
  kTagScroll,       // object 7's flowing faces
  kTagEmblem,       // the opening view
  kTagHeadlight,    // shown by the script as the tram passes
  kTagKeep,         // left whole by the count fitting
  kTagBlink,        // the face the script hides for single frames
};

struct Poly {
  std::vector<Corner> c;
  int mat = 0;
  int tag = kTagNone;
  uint32_t smooth = 1;
  uint16_t flags = 0;
  V3 normal;
};

struct Object {
  std::string name;
  std::vector<V3> verts;
  std::vector<Poly> polys;
  std::vector<Key> keys;  // one per animation frame
  int parent = -1;        // object index of the parent, for the hierarchy chunk
  // Vertex welding while building.
  std::map<std::tuple<float, float, float>, int> weld;

  int Vertex(V3 p);
  // A polygon through the points, counter-clockwise seen from its front; uv
  // per point; flat corner normals.
  Poly& AddPoly(const std::vector<V3>& pts, const std::vector<std::array<float, 2>>& uv, int mat,
                int tag = kTagNone);
  // The same with planar texture coordinates: u along (p1 - p0), v along
  // (p[n-1] - p0) direction, one repeat per `tile` units.
  Poly& AddPlanar(const std::vector<V3>& pts, int mat, float tile, int tag = kTagNone);
  int Corners() const {
    int n = 0;
    for (auto& p : polys) n += int(p.c.size());
    return n;
  }
};

struct Scene {
  int frames = 0;
  std::vector<std::string> materials;
  std::vector<Object> objects;
  std::vector<Key> cam;   // distance, fov, target
  std::vector<Key> axes;  // the camera's rotation and eye
  // Track order: which track number the camera and axes tracks take; object
  // tracks fill the others in object order.
  int camTrack = 0, axesTrack = 1;
  // Objects listed in the HIDE chunk with their frame numbers.
  struct Hide {
    int object;
    std::vector<uint32_t> frames;
  };
  std::vector<Hide> hides;
  bool withHide = false;
};

// Camera key pair from eye, target, field of view and roll.
void CameraKeys(V3 eye, V3 target, float fov, float roll, Key* cam, Key* axes);

}  // namespace scenes
