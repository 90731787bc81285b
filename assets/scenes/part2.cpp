// Part two: a craft leaves a moon, crosses to a ring station above a blue
// planet and flies through the ring; the camera follows it and pulls away.
#include <algorithm>
#include <cmath>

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

// Planet: a coarse northern half (the side the camera sees, kept whole) and
// a finer southern half that faces away from every camera position.
void Planet(Object& ob, float r) {
  auto pt = [&](int slices, int i, float ph) {
    float th = 2 * kPi * (i % slices) / slices;
    return V3{r * std::sin(ph) * std::cos(th), r * std::sin(ph) * std::sin(th), r * std::cos(ph)};
  };
  const int ns = 12, nst = 4, ss = 18, sst = 9;
  for (int j = 0; j < nst; j++)
    for (int i = 0; i < ns; i++) {
      float p0 = kPi / 2 * j / nst, p1 = kPi / 2 * (j + 1) / nst;
      float u0 = float(i) / ns, u1 = float(i + 1) / ns, v0 = 1 - p0 / kPi, v1 = 1 - p1 / kPi;
      int m = j == 0 ? 1 : 0;
      if (j == 0)
        ob.AddPoly({pt(ns, i, 0), pt(ns, i, p1), pt(ns, i + 1, p1)}, {{{u0, v0}}, {{u0, v1}}, {{u1, v1}}}, m, kTagKeep);
      else
        ob.AddPoly({pt(ns, i, p0), pt(ns, i, p1), pt(ns, i + 1, p1), pt(ns, i + 1, p0)},
                   {{{u0, v0}}, {{u0, v1}}, {{u1, v1}}, {{u1, v0}}}, m, kTagKeep);
    }
  for (int j = 0; j < sst; j++)
    for (int i = 0; i < ss; i++) {
      float p0 = kPi / 2 + kPi / 2 * j / sst, p1 = kPi / 2 + kPi / 2 * (j + 1) / sst;
      float u0 = float(i) / ss, u1 = float(i + 1) / ss, v0 = 1 - p0 / kPi, v1 = 1 - p1 / kPi;
      int m = j == sst - 1 ? 1 : 0;
      if (j == sst - 1)
        ob.AddPoly({pt(ss, i, p0), pt(ss, i, kPi), pt(ss, i + 1, p0)}, {{{u0, v0}}, {{u0, v1}}, {{u1, v0}}}, m);
      else
        ob.AddPoly({pt(ss, i, p0), pt(ss, i, p1), pt(ss, i + 1, p1), pt(ss, i + 1, p0)},
                   {{{u0, v0}}, {{u0, v1}}, {{u1, v1}}, {{u1, v0}}}, m);
    }
  for (auto& p : ob.polys)
    for (auto& c : p.c) c.n = Norm(ob.verts[c.vi]);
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
  S.materials = {"planet",      "polar caps", "moon grey", "moon red",   "station hull", "craft paint",
                 "solar panel", "engine",     "craft hull", "canopy",    "ring lights",  "docking bay"};
  S.objects.resize(5);
  const char* names[5] = {"planet", "moon", "small moon", "station", "craft"};
  for (int i = 0; i < 5; i++) S.objects[i].name = names[i];

  // Planet, far below the station.
  const V3 planetPos{0, 0, -1500};
  Planet(S.objects[0], 520);
  S.objects[0].keys.assign(kFrames2, RotZKey(0.3f, planetPos));
  // Moon A and the small moon.
  const V3 moonPos{-700, 250, 120};
  Sphere(S.objects[1], 90, 10, 8, 2, 2);
  S.objects[1].keys.assign(kFrames2, RotZKey(1.0f, moonPos));
  Sphere(S.objects[2], 40, 8, 5, 3, 3);
  S.objects[2].keys.assign(kFrames2, RotZKey(2.0f, {500, -600, 300}));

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
      Grid(o, {-10, -12, 24.0f * s}, X, Y, 20, 24, 2, 2, 6, 12);
      Grid(o, {-10, 12, 24.0f * s}, X, Y * -1, 20, 24, 2, 2, 6, 12);
    }
  }

  // Craft: a wedge hull with a canopy and two engines; nose along +x.
  {
    Object& o = S.objects[4];
    auto body = [&](V3 a, V3 b, V3 c, V3 d, int mat, bool solid) {
      Poly& p = o.AddPlanar({a, b, c, d}, mat, 6);
      if (solid)
        for (auto& cn : p.c) cn.nomap = true;
    };
    // Fuselage: a loft of 12-sided rings from the nose back.
    const int sides = 10;
    const float xs[6] = {9, 6, 3, 0, -3, -6};
    const float rs[6] = {0, 1.6f, 2.4f, 2.7f, 2.6f, 2.1f};
    auto ringPt = [&](int sec, int k) {
      float a = 2 * kPi * k / sides;
      return V3{xs[sec], rs[sec] * std::cos(a), rs[sec] * 0.8f * std::sin(a)};
    };
    for (int sec = 0; sec < 5; sec++)
      for (int k = 0; k < sides; k++) {
        int n = (k + 1) % sides;
        int mat = (k >= 6 && k <= 9) ? 5 : 8;  // belly in the flat paint
        bool belly = mat == 5;
        if (sec == 0) {
          Poly& p = o.AddPlanar({V3{xs[0], 0, 0}, ringPt(1, n), ringPt(1, k)}, mat, 6);
          if (belly)
            for (auto& cn : p.c) cn.nomap = true;
        } else {
          Poly& p = o.AddPlanar({ringPt(sec, k), ringPt(sec, n), ringPt(sec + 1, n), ringPt(sec + 1, k)}, mat, 6);
          if (belly)
            for (auto& cn : p.c) cn.nomap = true;
          (void)body;
        }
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
      Poly& p = o.AddPlanar(back, 5, 6);
      for (auto& cn : p.c) cn.nomap = true;
    }
    // Wings.
    for (int s = -1; s <= 1; s += 2) {
      V3 r0{2, 2.5f * s, 0}, r1{-5, 2.5f * s, 0}, t0{-7, 10.0f * s, -0.5f}, t1{-4, 10.0f * s, -0.5f};
      if (s > 0) {
        o.AddPlanar({r0, t1, t0, r1}, 8, 6);
        o.AddPlanar({r1, t0, t1, r0}, 5, 6);
      } else {
        o.AddPlanar({r0, r1, t0, t1}, 8, 6);
        o.AddPlanar({t1, t0, r1, r0}, 5, 6);
      }
    }
    // Tail fin, both sides.
    o.AddPlanar({{-2, 0, 2}, {-6, 0, 2}, {-7, 0, 5}, {-5, 0, 5}}, 8, 6);
    o.AddPlanar({{-5, 0, 5}, {-7, 0, 5}, {-6, 0, 2}, {-2, 0, 2}}, 8, 6);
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
  }

  // Craft path: from the moon across to the station, through the ring, away.
  Path craft;
  craft.w = {
      {0, {-600, 230, 130}, {}, 0},    {500, {-420, 180, 100}, {}, 0},
      {1100, {-200, 60, 40}, {}, 0},   {1600, {-60, 32, 28}, {}, 0},
      {1900, {40, 28, 32}, {}, 0},     {2300, {260, -90, 20}, {}, 0},
      {3000, {620, -300, 140}, {}, 0},
  };
  auto craftAt = [&](float f) { return craft.At(f).eye; };
  Object& C = S.objects[4];
  C.keys.resize(kFrames2);
  for (int f = 0; f < kFrames2; f++) {
    V3 p = craftAt(float(f));
    V3 v = craftAt(float(f) + 1) - craftAt(float(f) - 1);
    if (Len(v) < 1e-3f) v = X;
    float bank = 0.35f * std::sin(f * 0.004f);
    C.keys[f] = Facing(p, v, bank);
  }

  // Camera: wide over the planet, then with the craft, then away.
  Path cam;
  cam.maxDistance = 700;
  auto W = [&](int f, V3 e, V3 t) { cam.w.push_back({f, e, t, 1.357f, 0}); };
  W(0, {-585, 320, 175}, {-700, 250, 120});
  W(400, {-480, 330, 215}, {-560, 230, 140});
  W(800, {-420, 260, 170}, craftAt(800));
  W(1200, {-180, 120, 75}, craftAt(1200));
  W(1500, {-120, 40, 30}, craftAt(1500));
  W(1800, {-40, 35, 25}, craftAt(1800));
  W(2050, {60, 45, 25}, craftAt(2050));
  W(2400, {210, -140, 90}, {0, 0, 0});
  W(2700, {320, 60, 260}, {300, -250, -700});
  W(3000, {420, 80, 420}, {250, -250, -980});
  cam.Bake(kFrames2, &S.cam, &S.axes);
  // The camera follows the craft where the waypoints aim at it.
  for (int f = 800; f <= 2200; f++) {
    Waypoint w = cam.At(float(f));
    V3 t = craftAt(float(f));
    float blend = 1.0f;
    if (f < 900) blend = (f - 800) / 100.0f;
    if (f > 2050) blend = (2200 - f) / 150.0f;
    V3 tgt = w.target + (t - w.target) * blend;
    CameraKeys(w.eye, tgt, w.fov, 0, &S.cam[f], &S.axes[f]);
  }

  P.tuneObject = 3;
  P.tuneA = RotZKey(0, {0, 0, 0});
  P.tuneB = RotZKey(0, {0, 0, 6});
  S.objects[3].keys.assign(kFrames2, P.tuneA);
  return P;
}

}  // namespace scenes
