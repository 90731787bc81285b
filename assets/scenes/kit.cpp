#include "kit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

namespace scenes {

void Grid(Object& ob, V3 o, V3 u, V3 v, float w, float h, int nu, int nv, int mat, float tile,
          const std::vector<Hole>& holes, int tag) {
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++) {
      bool hole = false;
      for (auto& hl : holes) hole |= i >= hl.u0 && i < hl.u1 && j >= hl.v0 && j < hl.v1;
      if (hole) continue;
      float a0 = w * i / nu, a1 = w * (i + 1) / nu, b0 = h * j / nv, b1 = h * (j + 1) / nv;
      std::vector<V3> pts = {o + u * a0 + v * b0, o + u * a1 + v * b0, o + u * a1 + v * b1,
                             o + u * a0 + v * b1};
      ob.AddPoly(pts, {{{a0 / tile, b0 / tile}}, {{a1 / tile, b0 / tile}}, {{a1 / tile, b1 / tile}},
                       {{a0 / tile, b1 / tile}}},
                 mat, tag);
    }
}

static int Cells(float len, float cell) { return std::max(1, int(std::lround(len / cell))); }

// Puts the vertices from `firstVert` on that lie within 1e-3 of a grid line
// onto it exactly, then lets twins become one vertex. Grid lines are
// lo + (hi - lo) * i / n for each n of an axis, and lo and hi themselves.
static void SnapRoomCorners(Object& ob, size_t firstVert, V3 lo, V3 hi, const std::array<std::vector<int>, 3>& counts) {
  auto snap = [](float& x, float a, float b, const std::vector<int>& ns) {
    for (int n : ns)
      for (int i = 0; i <= n; i++) {
        const float g = i == 0 ? a : i == n ? b : a + (b - a) * i / n;
        if (std::fabs(x - g) < 1e-3f) {
          x = g;
          return;
        }
      }
  };
  for (size_t i = firstVert; i < ob.verts.size(); i++) {
    V3& v = ob.verts[i];
    snap(v.x, lo.x, hi.x, counts[0]);
    snap(v.y, lo.y, hi.y, counts[1]);
    snap(v.z, lo.z, hi.z, counts[2]);
  }
  // Twins: a vertex of the room at the place of an earlier one gives its
  // corners to that one and goes.
  std::map<std::tuple<float, float, float>, int> at;
  for (size_t i = 0; i < firstVert; i++) at.emplace(std::make_tuple(ob.verts[i].x, ob.verts[i].y, ob.verts[i].z), int(i));
  std::vector<int> to(ob.verts.size());
  std::iota(to.begin(), to.begin() + long(firstVert), 0);
  std::vector<V3> kept(ob.verts.begin(), ob.verts.begin() + long(firstVert));
  for (size_t i = firstVert; i < ob.verts.size(); i++) {
    const V3 v = ob.verts[i];
    auto [it, fresh] = at.emplace(std::make_tuple(v.x, v.y, v.z), int(kept.size()));
    if (fresh) kept.push_back(v);
    to[i] = it->second;
  }
  for (auto& p : ob.polys)
    for (auto& cn : p.c) cn.vi = to[cn.vi];
  ob.verts = kept;
  for (auto it = ob.weld.begin(); it != ob.weld.end();)
    it = it->second >= int(firstVert) ? ob.weld.erase(it) : std::next(it);
  for (auto& [key, i] : at)
    if (i >= int(firstVert)) ob.weld[key] = i;
}

