// Part two: under a sky of stars a craft rises from behind a moon, crosses
// to a ring station, threads the ring and dives toward a blue planet; the
// camera follows it in nine shots, each a move of its own, joined by quick
// swings.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "kit.h"
#include "parts.h"
#include "path.h"

namespace scenes {

namespace {

constexpr int kFrames2 = 3001;
constexpr float kPi = 3.14159265f;
const V3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

// UV sphere seen from outside: `slices` around, `stacks` from pole to pole;
// triangle fans at the poles. Polar rows take material `capMat`.
void Sphere(Object& ob, float r, int slices, int stacks, int mat, int capMat) {
  auto pt = [&](int i, int j) {
    float th = 2 * kPi * (i % slices) / slices, ph = kPi * j / stacks;
    return V3{r * std::sin(ph) * std::cos(th), r * std::sin(ph) * std::sin(th), r * std::cos(ph)};
  };
  for (int j = 0; j < stacks; j++)
    for (int i = 0; i < slices; i++) {
      float u0 = float(i) / slices, u1 = float(i + 1) / slices;
      float v0 = 1 - float(j) / stacks, v1 = 1 - float(j + 1) / stacks;
      int m = (j == 0 || j == stacks - 1) ? capMat : mat;
      if (j == 0)
        ob.AddPoly({pt(i, 0), pt(i, 1), pt(i + 1, 1)}, {{{u0, v0}}, {{u0, v1}}, {{u1, v1}}}, m);
      else if (j == stacks - 1)
        ob.AddPoly({pt(i, j), pt(i, j + 1), pt(i + 1, j)}, {{{u0, v0}}, {{u0, v1}}, {{u1, v0}}}, m);
      else
        ob.AddPoly({pt(i, j), pt(i, j + 1), pt(i + 1, j + 1), pt(i + 1, j)},
                   {{{u0, v0}}, {{u0, v1}}, {{u1, v1}}, {{u1, v0}}}, m);
    }
  // Smooth normals for a round look.
  for (auto& p : ob.polys)
    for (auto& c : p.c) c.n = Norm(ob.verts[c.vi]);
}

// A polygon with its front facing away from `centre`.
Poly& AddOutward(Object& ob, std::vector<V3> pts, std::vector<std::array<float, 2>> uv, V3 centre, int mat, int tag) {
  V3 n{0, 0, 0}, mid{0, 0, 0};
  for (size_t i = 0; i < pts.size(); i++) {
    n = n + Cross(pts[i], pts[(i + 1) % pts.size()]);
    mid = mid + pts[i] * (1.0f / float(pts.size()));
  }
  if (Dot(n, mid - centre) < 0) {
    std::reverse(pts.begin(), pts.end());
    std::reverse(uv.begin(), uv.end());
  }
  return ob.AddPoly(pts, uv, mat, tag);
}

// A ring of a view sphere: its angle from the viewing axis and its points.
struct Ring {
  float deg;
  int n;
};

// A body seen mostly from one side: rings about `axis` (from the centre
// toward the viewer), a flat polygon for the face turned to the viewer, the
// rings where the outline falls fine and the far side coarser. The engine
// does not light faces, so only the outline shows the facets: that is where
// the polygons go. Texture coordinates are the view along the axis, so the
// texture is painted as the disc the viewer sees. Rings up to `keepRings`
// are left whole by the count fitting; the far side's quads take its splits.
void ViewSphere(Object& ob, V3 c, float r, V3 axis, const std::vector<Ring>& rings, int keepRings, int mat,
                float phase = 0) {
  V3 w = Norm(axis);
  V3 e1 = Norm(Cross(std::abs(w.z) < 0.9f ? Z : X, w)), e2 = Cross(w, e1);
  auto pt = [&](int ring, int k) {
    float th = rings[ring].deg * kPi / 180, ph = 2 * kPi * (float(k % rings[ring].n) + phase) / float(rings[ring].n);
    return c + (e1 * std::cos(ph) + e2 * std::sin(ph)) * (r * std::sin(th)) + w * (r * std::cos(th));
  };
  auto uv = [&](V3 p) {
    V3 d = p - c;
    return std::array<float, 2>{0.5f + 0.49f * Dot(d, e1) / r, 0.5f + 0.49f * Dot(d, e2) / r};
  };
  auto add = [&](const std::vector<V3>& pts, int tag) {
    std::vector<std::array<float, 2>> t;
    for (V3 p : pts) t.push_back(uv(p));
    Poly& q = AddOutward(ob, pts, t, c, mat, tag);
    for (auto& cn : q.c) cn.n = Norm(ob.verts[cn.vi] - c);
  };
  auto cap = [&](int ring, int tag) {
    std::vector<V3> pts;
    for (int k = 0; k < rings[ring].n; k++) pts.push_back(pt(ring, k));
    add(pts, tag);
  };
  cap(0, kTagKeep);
  for (int i = 0; i + 1 < int(rings.size()); i++) {
    int a = rings[i].n, b = rings[i + 1].n, tag = i < keepRings ? kTagKeep : kTagNone;
    int coarse = std::min(a, b), step = std::max(a, b) / coarse;
    int ci = a <= b ? i : i + 1, fi = a <= b ? i + 1 : i;
    for (int j = 0; j < coarse; j++) {
      std::vector<V3> pts{pt(ci, j + 1), pt(ci, j)};
      for (int k = 0; k <= step; k++) pts.push_back(pt(fi, j * step + k));
      add(pts, tag);
    }
  }
  // The far side closes in a fan of triangles round the far pole.
  int last = int(rings.size()) - 1;
  V3 pole = c - w * r;
  for (int k = 0; k < rings[last].n; k++) add({pt(last, k + 1), pt(last, k), pole}, kTagNone);
}

// The sky: a cube around the whole scene, its faces turned inwards, each
// mapping the star field once in its own orientation, drawn far behind
// everything through the z-buffer.
void SkyBox(Object& ob, V3 c, float h, int mat) {
  const V3 axes[3] = {X, Y, Z};
  for (int f = 0; f < 6; f++) {
    V3 n = axes[f / 2] * (f % 2 ? 1.0f : -1.0f), a = axes[(f / 2 + 1) % 3], b = axes[(f / 2 + 2) % 3];
    // Each face reaches a little past the box's edges: the near plane cuts
    // every face, and two faces cut along their shared edge in opposite
    // directions land a pixel apart; the overhang, behind its neighbour,
    // fills that crack.
    V3 o = c + n * h;
    const float e = h * 1.02f;
    std::vector<V3> pts{o - a * e - b * e, o + a * e - b * e, o + a * e + b * e, o - a * e + b * e};
    std::vector<std::array<float, 2>> t{{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}};
    // Turn and mirror the mapping per face so that neighbours differ.
    std::rotate(t.begin(), t.begin() + f % 4, t.end());
    if (f % 3 == 1)
      for (auto& q : t) q[0] = 1 - q[0];
    // Front toward the centre: reverse what AddOutward would keep.
    V3 nn = Cross(pts[1] - pts[0], pts[2] - pts[0]);
    if (Dot(nn, o - c) > 0) {
      std::reverse(pts.begin(), pts.end());
      std::reverse(t.begin(), t.end());
    }
    Poly& q = ob.AddPoly(pts, t, mat, kTagKeep);
    for (auto& cn : q.c) cn.n = Norm(c - ob.verts[cn.vi]);
  }
}

// Key with local x along `fwd`, local z as close to world z as it can be.
Key Facing(V3 pos, V3 fwd, float bank) {
  V3 f = Norm(fwd);
  V3 l = Cross(Z, f);
  if (Len(l) < 1e-4f) l = Y;
  l = Norm(l);
  V3 u = Cross(f, l);
  float c = std::cos(bank), s = std::sin(bank);
  V3 l2 = l * c + u * s, u2 = u * c - l * s;
  Key k;
  k.m = {f.x, l2.x, u2.x, pos.x, f.y, l2.y, u2.y, pos.y, f.z, l2.z, u2.z, pos.z};
  return k;
}

}  // namespace

Part2 BuildPart2() {
  Part2 P;
  Scene& S = P.scene;
  S.frames = kFrames2;
  S.camTrack = 0;
  S.axesTrack = 1;
  S.materials = {"planet",      "star field", "moon grey", "moon red",   "station hull", "craft paint",
                 "solar panel", "engine",     "craft hull", "canopy",    "ring lights",  "docking bay"};
  S.objects.resize(5);
  const char* names[5] = {"planet and sky", "moon", "small moon", "station", "craft"};
  for (int i = 0; i < 5; i++) S.objects[i].name = names[i];

  // The planet lies 300 units under the dive's end, so that it fills the
  // lower frame with its horizon as the craft comes down to it.
  const V3 planetPos{755, -427, -1774}, moonPos{-600, 650, 160};
  const float planetR = 800, moonR = 110;
  Sphere(S.objects[2], 40, 8, 5, 3, 3);
  {
    // In triangles: the scene's corner budget is spent on the bodies' outlines.
    Object& o = S.objects[2];
    std::vector<Poly> tris;
    for (auto& p : o.polys) {
      if (p.c.size() == 3) {
        tris.push_back(p);
        continue;
      }
      Poly a = p, b = p;
      a.c = {p.c[0], p.c[1], p.c[2]};
      b.c = {p.c[0], p.c[2], p.c[3]};
      tris.push_back(a);
      tris.push_back(b);
    }
    o.polys = tris;
  }
  // High above the station, out of the shots that fill the visible sets.
  S.objects[2].keys.assign(kFrames2, RotZKey(2.0f, {-150, 350, 900}));

  // Station: a ring on spokes around a hub, ring axis along x.
  {
    Object& o = S.objects[3];
    const int N = 16, M = 4;
    const float R = 70, r = 9;
    auto pt = [&](int i, int j) {
      float a = 2 * kPi * i / N, b = 2 * kPi * j / M;
      float rr = R + r * std::cos(b);
      return V3{r * std::sin(b), rr * std::cos(a), rr * std::sin(a)};
    };
    for (int i = 0; i < N; i++)
      for (int j = 0; j < M; j++) {
        int mat = (j == 0) ? 10 : (j == 2 ? 11 : 4);
        o.AddPoly({pt(i, j), pt(i, j + 1), pt(i + 1, j + 1), pt(i + 1, j)},
                  {{{float(i) / 4, float(j) / M}}, {{float(i) / 4, float(j + 1) / M}},
                   {{float(i + 1) / 4, float(j + 1) / M}}, {{float(i + 1) / 4, float(j) / M}}},
                  mat);
      }
    // Fix the winding so faces look outward from the tube.
    for (auto& p : o.polys) {
      V3 a = o.verts[p.c[0].vi], b = o.verts[p.c[1].vi], c = o.verts[p.c[2].vi];
      V3 n = Cross(b - a, c - a);
      V3 mid = (a + c) * 0.5f;
      V3 ring{0, mid.y, mid.z};
      V3 centre = Norm(ring) * R;
      if (Dot(n, mid - centre) < 0) {
        std::reverse(p.c.begin(), p.c.end());
      }
      p.normal = Norm(Cross(o.verts[p.c[1].vi] - o.verts[p.c[0].vi], o.verts[p.c[2].vi] - o.verts[p.c[0].vi]));
      for (auto& cn : p.c) cn.n = p.normal;
    }
    // Hub and four spokes.
    Tube(o, {-20, 0, 0}, X, 16, 40, 8, 4, 30, true);
    for (int k = 0; k < 4; k++) {
      float a = kPi / 2 * k;
      Tube(o, {0, 16 * std::cos(a), 16 * std::sin(a)}, {0, std::cos(a), std::sin(a)}, 3, 46, 3, 4, 20, false);
    }
    // Solar panel wings off the hub.
    for (int s = -1; s <= 1; s += 2) {
      Grid(o, {-10, -12, 24.0f * s}, X, Y, 20, 24, 1, 1, 6, 12);
      Grid(o, {-10, 12, 24.0f * s}, X, Y * -1, 20, 24, 1, 1, 6, 12);
    }
  }

  // Craft: a wedge hull with a canopy and two engines; nose along +x.
  {
    Object& o = S.objects[4];
    // One repeat of the paint spans most of the fuselage.
    const float kCraftTile = 12;
    // Fuselage: a loft of 10-sided rings from the nose back.
    const int sides = 10;
    const float xs[6] = {9, 6, 3, 0, -3, -6};
    // The tail narrows to a small rear plate between the engines.
    const float rs[6] = {0, 1.6f, 2.4f, 2.7f, 2.6f, 1.4f};
    auto ringPt = [&](int sec, int k) {
      float a = 2 * kPi * k / sides;
      return V3{xs[sec], rs[sec] * std::cos(a), rs[sec] * 0.8f * std::sin(a)};
    };
    for (int sec = 0; sec < 5; sec++)
      for (int k = 0; k < sides; k++) {
        int n = (k + 1) % sides;
        // The belly too is in the hull's paint: its faces take the shadowed band.
        if (sec == 0)
          o.AddPlanar({V3{xs[0], 0, 0}, ringPt(1, n), ringPt(1, k)}, 8, kCraftTile);
        else
          o.AddPlanar({ringPt(sec, k), ringPt(sec, n), ringPt(sec + 1, n), ringPt(sec + 1, k)}, 8, kCraftTile);
      }
    // Fix the winding outward.
    for (auto& p : o.polys) {
      V3 a0 = o.verts[p.c[0].vi], a1 = o.verts[p.c[1].vi], a2 = o.verts[p.c[2].vi];
      V3 n = Cross(a1 - a0, a2 - a0);
      V3 mid = (a0 + a1 + a2) * (1.0f / 3);
      if (Dot(n, V3{0, mid.y, mid.z}) < 0) std::reverse(p.c.begin(), p.c.end());
      p.normal = Norm(Cross(o.verts[p.c[1].vi] - o.verts[p.c[0].vi], o.verts[p.c[2].vi] - o.verts[p.c[0].vi]));
      for (auto& cn : p.c) cn.n = p.normal;
    }
    {
      std::vector<V3> back;
      for (int k = sides - 1; k >= 0; k--) back.push_back(ringPt(5, k));
      Poly& p = o.AddPlanar(back, 5, kCraftTile);
      for (auto& cn : p.c) cn.nomap = true;
    }
    // Wings.
    for (int s = -1; s <= 1; s += 2) {
      V3 r0{2, 2.5f * s, 0}, r1{-5, 2.5f * s, 0}, t0{-7, 10.0f * s, -0.5f}, t1{-4, 10.0f * s, -0.5f};
      if (s > 0) {
        o.AddPlanar({r0, t1, t0, r1}, 8, kCraftTile);
        o.AddPlanar({r1, t0, t1, r0}, 8, kCraftTile);
      } else {
        o.AddPlanar({r0, r1, t0, t1}, 8, kCraftTile);
        o.AddPlanar({t1, t0, r1, r0}, 8, kCraftTile);
      }
    }
    // Tail fin, both sides.
    o.AddPlanar({{-2, 0, 2}, {-6, 0, 2}, {-7, 0, 5}, {-5, 0, 5}}, 8, kCraftTile);
    o.AddPlanar({{-5, 0, 5}, {-7, 0, 5}, {-6, 0, 2}, {-2, 0, 2}}, 8, kCraftTile);
    for (auto& p : o.polys)
      if (p.mat == 5)
        for (auto& cn : p.c) cn.nomap = true;
    // Canopy.
    Box(o, {1, -1.2f, 1.6f}, {4, 1.2f, 2.6f}, 9, 3, 0x2F);
    // Engines with glowing ends.
    for (int s = -1; s <= 1; s += 2) {
      Tube(o, {-8, 3.2f * s, 0}, X, 1.2f, 5, 6, 8, 4, false);
      std::vector<V3> ring;
      std::vector<std::array<float, 2>> uv;
      for (int k = 0; k < 6; k++) {
        float a = -2 * kPi * k / 6;
        ring.push_back({-8, 3.2f * s + 1.2f * std::cos(a), 1.2f * std::sin(a)});
        uv.push_back({0.5f + 0.4f * std::cos(a), 0.5f + 0.4f * std::sin(a)});
      }
      o.AddPoly(ring, uv, 7);
    }
    // The engine does not light faces, so the paint carries the light: its
    // texture holds four bands from shadow to sun, and each painted face
    // maps into the band its slope to the sun calls for, so the facets read.
    const V3 sun = Norm(V3{-0.3f, 0.45f, 0.85f});
    for (auto& p : o.polys) {
      if (p.mat != 8) continue;
      V3 a0 = o.verts[p.c[0].vi], a1 = o.verts[p.c[1].vi], a2 = o.verts[p.c[2].vi];
      float lit = Dot(Norm(Cross(a1 - a0, a2 - a0)), sun);
      int band = std::clamp(int((lit + 1) * 2), 0, 3);
      float lo = 1e9f, hi = -1e9f;
      for (auto& cn : p.c) lo = std::min(lo, cn.v), hi = std::max(hi, cn.v);
      const float margin = 3.0f / 256, room = 0.25f - 2 * margin;
      float k = hi - lo > room ? room / (hi - lo) : 1.0f;
      // Band b spans rows 64b to 64b + 63, v from 1 - (b + 1) / 4 to 1 - b / 4.
      for (auto& cn : p.c) cn.v = 1 - (band + 1) * 0.25f + margin + (cn.v - lo) * k;
    }
  }

  // Craft path: it lifts off the moon, crosses to the station, threads the
  // ring between two spokes and dives toward the planet, speeding up.
  Path craft;
  auto CW = [&](int f, V3 p) { craft.w.push_back({f, p, {}, 0}); };
  // The craft leaves the moon toward the station, so that the opening and
  // the chase that follows see the moon from the same side.
  const V3 approach{-240, 60, 30};
  const V3 away = Norm(approach - moonPos), rise = Norm(Z - away * Dot(Z, away));
  const V3 side = Cross(away, rise);
  CW(0, moonPos - away * 30 + rise * 125);  // over the moon's rim
  CW(250, moonPos + away * 90 + rise * 128);
  CW(600, moonPos + away * 300 + rise * 85);
  CW(1000, approach);
  // Straight through the ring between two spokes.
  CW(1250, {-110, 26, 22});
  CW(1420, {40, 22, 18});
  CW(1700, {200, -60, -70});
  CW(2100, {380, -180, -230});
  CW(2500, {520, -280, -360});
  CW(3000, {590, -320, -400});
  auto craftAt = [&](float f) { return craft.At(f).eye; };
  auto craftFwd = [&](float f) {
    V3 v = craftAt(f + 2) - craftAt(f - 2);
    return Len(v) < 1e-3f ? X : Norm(v);
  };
  // It banks into its turns, and sways a little on the straights.
  auto craftBank = [&](float f) {
    V3 a = craftFwd(f + 20), b = craftFwd(f - 20), fw = craftFwd(f);
    // The turn about its own up: a left turn lifts the right wing.
    float yaw = Dot(Cross(b, a), Cross(fw, Norm(Cross(Z, fw))));
    return std::clamp(-6.0f * yaw, -0.7f, 0.7f) + 0.18f * std::sin(f * 0.011f);
  };
  Object& C = S.objects[4];
  C.keys.resize(kFrames2);
  for (int f = 0; f < kFrames2; f++) C.keys[f] = Facing(craftAt(float(f)), craftFwd(float(f)), craftBank(float(f)));

  // Camera: nine shots, each a move of its own, joined by quick swings of
  // the camera from one to the next: the moon as the craft rises behind it;
  // the craft passing the lens; a chase that swings round it toward the
  // station; the ring sweeping past as the craft comes in; through the ring
  // ahead of it; round it as it leaves, the planet coming up; under it past
  // the engines; over its shoulder toward the planet; and pulling away as it
  // dives.
  auto smooth = [](float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
  };
  struct Frame3 {
    V3 p, fw, l, u;
    V3 At(V3 local) const { return p + fw * local.x + l * local.y + u * local.z; }
  };
  auto craftFrame = [&](float f) {
    Frame3 c;
    c.p = craftAt(f), c.fw = craftFwd(f);
    c.l = Norm(Cross(Z, c.fw)), c.u = Cross(c.fw, c.l);
    return c;
  };
  // A shot's camera at one frame: in the world, or about the craft (its
  // eye then given as azimuth, 0 behind the craft, pi/2 on its left, pi
  // ahead; elevation up from its wings' plane; distance; and its target in
  // the craft's own axes), so that a swing between two shots about the
  // craft goes round it and never through it.
  struct Shot {
    bool rel = false;
    V3 eye, target;  // world, or (rel) target local: x ahead, y left, z up
    float az = 0, el = 0, dist = 0;
    float roll = 0;
  };
  auto World = [](V3 eye, V3 target, float roll = 0) {
    Shot s;
    s.eye = eye, s.target = target, s.roll = roll;
    return s;
  };
  auto Rel = [](float az, float el, float dist, V3 target, float roll = 0) {
    Shot s;
    s.rel = true, s.az = az, s.el = el, s.dist = dist, s.target = target, s.roll = roll;
    return s;
  };
  auto resolve = [&](const Shot& s, float f) {
    if (!s.rel) return s;
    Frame3 c = craftFrame(f);
    V3 off{-std::cos(s.az) * std::cos(s.el), std::sin(s.az) * std::cos(s.el), std::sin(s.el)};
    return World(c.At(off * s.dist), c.At(s.target), s.roll);
  };
  auto mix = [&](Shot a, Shot b, float t, float f) {
    if (a.rel && b.rel) {
      float d = std::remainder(b.az - a.az, 2 * kPi);
      return Rel(a.az + d * t, a.el + (b.el - a.el) * t, a.dist + (b.dist - a.dist) * t, Lerp(a.target, b.target, t),
                 a.roll + (b.roll - a.roll) * t);
    }
    Shot wa = resolve(a, f), wb = resolve(b, f);
    return World(Lerp(wa.eye, wb.eye, t), Lerp(wa.target, wb.target, t), wa.roll + (wb.roll - wa.roll) * t);
  };
  struct Cut {
    int first, swing;  // frames of the swing into it
    std::function<Shot(float)> at;
  };
  std::vector<Cut> shots;
  // 1. The moon close by, drifting across it as the craft rises.
  shots.push_back({0, 0, [&](float f) {
                     float t = f / 380;
                     V3 eye = moonPos + away * (310 - 50 * t) + rise * (40 + 25 * t) + side * (90 - 150 * t);
                     return World(eye, Lerp(moonPos + rise * 20, craftAt(f), smooth(90, 330, f)));
                   }});
  // 2. Beside its path: it comes in from the moon and passes the lens.
  shots.push_back({380, 50, [&](float f) {
                     Frame3 a = craftFrame(560);
                     return World(a.At({-(f - 560) * 0.15f, 17, 4}), craftAt(f) + craftFwd(f) * 4);
                   }});
  // 3. A chase, swinging from its left round behind it to its right, the
  // station ahead.
  shots.push_back({650, 60, [&](float f) {
                     float t = smooth(640, 1000, f);
                     return Rel(1.5f - 2.8f * t, -0.3f + 0.2f * t, 22, {8, 0, 3}, 0.3f - 0.6f * t);
                   }});
  // 4. Dropping back behind it and below as the ring grows ahead.
  shots.push_back({1000, 60, [&](float f) {
                     float t = smooth(990, 1210, f);
                     return Rel(-0.5f + 0.7f * t, -0.05f - 0.15f * t, 28 + 10 * t, {60, 0, 4}, -0.1f + 0.25f * t);
                   }});
  // 5. Through the ring ahead of it, looking back at it.
  // It swings round before the craft nears the station.
  shots.push_back({1200, 220, [&](float f) {
                     float t = smooth(1200, 1560, f);
                     V3 off{17 - 3 * t, 5 - 8 * t, 5 + 2 * t};
                     float d = Len(off);
                     return Rel(std::atan2(off.y, -off.x), std::asin(off.z / d), d, {-4, -3, 0}, -0.15f + 0.3f * t);
                   }});
  // 6. Round it as it leaves the station, from its right to behind it, the
  // planet coming up beyond it.
  shots.push_back({1560, 50, [&](float f) {
                     float t = smooth(1550, 1860, f);
                     return Rel(-1.7f + 1.4f * t, 0.45f - 0.15f * t, 21, {12 * t, 0, 0}, -0.2f * t);
                   }});
  // 7. Under it, from its left to behind it, past the engines.
  shots.push_back({1850, 60, [&](float f) {
                     float t = smooth(1840, 2160, f);
                     return Rel(1.6f - 1.35f * t, -0.6f + 0.3f * t, 17, {-2, 0, 0}, 0.2f * std::sin(3 * t));
                   }});
  // 8. Over its shoulder toward the planet, from its right to its left.
  shots.push_back({2150, 50, [&](float f) {
                     float t = smooth(2140, 2490, f);
                     return Rel(-0.9f + 1.8f * t, 0.35f, 26, {40, 0, -8}, 0.25f - 0.5f * t);
                   }});
  // 9. Pulling away above it as it dives, turning.
  shots.push_back({2480, 50, [&](float f) {
                     float t = smooth(2470, 3000, f);
                     Shot s = Rel(0.9f + 1.9f * t, 0.35f + 0.5f * t, 26 + 100 * t, {0, 0, 0});
                     // Toward the planet as it fills the view.
                     V3 toPlanet = planetPos - craftAt(f);
                     Frame3 c = craftFrame(f);
                     s.target = V3{Dot(toPlanet, c.fw), Dot(toPlanet, c.l), Dot(toPlanet, c.u)} * (0.04f * t);
                     return s;
                   }});
  std::vector<V3> eyes(kFrames2);
  S.cam.resize(kFrames2);
  S.axes.resize(kFrames2);
  for (int f = 0, k = 0; f < kFrames2; f++) {
    while (k + 1 < int(shots.size()) && shots[k + 1].first <= f) k++;
    const float x = float(f);
    Shot s = shots[k].at(x);
    // Into the next shot, or out of the last: each swing is centred on the
    // first frame of the shot it leads into.
    if (k + 1 < int(shots.size()) && f > shots[k + 1].first - shots[k + 1].swing / 2) {
      const Cut& n = shots[k + 1];
      s = mix(s, n.at(x), smooth(float(n.first - n.swing / 2), float(n.first + n.swing / 2), x), x);
    } else if (k > 0 && f < shots[k].first + shots[k].swing / 2) {
      const Cut& n = shots[k];
      s = mix(shots[k - 1].at(x), s, smooth(float(n.first - n.swing / 2), float(n.first + n.swing / 2), x), x);
    }
    s = resolve(s, x);
    // The engine's camera keeps its target 30 to 700 units off.
    V3 d = s.target - s.eye;
    float l = std::clamp(Len(d), 30.0f, 700.0f);
    CameraKeys(s.eye, s.eye + Norm(d) * l, 1.357f, s.roll, &S.cam[f], &S.axes[f]);
    eyes[f] = s.eye;
  }
  if (std::getenv("VARN_SCENES_VERBOSE")) {
    float nearest = 1e9f;
    int at = 0;
    for (int f = 0; f < kFrames2; f++)
      if (Len(eyes[f] - planetPos) - planetR < nearest) nearest = Len(eyes[f] - planetPos) - planetR, at = f;
    std::fprintf(stderr, "part two: the eye comes within %.0f of the planet at frame %d\n", nearest, at);
  }

  // The planet and the moon, their rings where the camera sees their
  // outlines: the axis is the mean direction to the camera, the three fine
  // rings span the outline's angles over the frames where the body is near.
  auto frontRings = [&](V3 c, float r, float nearer, int fine, V3* axis) {
    V3 sum{0, 0, 0};
    for (int f = 0; f < kFrames2; f++)
      if (Len(eyes[f] - c) < nearer) sum = sum + Norm(eyes[f] - c);
    *axis = Norm(sum);
    float lo = 90, hi = 0;
    for (int f = 0; f < kFrames2; f++) {
      V3 d = eyes[f] - c;
      if (Len(d) >= nearer) continue;
      float limb = std::acos(r / Len(d)) * 180 / kPi;
      float tilt = std::acos(std::clamp(Dot(Norm(d), *axis), -1.0f, 1.0f)) * 180 / kPi;
      lo = std::min(lo, limb - tilt), hi = std::max(hi, limb + tilt);
    }
    std::vector<Ring> rings;
    for (int i = 0; i <= 2; i++) rings.push_back({lo - 2 + (hi - lo + 4) * float(i) / 2, fine});
    return rings;
  };
  {
    V3 ax;
    std::vector<Ring> rings = frontRings(planetPos, planetR, 1e9f, 24, &ax);
    // The far side, never seen: rings enough for the polygons the scene's
    // counts leave to it.
    const float from = rings.back().deg;
    for (int i = 1; i <= 6; i++) rings.push_back({from + (160 - from) * float(i) / 6, 24});
    rings.push_back({171, 12});
    ViewSphere(S.objects[0], {0, 0, 0}, planetR, ax, rings, 2, 0, 0.5f);
    SkyBox(S.objects[0], planetPos * -1.0f, 6000, 1);
    S.objects[0].keys.assign(kFrames2, RotZKey(0, planetPos));
  }
  {
    V3 ax;
    std::vector<Ring> rings = frontRings(moonPos, moonR, 700, 20, &ax);
    rings.push_back({std::max(130.0f, rings.back().deg + 20), 10});
    ViewSphere(S.objects[1], {0, 0, 0}, moonR, ax, rings, 2, 2);
    S.objects[1].keys.assign(kFrames2, RotZKey(0, moonPos));
  }

  P.tuneObject = 3;
  P.tuneA = RotZKey(0, {0, 0, 0});
  P.tuneB = RotZKey(0, {0, 0, 6});
  S.objects[3].keys.assign(kFrames2, P.tuneA);
  return P;
}

}  // namespace scenes
