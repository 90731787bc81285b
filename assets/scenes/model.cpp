/*
 * Builds the scene's 3x4 keys (a rotation row, then a translation, per row) and applies them to
 * points. It also welds object vertices by exact coordinates and adds polygons with flat Newell
 * normals and optional planar texture mapping. Camera keys come from an eye and a target.
 */
#include "model.h"

namespace scenes {

Key IdentityKey(V3 pos) {
  Key k;
  k.m = {1, 0, 0, pos.x, 0, 1, 0, pos.y, 0, 0, 1, pos.z};
  return k;
}

Key RotZKey(float a, V3 pos) {
  float c = std::cos(a), s = std::sin(a);
  Key k;
  k.m = {c, -s, 0, pos.x, s, c, 0, pos.y, 0, 0, 1, pos.z};
  return k;
}

Key AxisKey(V3 axis, float a, V3 pos) {
  V3 u = Norm(axis);
  float c = std::cos(a), s = std::sin(a), t = 1 - c;
  Key k;
  // Rotation about the normalized axis by angle a (Rodrigues form); with axis z this equals
  // RotZKey's matrix.
  k.m = {t * u.x * u.x + c,       t * u.x * u.y - s * u.z, t * u.x * u.z + s * u.y, pos.x,
         t * u.x * u.y + s * u.z, t * u.y * u.y + c,       t * u.y * u.z - s * u.x, pos.y,
         t * u.x * u.z - s * u.y, t * u.y * u.z + s * u.x, t * u.z * u.z + c,       pos.z};
  return k;
}

V3 Apply(const Key& k, V3 p) {
  const auto& m = k.m;
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
          m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

int Object::Vertex(V3 p) {
  // Only bit-equal coordinates weld: points differing by rounding become separate vertices.
  auto key = std::make_tuple(p.x, p.y, p.z);
  auto it = weld.find(key);
  if (it != weld.end()) return it->second;
  int i = int(verts.size());
  verts.push_back(p);
  weld[key] = i;
  return i;
}

// Newell's sum holds for concave or slightly non-planar outlines; a degenerate polygon gets Norm's
// fallback (0,0,1).
static V3 NewellNormal(const std::vector<V3>& pts) {
  V3 n;
  for (size_t i = 0; i < pts.size(); i++) {
    V3 a = pts[i], b = pts[(i + 1) % pts.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return Norm(n);
}

Poly& Object::AddPoly(const std::vector<V3>& pts, const std::vector<std::array<float, 2>>& uv,
                      int mat, int tag) {
  Poly p;
  p.mat = mat;
  p.tag = tag;
  p.normal = NewellNormal(pts);
  for (size_t i = 0; i < pts.size(); i++) {
    Corner c;
    c.vi = Vertex(pts[i]);
    c.n = p.normal;
    // uv must have an entry for every point.
    c.u = uv[i][0];
    c.v = uv[i][1];
    p.c.push_back(c);
  }
  polys.push_back(p);
  return polys.back();
}

Poly& Object::AddPlanar(const std::vector<V3>& pts, int mat, float tile, int tag) {
  V3 ua = Norm(pts[1] - pts[0]);
  V3 n = NewellNormal(pts);
  // v is perpendicular to the first edge within the plane; with tile 40, a point 40 units along
  // that edge gets u = 1.
  V3 va = Norm(Cross(n, ua));
  std::vector<std::array<float, 2>> uv;
  for (auto& p : pts) {
    V3 d = p - pts[0];
    uv.push_back({Dot(d, ua) / tile, Dot(d, va) / tile});
  }
  return AddPoly(pts, uv, mat, tag);
}

void CameraKeys(V3 eye, V3 target, float fov, float roll, Key* cam, Key* axes) {
  V3 f = Norm(target - eye);
  V3 up{0, 0, 1};
  V3 r = Cross(f, up);
  // Looking straight up or down, f x up vanishes, so right falls back to +x.
  if (Len(r) < 1e-4f) r = {1, 0, 0};
  r = Norm(r);
  // Down on screen: for f = +x, r = -y and d = -z.
  V3 d = Norm(Cross(f, r));
  if (roll != 0) {
    float c = std::cos(roll), s = std::sin(roll);
    V3 r2 = r * c + d * s, d2 = d * c - r * s;
    r = r2;
    d = d2;
  }
  float dist = Len(target - eye);
  // Distance and field of view ride in the first row's rotation slots; the target is the
  // translation.
  cam->m = {dist, fov, 0, target.x, 0, 1, 0, target.y, 0, 0, 1, target.z};
  axes->m = {r.x, d.x, f.x, eye.x, r.y, d.y, f.y, eye.y, r.z, d.z, f.z, eye.z};
}

}  // namespace scenes