void Room(Object& ob, const RoomSpec& r) {
  V3 d = r.hi - r.lo;
  V3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
  const float c = r.cell, fc = r.fcell;
  const int rows = r.rows > 0 ? r.rows : Cells(d.z, c);
  const size_t first = ob.polys.size();
  const size_t firstVert = ob.verts.size();
  if (r.floor) Grid(ob, r.lo, X, Y, d.x, d.y, Cells(d.x, fc), Cells(d.y, fc), r.floorMat, r.tile, r.floorHoles);
  if (r.ceiling)
    Grid(ob, {r.lo.x, r.lo.y, r.hi.z}, Y, X, d.y, d.x, Cells(d.y, fc), Cells(d.x, fc), r.ceilMat, r.tile, r.ceilHoles);
  const size_t walls = ob.polys.size();
  if (r.walls[0])
    Grid(ob, r.lo, Y, Z, d.y, d.z, Cells(d.y, c), rows, r.wallMat, r.tile, r.doors[0]);
  if (r.walls[1])
    Grid(ob, {r.hi.x, r.hi.y, r.lo.z}, Y * -1, Z, d.y, d.z, Cells(d.y, c), rows, r.wallMat,
         r.tile, r.doors[1]);
  if (r.walls[2])
    Grid(ob, {r.hi.x, r.lo.y, r.lo.z}, X * -1, Z, d.x, d.z, Cells(d.x, c), rows, r.wallMat,
         r.tile, r.doors[2]);
  if (r.walls[3])
    Grid(ob, {r.lo.x, r.hi.y, r.lo.z}, X, Z, d.x, d.z, Cells(d.x, c), rows, r.wallMat,
         r.tile, r.doors[3]);
  // The far walls are laid out from hi and the floor from lo: where a side
  // does not divide evenly, corners they share came out a float step apart
  // as two vertices, and a pixel showed through the joint now and then.
  SnapRoomCorners(ob, firstVert, r.lo, r.hi,
                  {{{Cells(d.x, fc), Cells(d.x, c)}, {Cells(d.y, fc), Cells(d.y, c)}, {rows}}});
  if (r.joinFloor) {
    // Floor and ceiling corners lying inside a wall edge go into that edge,
    // and the polygon starts at a corner away from them, so that the count
    // fitting's fan cuts stay whole triangles.
    std::vector<int> fc;
    for (size_t i = first; i < walls; i++)
      for (auto& k : ob.polys[i].c) fc.push_back(k.vi);
    for (size_t i = walls; i < ob.polys.size(); i++) {
      Poly& p = ob.polys[i];
      std::vector<Corner> out;
      std::vector<bool> added;
      for (size_t k = 0; k < p.c.size(); k++) {
        const Corner& c0 = p.c[k];
        const Corner& c1 = p.c[(k + 1) % p.c.size()];
        out.push_back(c0), added.push_back(false);
        V3 a = ob.verts[c0.vi], e = ob.verts[c1.vi] - a;
        std::vector<std::pair<float, int>> on;
        for (int v : fc) {
          V3 q = ob.verts[v] - a;
          float t = Dot(q, e) / Dot(e, e);
          if (t > 1e-4f && t < 1 - 1e-4f && Len(q - e * t) < 1e-3f) on.push_back({t, v});
        }
        std::sort(on.begin(), on.end());
        on.erase(std::unique(on.begin(), on.end()), on.end());
        for (auto& [t, v] : on) {
          Corner m = c0;
          m.vi = v;
          m.u = c0.u + (c1.u - c0.u) * t;
          m.v = c0.v + (c1.v - c0.v) * t;
          out.push_back(m), added.push_back(true);
        }
      }
      if (out.size() == p.c.size()) continue;
      size_t n = out.size(), s = 0;
      for (size_t k = 0; k < n; k++)
        if (!added[k] && !added[(k + 1) % n] && !added[(k + n - 1) % n]) {
          s = k;
          break;
        }
      p.c.clear();
      for (size_t k = 0; k < n; k++) p.c.push_back(out[(s + k) % n]);
    }
  }
}

void Box(Object& ob, V3 lo, V3 hi, int mat, float tile, int faces, int tag) {
  V3 d = hi - lo;
  V3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
  if (faces & 1) Grid(ob, {lo.x, hi.y, lo.z}, Y * -1, Z, d.y, d.z, 1, 1, mat, tile, {}, tag);
  if (faces & 2) Grid(ob, {hi.x, lo.y, lo.z}, Y, Z, d.y, d.z, 1, 1, mat, tile, {}, tag);
  if (faces & 4) Grid(ob, lo, X, Z, d.x, d.z, 1, 1, mat, tile, {}, tag);
  if (faces & 8) Grid(ob, {hi.x, hi.y, lo.z}, X * -1, Z, d.x, d.z, 1, 1, mat, tile, {}, tag);
  if (faces & 16) Grid(ob, lo, Y, X, d.y, d.x, 1, 1, mat, tile, {}, tag);
  if (faces & 32) Grid(ob, {lo.x, lo.y, hi.z}, X, Y, d.x, d.y, 1, 1, mat, tile, {}, tag);
}

void Tube(Object& ob, V3 base, V3 axis, float r, float len, int sides, int mat, float tile,
          bool caps) {
  V3 w = Norm(axis);
  V3 t = std::fabs(w.z) < 0.9f ? V3{0, 0, 1} : V3{1, 0, 0};
  V3 a = Norm(Cross(t, w));
  V3 b = Cross(w, a);  // a x b = w
  std::vector<V3> lo, hi;
  for (int i = 0; i < sides; i++) {
    float th = 2 * 3.14159265f * i / sides;
    V3 p = a * (r * std::cos(th)) + b * (r * std::sin(th));
    lo.push_back(base + p);
    hi.push_back(base + p + w * len);
  }
  float circ = 2 * 3.14159265f * r;
  for (int i = 0; i < sides; i++) {
    int k = (i + 1) % sides;
    float u0 = circ * i / sides / tile, u1 = circ * (i + 1) / sides / tile;
    ob.AddPoly({lo[i], lo[k], hi[k], hi[i]}, {{{u0, 0}}, {{u1, 0}}, {{u1, len / tile}}, {{u0, len / tile}}},
               mat);
  }
  if (caps) {
    std::vector<std::array<float, 2>> uv;
    for (int i = 0; i < sides; i++) {
      float th = 2 * 3.14159265f * i / sides;
      uv.push_back({0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
    }
    ob.AddPoly(hi, uv, mat);
    std::vector<V3> rl(lo.rbegin(), lo.rend());
    std::vector<std::array<float, 2>> ruv(uv.rbegin(), uv.rend());
    ob.AddPoly(rl, ruv, mat);
  }
}

void Column(Object& ob, V3 base, float r, float h, int sides, int mat, float tile, bool cap) {
  std::vector<V3> lo, hi;
  for (int i = 0; i < sides; i++) {
    float th = 2 * 3.14159265f * (i + 0.5f) / sides;
    V3 p{r * std::cos(th), r * std::sin(th), 0};
    lo.push_back(base + p);
    hi.push_back(base + p + V3{0, 0, h});
  }
  float circ = 2 * 3.14159265f * r;
  for (int i = 0; i < sides; i++) {
    int k = (i + 1) % sides;
    float u0 = circ * i / sides / tile, u1 = circ * (i + 1) / sides / tile;
    ob.AddPoly({lo[i], lo[k], hi[k], hi[i]}, {{{u0, 0}}, {{u1, 0}}, {{u1, h / tile}}, {{u0, h / tile}}},
               mat);
  }
  if (cap) {
    std::vector<std::array<float, 2>> uv;
    for (int i = 0; i < sides; i++) {
      float th = 2 * 3.14159265f * (i + 0.5f) / sides;
      uv.push_back({0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
    }
    ob.AddPoly(hi, uv, mat);
  }
}

void InsetPicture(Object& ob, V3 (*at)(const void*, float, float), const void* ctx, Rect o, Rect i,
                  int pictureMat, int trimMat, float tile, const std::vector<std::array<float, 2>>& joints) {
  using P = std::array<float, 2>;
  auto world = [&](const std::vector<P>& pts) {
    std::vector<V3> w;
    for (auto& p : pts) w.push_back(at(ctx, p[0], p[1]));
    return w;
  };
  const float in = 0.5f / 256;  // texture kept half a texel inside its edges
  ob.AddPoly(world({{i.l, i.b}, {i.r, i.b}, {i.r, i.t}, {i.l, i.t}}),
             {{{in, in}}, {{1 - in, in}}, {{1 - in, 1 - in}}, {{in, 1 - in}}}, pictureMat);
  // Each piece: its outer edge from corner a to corner b with the joints on
  // it in order, then the inner edge back.
  auto piece = [&](P a, P b, P c, P d) {
    std::vector<P> pts = {a};
    std::vector<std::pair<float, P>> on;
    float dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
    for (auto& j : joints) {
      float t = ((j[0] - a[0]) * dx + (j[1] - a[1]) * dy) / len2;
      float cx = a[0] + dx * t - j[0], cy = a[1] + dy * t - j[1];
      if (t > 1e-4f && t < 1 - 1e-4f && cx * cx + cy * cy < 1e-6f) on.push_back({t, j});
    }
    std::sort(on.begin(), on.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& [t, j] : on) pts.push_back(j);
    pts.push_back(b);
    pts.push_back(c);
    pts.push_back(d);
    ob.AddPlanar(world(pts), trimMat, tile);
  };
  piece({o.l, o.b}, {o.r, o.b}, {i.r, i.b}, {i.l, i.b});  // bottom
  piece({o.r, o.b}, {o.r, o.t}, {i.r, i.t}, {i.r, i.b});  // right
  piece({o.r, o.t}, {o.l, o.t}, {i.l, i.t}, {i.r, i.t});  // top
  piece({o.l, o.t}, {o.l, o.b}, {i.l, i.b}, {i.l, i.t});  // left
}

int CloseTJoints(Object& ob, const std::vector<V3>& others) {
  // Vertices bucketed on a coarse grid, so that each edge looks only at
  // the cells its box covers.
  const float cell = 16;
  auto key = [&](float x) { return int(std::floor(x / cell)); };
  std::map<std::tuple<int, int, int>, std::vector<int>> grid;
  // Points of other objects are numbered -1, -2, ...
  auto point = [&](int i) { return i >= 0 ? ob.verts[i] : others[size_t(-i - 1)]; };
  for (int i = 0; i < int(ob.verts.size()); i++) {
    const V3& v = ob.verts[i];
    grid[{key(v.x), key(v.y), key(v.z)}].push_back(i);
  }
  for (int i = 0; i < int(others.size()); i++) {
    const V3& v = others[i];
    grid[{key(v.x), key(v.y), key(v.z)}].push_back(-i - 1);
  }
  int added = 0;
  for (auto& p : ob.polys) {
    std::vector<Corner> out;
    const size_t n = p.c.size();
    for (size_t k = 0; k < n; k++) {
      const Corner& c0 = p.c[k];
      const Corner& c1 = p.c[(k + 1) % n];
      out.push_back(c0);
      V3 a = ob.verts[c0.vi], b = ob.verts[c1.vi], e = b - a;
      float len2 = Dot(e, e);
      if (len2 < 1e-6f) continue;
      std::vector<std::pair<float, int>> on;
      for (int gx = key(std::min(a.x, b.x)); gx <= key(std::max(a.x, b.x)); gx++)
        for (int gy = key(std::min(a.y, b.y)); gy <= key(std::max(a.y, b.y)); gy++)
          for (int gz = key(std::min(a.z, b.z)); gz <= key(std::max(a.z, b.z)); gz++) {
            auto it = grid.find({gx, gy, gz});
            if (it == grid.end()) continue;
            for (int vi : it->second) {
              V3 q = point(vi) - a;
              float t = Dot(q, e) / len2;
              if (t <= 1e-4f || t >= 1 - 1e-4f) continue;
              V3 d = q - e * t;
              if (Dot(d, d) > 1e-4f) continue;
              V3 pa = point(vi) - a, pb = point(vi) - b;
              if (Dot(pa, pa) < 1e-4f || Dot(pb, pb) < 1e-4f) continue;
              on.push_back({t, vi});
            }
          }
      std::sort(on.begin(), on.end());
      V3 last = a;
      for (auto [t, vi] : on) {
        V3 d = point(vi) - last;
        if (Dot(d, d) < 1e-4f) continue;  // a welded twin of the last one
        last = point(vi);
        Corner m = c0;
        m.vi = vi >= 0 ? vi : ob.Vertex(last);
        m.u = c0.u + (c1.u - c0.u) * t;
        m.v = c0.v + (c1.v - c0.v) * t;
        out.push_back(m);
        added++;
      }
    }
    p.c = out;
  }
  return added;
}

bool FitCounts(Object& ob, int verts, int polys, int corners, std::string* why,
               const std::vector<std::array<V3, 2>>& meets) {
  int dV = verts - int(ob.verts.size()), dP = polys - int(ob.polys.size());
  int dC = corners - ob.Corners();
  auto fail = [&](const std::string& m) {
    *why = ob.name + ": " + m + " (have " + std::to_string(ob.verts.size()) + "/" +
           std::to_string(ob.polys.size()) + "/" + std::to_string(ob.Corners()) + ", want " +
           std::to_string(verts) + "/" + std::to_string(polys) + "/" + std::to_string(corners) + ")";
    return false;
  };
  if (dV < 0 || dP < 0 || dC < 0) return fail("over budget");
  // Splits cut a triangle off a polygon (one polygon, two corners each; a
  // polygon of n corners takes up to n - 3), double-sided copies of quads (one
  // polygon, four corners, no vertex) make the polygons; edge points (one
  // vertex, two corners, or one on an open edge) the corners; unwelds the
  // vertices.
  // A cut whose triangle has no area (a corner inside a straight edge)
  // would leave that corner out of the rest's edge, a T-joint: such cuts are
  // made only when the others do not suffice.
  auto flat = [&](const Poly& p, int t) {
    V3 a = ob.verts[p.c[0].vi], b = ob.verts[p.c[t + 1].vi], c = ob.verts[p.c[t + 2].vi];
    V3 n = Cross(b - a, c - a);
    return Dot(n, n) < 1e-6f * std::max(Dot(b - a, b - a) * Dot(c - a, c - a), 1e-12f);
  };
  auto cuttable = [&](const Poly& p) {
    int t = 0;
    while (t < int(p.c.size()) - 3 && !flat(p, t)) t++;
    return t;
  };
  std::vector<int> quads;
  int capacity = 0;
  for (int i = 0; i < int(ob.polys.size()); i++) {
    if (ob.polys[i].tag != kTagNone) continue;
    if (ob.polys[i].c.size() == 4) quads.push_back(i);
    capacity += std::max(0, int(ob.polys[i].c.size()) - 3);
  }
  int split = -1, copies = -1, rest = 0;
  for (int h = 0; h <= dP; h++) {
    int a = dP - h;
    int r = dC - 2 * a - 4 * h;
    if (r < 0) break;
    if ((r + 1) / 2 > dV) continue;
    if (a > capacity || h > int(quads.size())) continue;
    split = a, copies = h, rest = r;
    break;
  }
  if (split < 0) return fail("no fitting");
  // Copies: quads spread over the object, ceilings first. A copy faces the
  // other way; behind a wall there may be another room's wall in the same
  // plane, which the copy would fight, but nothing is ever seen from above a
  // ceiling.
  std::vector<int> cuts(ob.polys.size(), 0);
  std::vector<bool> copy(ob.polys.size(), false);
  {
    std::vector<int> up, rest;
    for (int q : quads) (ob.polys[q].normal.z < -0.9f ? up : rest).push_back(q);
    int fromUp = std::min<int>(copies, int(up.size()));
    for (int k = 0; k < fromUp; k++) copy[up[size_t(k) * up.size() / fromUp]] = true;
    int more = copies - fromUp;
    for (int k = 0; k < more; k++) copy[rest[size_t(k) * rest.size() / more]] = true;
  }
  // Cuts: spread round-robin over the polygons that can take them.
  {
    int left = split;
    for (int round = 0; left > 0; round++) {
      std::vector<int> can;
      for (int i = 0; i < int(ob.polys.size()); i++)
        if (ob.polys[i].tag == kTagNone && !copy[i] && cuttable(ob.polys[i]) - cuts[i] > 0) can.push_back(i);
      if (can.empty())
        for (int i = 0; i < int(ob.polys.size()); i++)
          if (ob.polys[i].tag == kTagNone && !copy[i] && int(ob.polys[i].c.size()) - 3 - cuts[i] > 0) can.push_back(i);
      if (can.empty()) return fail("no polygon left to split");
      int take = std::min<int>(left, int(can.size()));
      for (int k = 0; k < take; k++) cuts[can[size_t(k) * can.size() / take]]++;
      left -= take;
    }
  }
  std::vector<Poly> out;
  for (int i = 0; i < int(ob.polys.size()); i++) {
    const Poly& p = ob.polys[i];
    if (copy[i]) {
      out.push_back(p);
      Poly q = p;
      std::reverse(q.c.begin(), q.c.end());
      q.normal = p.normal * -1;
      for (auto& c : q.c) c.n = q.normal;
      out.push_back(q);
      continue;
    }
    int k = cuts[i];
    for (int t = 0; t < k; t++) {
      Poly tri = p;
      tri.c = {p.c[0], p.c[t + 1], p.c[t + 2]};
      out.push_back(tri);
    }
    Poly r = p;
    r.c.clear();
    r.c.push_back(p.c[0]);
    for (size_t t = k + 1; t < p.c.size(); t++) r.c.push_back(p.c[t]);
    out.push_back(r);
  }
  ob.polys = out;
  // Edge points.
  int pairs = rest / 2, singles = rest % 2;
  int used = 0;
  if (pairs + singles > 0) {
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> edges;
    // Tagged polygons take no edge point, so an edge they use is left alone
    // (a point on it would be a T-joint in them).
    for (int i = 0; i < int(ob.polys.size()); i++) {
      auto& p = ob.polys[i];
      for (int k = 0; k < int(p.c.size()); k++) {
        int a = p.c[k].vi, b = p.c[(k + 1) % p.c.size()].vi;
        edges[{std::min(a, b), std::max(a, b)}].push_back({i, k});
      }
    }
    std::vector<std::vector<std::pair<int, int>>> shared, open;
    std::vector<bool> touched(ob.polys.size(), false);
    // An open edge along another object's edge (a hall's floor meeting the
    // next hall's) would put its point inside that edge: such go last.
    auto along = [&](int a, int b) {
      V3 m = (ob.verts[a] + ob.verts[b]) * 0.5f;
      for (auto& s : meets) {
        V3 e = s[1] - s[0], q = m - s[0];
        float len2 = Dot(e, e);
        if (len2 < 1e-6f) continue;
        float t = Dot(q, e) / len2;
        if (t <= 1e-4f || t >= 1 - 1e-4f) continue;
        V3 d = q - e * t;
        if (Dot(d, d) <= 1e-4f) return true;
      }
      return false;
    };
    std::vector<std::vector<std::pair<int, int>>> openAlong;
    for (auto& [e, uses] : edges) {
      bool tagged = false;
      for (auto& u : uses) tagged = tagged || ob.polys[u.first].tag != kTagNone;
      if (tagged) continue;
      if (uses.size() == 2 && uses[0].first != uses[1].first) shared.push_back(uses);
      if (uses.size() == 1) (singles && along(e.first, e.second) ? openAlong : open).push_back(uses);
    }
    open.insert(open.end(), openAlong.begin(), openAlong.end());
    auto insert = [&](const std::vector<std::pair<int, int>>& uses) {
      // Each polygon takes one edge point at most, so corner indices stay valid.
      for (auto& [pi, k] : uses)
        if (touched[pi]) return false;
      auto& p0 = ob.polys[uses[0].first];
      V3 a = ob.verts[p0.c[uses[0].second].vi];
      V3 b = ob.verts[p0.c[(uses[0].second + 1) % p0.c.size()].vi];
      int nv = int(ob.verts.size());
      ob.verts.push_back((a + b) * 0.5f);
      for (auto& [pi, k] : uses) {
        auto& p = ob.polys[pi];
        const Corner& c0 = p.c[k];
        const Corner& c1 = p.c[(k + 1) % p.c.size()];
        Corner m = c0;
        m.vi = nv;
        m.u = (c0.u + c1.u) * 0.5f;
        m.v = (c0.v + c1.v) * 0.5f;
        p.c.insert(p.c.begin() + k + 1, m);
        touched[pi] = true;
      }
      return true;
    };
    int done = 0;
    for (size_t k = 0; k < shared.size() && done < pairs; k++)
      if (insert(shared[(k * 7919) % shared.size()])) done++;
    if (done < pairs) return fail("not enough shared edges");
    done = 0;
    for (size_t k = 0; k < open.size() && done < singles; k++)
      if (insert(open[k])) done++;
    if (done < singles) return fail("not enough open edges");
    used = pairs + singles;
  }
  // Unwelds: a corner of a shared vertex gets its own copy.
  int unweld = dV - used;
  if (unweld > 0) {
    std::vector<int> uses(ob.verts.size(), 0);
    for (auto& p : ob.polys)
      for (auto& c : p.c) uses[c.vi]++;
    int done = 0;
    for (size_t pi = 0; pi < ob.polys.size() && done < unweld; pi += 1) {
      auto& p = ob.polys[(pi * 104729) % ob.polys.size()];
      if (p.tag != kTagNone) continue;
      for (auto& c : p.c)
        if (uses[c.vi] >= 2 && done < unweld) {
          uses[c.vi]--;
          ob.verts.push_back(ob.verts[c.vi]);
          c.vi = int(ob.verts.size()) - 1;
          uses.push_back(1);
          done++;
          break;
        }
    }
    if (done < unweld) return fail("not enough shared vertices");
  }
  if (int(ob.verts.size()) != verts || int(ob.polys.size()) != polys || ob.Corners() != corners)
    return fail("fitting missed");
  return true;
}

}  // namespace scenes
