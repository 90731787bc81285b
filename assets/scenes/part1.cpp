// Part one: a white-stone temple-station floating above the clouds. The
// camera enters through the entrance hall, passes the gallery, the knot
// chamber, the long hall, the machine hall, a dark passage, the observation
// ring and the control room, and ends in the hall where the metaball object
// rises, beside the waterworks.
//
// Units are decimetres; z is up.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

#include "kit.h"
#include "parts.h"
#include "path.h"

namespace scenes {

namespace {

constexpr int kFrames1 = 9651;
constexpr float kPi = 3.14159265f;
const V3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

const char* const kMaterials1[77] = {
    "limestone",   "marble floor", "coffer ceil",  "iron grille",  "fluted stone", "steel plate",
    "grating",     "brass trim",   "wood panel",   "red carpet",   "tapestry",     "sun emblem",
    "bronze door", "arch stone",   "stair stone",  "floor mosaic", "copper pipe",  "glass block",
    "plaster",     "statue stone", "basalt",       "gold ornament", "machine paint", "gear face",
    "turbine",     "girder",       "conveyor",     "cables",       "rust iron",    "concrete",
    "hazard strip", "lamp glow",   "window frame", "clock face",   "poster",       "vein marble",
    "sign off",    "white tile",   "blue tile",    "mosaic band",  "light panel",  "balustrade",
    "plaque",      "sign closed",  "green marble", "terracotta",   "walkway",      "rune band",
    "stained glass", "bookshelf",  "painting mtn", "painting sea", "portrait",     "painting city",
    "tram paint",  "tram front",   "rail track",   "hex tiles",    "dome",         "cloud mural",
    "screen",      "control desk", "gauges",       "metal stairs", "window",       "panorama",
    "obsidian",    "moss stone",   "dark trim",    "aqueduct",     "water",        "cascade",
    "conduit",     "emitter",      "frieze",       "lacquer",      "sand stone"};

// A key per frame that holds `rest` outside [f0, f1] and follows `move`
// inside it.
template <typename F>
std::vector<Key> Animate(int f0, int f1, const Key& rest, F move) {
  std::vector<Key> k(kFrames1, rest);
  for (int f = std::max(f0, 0); f <= std::min(f1, kFrames1 - 1); f++) k[f] = move(f);
  return k;
}

struct Builder {
  Part1 p;
  std::vector<Object>& obs = p.scene.objects;

  Object& Ob(int i) { return obs[i]; }

  void Static(int i) { obs[i].keys.assign(kFrames1, IdentityKey()); }
};

// Circle of `n` points around c at height z (counter-clockwise from above).
std::vector<V3> Ring(V3 c, float r, int n, float phase = 0) {
  std::vector<V3> pts;
  for (int i = 0; i < n; i++) {
    float a = phase + 2 * kPi * i / n;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z});
  }
  return pts;
}

std::vector<std::array<float, 2>> DiscUV(int n, float phase = 0) {
  std::vector<std::array<float, 2>> uv;
  for (int i = 0; i < n; i++) {
    float a = phase + 2 * kPi * i / n;
    uv.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  return uv;
}

// A fan of triangles around a centre vertex (so the centre is a vertex).
void Fan(Object& ob, V3 c, float r, int n, int mat, bool up, float phase = 0) {
  auto pts = Ring(c, r, n, phase);
  auto uv = DiscUV(n, phase);
  for (int i = 0; i < n; i++) {
    int k = (i + 1) % n;
    if (up)
      ob.AddPoly({c, pts[i], pts[k]}, {{{0.5f, 0.5f}}, uv[i], uv[k]}, mat);
    else
      ob.AddPoly({c, pts[k], pts[i]}, {{{0.5f, 0.5f}}, uv[k], uv[i]}, mat);
  }
}

// Turns each untagged polygon of the object so that the triangles the count
// fitting cuts off, a fan from its first corner, and the last one left all
// have area: with a corner inside a straight edge (a closed joint) next to
// the apex, a cut would be flat and leave that corner out of the rest's edge,
// a T-joint again.
void ApexOffEdges(Object& ob) {
  auto flat = [&](V3 a, V3 b, V3 c) {
    V3 n = Cross(b - a, c - a);
    return Dot(n, n) < 1e-6f * std::max(Dot(b - a, b - a) * Dot(c - a, c - a), 1e-12f);
  };
  for (auto& p : ob.polys) {
    if (p.tag != kTagNone) continue;
    const int n = int(p.c.size());
    int best = 0, bestRun = -1;
    for (int s = 0; s < n; s++) {
      int run = 0;
      auto at = [&](int k) { return ob.verts[p.c[(s + k) % n].vi]; };
      while (run < n - 2 && !flat(at(0), at(run + 1), at(run + 2))) run++;
      if (run > bestRun) best = s, bestRun = run;
    }
    std::rotate(p.c.begin(), p.c.begin() + best, p.c.end());
  }
}

// Knot: a tube swept along a (2,3) torus knot; 50 rings of 6, 217 of the 300
// cells split in two: 517 polygons, 1,634 corners, smooth normals.
void Knot(Object& ob) {
  const int N = 50, M = 6;
  const float R = 22, r = 9, tube = 5.5f;
  auto curve = [&](float t) {
    float p = 2, q = 3;
    float rr = R + r * std::cos(q * t);
    return V3{rr * std::cos(p * t), rr * std::sin(p * t), r * std::sin(q * t)};
  };
  std::vector<V3> centre(N), normals(N * M);
  for (int i = 0; i < N; i++) {
    float t = 2 * kPi * i / N;
    V3 c = curve(t);
    V3 T = Norm(curve(t + 0.01f) - curve(t - 0.01f));
    V3 B = Norm(Cross(T, Norm(c)));
    V3 Nn = Cross(B, T);
    for (int j = 0; j < M; j++) {
      float a = 2 * kPi * j / M;
      V3 n = Nn * std::cos(a) + B * std::sin(a);
      normals[i * M + j] = n;
      ob.verts.push_back(c + n * tube);
    }
  }
  int quads = 0;
  for (int i = 0; i < N; i++)
    for (int j = 0; j < M; j++) {
      int cell = i * M + j;
      int a = i * M + j, b = ((i + 1) % N) * M + j, c = ((i + 1) % N) * M + (j + 1) % M,
          d = i * M + (j + 1) % M;
      bool keep = (cell * 83) / 300 != ((cell + 1) * 83) / 300;
      auto corner = [&](int v) {
        Corner k;
        k.vi = v;
        k.n = normals[v];
        k.u = 0.5f;
        k.v = 0.5f;
        return k;
      };
      // Outward winding: ring direction (b - a) then around the tube (d - a).
      auto face = [&](std::vector<int> vs) {
        Poly p;
        p.mat = 255;
        for (int v : vs) p.c.push_back(corner(v));
        V3 n = Cross(ob.verts[vs[1]] - ob.verts[vs[0]], ob.verts[vs[2]] - ob.verts[vs[0]]);
        p.normal = Norm(n);
        ob.polys.push_back(p);
      };
      // Check which order faces outward: (a, d, c, b) vs (a, b, c, d).
      V3 out = normals[a];
      V3 n1 = Cross(ob.verts[b] - ob.verts[a], ob.verts[d] - ob.verts[a]);
      bool abcd = Dot(n1, out) > 0;
      std::vector<int> q = abcd ? std::vector<int>{a, b, c, d} : std::vector<int>{a, d, c, b};
      if (keep) {
        face(q);
        quads++;
      } else {
        face({q[0], q[1], q[2]});
        face({q[0], q[2], q[3]});
      }
    }
  (void)quads;
}

// The doors that the script takes away are fields of light in the
// chapter's accent, so that their going reads as a field switched off, not
// as a wall that vanishes: the lamp glow's bright middle is spread over the
// face, brightest at its centre.
void Field(Poly& p) {
  float lo[2] = {p.c[0].u, p.c[0].v}, hi[2] = {lo[0], lo[1]};
  for (auto& cn : p.c)
    for (int k = 0; k < 2; k++) {
      const float x = k ? cn.v : cn.u;
      lo[k] = std::min(lo[k], x), hi[k] = std::max(hi[k], x);
    }
  p.mat = 31;
  for (auto& cn : p.c)
    for (int k = 0; k < 2; k++) {
      float& x = k ? cn.v : cn.u;
      x = 0.3f + 0.4f * (hi[k] > lo[k] ? (x - lo[k]) / (hi[k] - lo[k]) : 0.5f);
    }
}

// The machine and gear halls' light: a band of round lamps in the
// chapter's accent round the walls, every other cell of one row, and four in
// the ceiling. They are the room's own cells in another material, so
// nothing is cut into the walls and nothing lies in front of them. Their
// glow fades to dark at the cells' edges: the engine's texture slides a
// little along edges that lie nearly level on the screen, which a sharp
// feature crossing the cell's edge showed as a notch.
void LightCells(Object& ob, const RoomSpec& r, int row) {
  const float c = 40;
  for (auto& p : ob.polys) {
    if (p.c.size() != 4 || p.tag != kTagNone) continue;
    V3 lo = ob.verts[p.c[0].vi], hi = lo;
    for (auto& cn : p.c) {
      V3 q = ob.verts[cn.vi];
      lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
      hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    const V3 n = p.normal;
    const bool wall = std::fabs(n.z) < 0.5f, xWall = wall && std::fabs(n.x) > 0.5f;
    if (wall ? p.mat != r.wallMat : p.mat != r.ceilMat || hi.z != r.hi.z) continue;
    const int i = int(std::lround(((xWall ? lo.y - r.lo.y : lo.x - r.lo.x)) / c));
    const int j = int(std::lround((wall ? lo.z - r.lo.z : lo.y - r.lo.y) / c));
    const bool lamp = wall ? j == row && i % 2 == 1 : (i == 1 || i == 5) && (j == 1 || j == 6);
    if (!lamp) continue;
    // The glow's middle fills the cell: whole, its texture was shrunk seven
    // times on the far walls and sparkled. The cell stays one polygon: cut
    // in two, its diagonal ran through the glow's bright heart, and where it
    // lay level on the screen the texture slid along it and broke the heart.
    p.mat = 31;
    p.tag = kTagKeep;
    for (auto& cn : p.c) {
      V3 q = ob.verts[cn.vi];
      cn.u = 0.15f + 0.7f * ((xWall ? q.y : q.x) - (xWall ? lo.y : lo.x)) / c;
      cn.v = 0.15f + 0.7f * ((wall ? q.z : q.y) - (wall ? lo.z : lo.y)) / c;
    }
  }
}

}  // namespace

Part1 BuildPart1() {
  Builder B;
  Part1& P = B.p;
  Scene& S = P.scene;
  S.frames = kFrames1;
  S.camTrack = 3;
  S.axesTrack = 4;
  S.withHide = true;
  for (auto* m : kMaterials1) S.materials.push_back(m);
  S.objects.resize(41);
  P.plan.resize(41);
  // Object 40 must start at polygon 5,248 and object 39 end with 5,247.
  const int planPolys[41] = {2044, 350, 270, 517, 419, 300, 400, 230, 23, 23, 23, 23, 23, 23,
                             23,   23,  23,  23,  23,  23,  22,  22,  22, 22, 22, 22, 22, 22,
                             22,   22,  22,  22,  22,  22,  22,  22,  22, 22, 23, 23, 45};
  for (int i = 0; i < 41; i++) P.plan[i].polys = planPolys[i];
  P.plan[0].verts = 1886, P.plan[0].corners = 7026;
  P.plan[3].corners = 1634;
  P.plan[40].verts = 90, P.plan[40].corners = 180;
  const char* names[8] = {"temple", "blob hall", "gallery", "knot", "machine hall", "turbine",
                          "crane", "waterworks"};
  for (int i = 0; i < 41; i++) S.objects[i].name = i < 8 ? names[i] : "prop" + std::to_string(i);
  S.objects[38].name = "tram front";
  S.objects[39].name = "tram rear";
  S.objects[40].name = "ring panes";

  Object& T = B.Ob(0);  // the temple's static architecture

  // ---- Entrance hall (chapter 0) ----
  {
    RoomSpec r;
    r.lo = {1565, 250, 200};
    r.hi = {1765, 410, 320};
    r.cell = 40;
    r.fcell = 20;
    r.rows = 6;
    r.floorMat = 15;
    r.ceilMat = 2;
    r.wallMat = 0;
    r.tile = 80;
    r.doors[0] = {{1, 0, 3, 4}};
    r.walls[1] = false;  // the east wall is built round the emblem below
    r.floorHoles = {{1, 3, 9, 5}};  // the carpet runner fills these cells
    Room(T, r);
    // The emblem on the east wall: 4x4 mosaic tiles in a mitred stone frame
    // that fills an opening of the wall, so that no wall face lies behind it.
    // Seen from -x, screen x is -y and screen y is z.
    const float ex = 1765, t = 12;               // frame width
    const float el = -341.6f, er = -317.6f;      // emblem, screen x
    const float eb = 228, et = 248;              // emblem, z
    const float ol = el - t, orr = er + t, ob = eb - t, ot = et + t;
    auto at = [&](float sx, float sz) { return V3{ex, -sx, sz}; };
    // Texture centred on the emblem and kept half a texel inside its edges.
    // The tiles' joints pass beside the sun's heart, not through it: the
    // texture slides a little along joints that lie level on the screen, and
    // where four tiles met on the heart it flickered as the camera drew back.
    const float in = 0.5f / 256;
    const float cut[5] = {0, 0.18f, 0.34f, 0.70f, 1};
    float xs[5], zs[5];
    for (int k = 0; k < 5; k++) xs[k] = el + (er - el) * cut[k], zs[k] = eb + (et - eb) * cut[k];
    for (int j = 0; j < 4; j++)
      for (int i = 0; i < 4; i++) {
        float xa = xs[i], xb = xs[i + 1];
        float za = zs[j], zb = zs[j + 1];
        auto uv = [&](int a, int b) { return std::array<float, 2>{in + (1 - 2 * in) * cut[a], in + (1 - 2 * in) * cut[b]}; };
        T.AddPoly({at(xa, za), at(xb, za), at(xb, zb), at(xa, zb)}, {uv(i, j), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1)},
                  11, kTagEmblem);
      }
    // Each frame piece: its outer edge, then the emblem's edge with the tile
    // corners on it (no T-joints). The frieze runs along the piece, clockwise
    // round the frame, its top row on the outer edge.
    auto piece = [&](std::vector<std::array<float, 2>> pts, std::array<float, 2> o, std::array<float, 2> along,
                     std::array<float, 2> out) {
      std::vector<V3> ps;
      std::vector<std::array<float, 2>> uv;
      for (auto& q : pts) {
        float dx = q[0] - o[0], dz = q[1] - o[1];
        ps.push_back(at(q[0], q[1]));
        uv.push_back({(dx * along[0] + dz * along[1]) / t, 1 + (dx * out[0] + dz * out[1]) / t});
      }
      T.AddPoly(ps, uv, 13, kTagEmblem);
    };
    // The emblem's edge along x (z fixed) or z (x fixed), through the tile
    // corners, forwards or backwards.
    auto edge = [&](bool alongX, float fixed, bool back) {
      std::vector<std::array<float, 2>> v;
      for (int k = 0; k <= 4; k++) {
        int m = back ? 4 - k : k;
        v.push_back(alongX ? std::array<float, 2>{xs[m], fixed} : std::array<float, 2>{fixed, zs[m]});
      }
      return v;
    };
    auto join = [](std::vector<std::array<float, 2>> a, const std::vector<std::array<float, 2>>& b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    piece(join({{orr, ot}, {ol, ot}}, edge(true, et, false)), {ol, ot}, {1, 0}, {0, 1});       // top
    piece(join({{orr, ob}, {orr, ot}}, edge(false, er, true)), {orr, ot}, {0, -1}, {1, 0});    // right
    piece(join({{ol, ob}, {orr, ob}}, edge(true, eb, true)), {orr, ob}, {-1, 0}, {0, -1});    // bottom
    piece(join({{ol, ot}, {ol, ob}}, edge(false, el, false)), {ol, ob}, {0, 1}, {-1, 0});       // left
    // A stone plate a hair behind the opening, kept whole: where the
    // rasteriser leaves a pixel row open along the joints of emblem and
    // frame, it shows stone instead of black.
    {
      const float bx = ex + 0.25f;
      auto bt = [&](float sx, float sz) { return V3{bx, -sx, sz}; };
      auto uv = [&](float sx, float sz) { return std::array<float, 2>{(sx - ol) / t, (sz - ob) / t}; };
      T.AddPoly({bt(ol, ob), bt(orr, ob), bt(orr, ot), bt(ol, ot)}, {uv(ol, ob), uv(orr, ob), uv(orr, ot), uv(ol, ot)}, 13,
                kTagKeep);
    }
    // The wall round the opening: every row shares the frame's columns.
    {
      const float ys[4] = {r.hi.y, -ol, -orr, r.lo.y};
      const float zs[6] = {r.lo.z, ob, ot, 280, 300, r.hi.z};
      for (int j = 0; j < 5; j++)
        for (int i = 0; i < 3; i++) {
          if (i == 1 && j == 1) continue;  // the frame
          float ya = ys[i], yb = ys[i + 1], za = zs[j], zb = zs[j + 1];
          auto uv = [&](float y, float z) { return std::array<float, 2>{(r.hi.y - y) / r.tile, (z - r.lo.z) / r.tile}; };
          T.AddPoly({{ex, ya, za}, {ex, yb, za}, {ex, yb, zb}, {ex, ya, zb}},
                    {uv(ya, za), uv(yb, za), uv(yb, zb), uv(ya, zb)}, r.wallMat);
        }
    }
    // Two rows of columns with square bases.
    for (int i = 0; i < 3; i++)
      for (int s = 0; s < 2; s++) {
        V3 b{1605.0f + 55 * i, s ? 370.0f : 290.0f, 200};
        Box(T, b + V3{-11, -11, 0}, b + V3{11, 11, 12}, 13, 20, 0x2F);
        Column(T, b + V3{0, 0, 12}, 8, 108, 8, 4, 30, false);
      }
    // Tapestries on the side walls.
    T.AddPoly({{1640, 251, 230}, {1620, 251, 230}, {1620, 251, 290}, {1640, 251, 290}},
              {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}}, 10);
    T.AddPoly({{1690, 409, 230}, {1710, 409, 230}, {1710, 409, 290}, {1690, 409, 290}},
              {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}}, 10);
    T.AddPoly({{1595, 409, 235}, {1620, 409, 235}, {1620, 409, 270}, {1595, 409, 270}},
              {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}}, 52);
    // The script hides one face of the hall for single frames while the
    // camera looks west: the lowest panel of the west wall south of the
    // door (its copy is made below, once its edges are final).
    for (auto& p : T.polys) {
      V3 a = T.verts[p.c[0].vi];
      if (p.mat != r.wallMat || p.normal.x < 0.99f || a.x != r.lo.x || a.y != r.lo.y || a.z != r.lo.z) continue;
      p.tag = kTagBlink;
      break;
    }
    // Carpet runner down the middle, set into the floor's cells on their
    // corners: lying over the floor, it lost to it in the painter's order.
    Grid(T, {1585, 310, 200}, X, Y, 160, 40, 8, 2, 9, 40);
  }
  // ---- Corridor and the tram crossing ----
  {
    RoomSpec r;
    r.lo = {1445, 290, 200};
    r.hi = {1565, 370, 280};
    r.rows = 2;
    r.fcell = 20;
    r.floorMat = 1;
    r.ceilMat = 2;
    r.wallMat = 37;
    r.tile = 40;
    r.walls[0] = r.walls[1] = false;
    r.doors[2] = {{1, 0, 2, 2}};
    r.doors[3] = {{1, 0, 2, 2}};
    Room(T, r);
    RoomSpec t;
    t.lo = {1485, 130, 200};
    t.hi = {1525, 530, 280};
    t.rows = 2;
    t.floorMat = 29;
    t.ceilMat = 29;
    t.wallMat = 38;
    t.tile = 40;
    t.walls[2] = t.walls[3] = false;
    t.floor = t.ceiling = false;
    t.doors[0] = {{4, 0, 6, 2}};
    t.doors[1] = {{4, 0, 6, 2}};
    Room(T, t);
    Grid(T, t.lo, X, Y, 40, 400, 1, 10, 26, 40, {{0, 4, 1, 6}});
    Grid(T, {1485, 130, 280}, Y, X, 400, 40, 10, 1, 27, 40, {{4, 0, 6, 1}});
    // Copper pipes along the corridor's ceiling, in sections that each lie
    // within one panel of the wall behind them: whole, a pipe ranked by its
    // far end behind the nearer panels, which were painted over it.
    for (float py : {298.0f, 362.0f})
      for (int k = 0; k < 3; k++) Tube(T, {1446.0f + 40 * k, py, 272}, X, 3, 39, 6, 16, 20, false);
    // Rails along the crossing, under the tram's east half: its roof lies
    // wholly over one column of the corridor's floor cells, so that no
    // nearer cell outranks it in the painter's order as it passes under
    // the camera.
    for (float ry : {1508.0f, 1519.0f})
      Grid(T, {ry, 130, 200.4f}, X, Y, 3, 400, 1, 10, 56, 20);
  }
  // ---- Gallery (object 2, chapters 1-2) ----
  {
    Object& G = B.Ob(2);
    RoomSpec r;
    r.lo = {1205, 250, 200};
    r.hi = {1445, 410, 280};
    r.cell = 40;
    r.fcell = 40;  // on the corridor's and the knot chamber's floor lines
    r.rows = 2;
    r.floorMat = 1;
    r.ceilMat = 2;
    r.wallMat = 8;
    r.tile = 60;
    // The cells beside the doors hold the paintings.
    r.doors[0] = {{0, 0, 4, 2}};
    r.doors[1] = {{0, 0, 4, 2}};
    Room(G, r);
    // The floor's cells are split along their north-west to south-east
    // diagonal. Along the other one, as the eye turned north-west past the
    // middle of the hall, the diagonals near it lay almost along the rows:
    // their texture steps a long way from row to row, and the light tiles'
    // edges jumped sideways for a tick.
    for (auto& p : G.polys)
      if (p.mat == r.floorMat && p.c.size() == 4) std::rotate(p.c.begin(), p.c.begin() + 1, p.c.end());
    // The field across the doorway to the knot chamber, on until the camera
    // comes; behind it, the chamber's bronze doors.
    Field(G.AddPlanar({{1205.5f, 290, 200}, {1205.5f, 330, 200}, {1205.5f, 330, 280}, {1205.5f, 290, 280}}, 12, 40,
                      kTagGalleryDoor));
    Field(G.AddPlanar({{1205.5f, 330, 200}, {1205.5f, 370.25f, 200}, {1205.5f, 370.25f, 280}, {1205.5f, 330, 280}}, 12,
                      40, kTagGalleryDoor));
    // The doors, seen from the knot chamber once they have closed, in
    // the plane of the doorway: set back into the gallery, they left a strip
    // of its floor in front of them, for which the whole floor cell was drawn
    // over them. A leaf each, on the floor's and ceiling's corners: whole,
    // with those corners inside its edges, its texture slid for a tick now
    // and then as it crossed the screen's edge.
    G.AddPlanar({{1205, 370, 200}, {1205, 330, 200}, {1205, 330, 280}, {1205, 370, 280}}, 12, 40);
    G.AddPlanar({{1205, 330, 200}, {1205, 290, 200}, {1205, 290, 280}, {1205, 330, 280}}, 12, 40);
    // Banners along both side walls.
    for (int i = 0; i < 11; i++) {
      bool south = i < 6;
      float x = south ? 1235.0f + 36 * i : 1253.0f + 36 * (i - 6);
      float y = south ? 252.0f : 408.0f;
      float w = 20;
      if (south)
        G.AddPoly({{x + w, y, 215}, {x, y, 215}, {x, y, 272}, {x + w, y, 272}},
                  {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}}, 18, kTagBanner);
      else
        G.AddPoly({{x, y, 215}, {x + w, y, 215}, {x + w, y, 272}, {x, y, 272}},
                  {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}}, 18, kTagBanner);
    }
    // Paintings on the end walls beside the doors, each filling its wall
    // cell with a wooden surround. Seen from inside, the east wall's screen
    // x is -y, the west wall's is y.
    int pm[4] = {50, 51, 53, 65};
    for (int k = 0; k < 4; k++) {
      bool east = k < 2;
      float ya = (k % 2) ? 370.0f : 250.0f, yb = ya + 40;
      auto eastAt = [](const void*, float sx, float z) { return V3{1445, -sx, z}; };
      auto westAt = [](const void*, float sx, float z) { return V3{1205, sx, z}; };
      Rect outer = east ? Rect{-yb, 200, -ya, 280} : Rect{ya, 200, yb, 280};
      Rect inner{outer.l + 6, 222, outer.r - 6, 262};
      InsetPicture(G, east ? +eastAt : +westAt, nullptr, outer, inner, pm[k], 8, 60);
    }
    // Display cases down the middle.
    for (int k = 0; k < 3; k++) {
      V3 c{1260.0f + 70 * k, 330, 200};
      Box(G, c + V3{-12, -8, 0}, c + V3{12, 8, 34}, 17, 20, 0x2F);
    }
    // The skylight cover that is never shown.
    G.AddPlanar({{1300, 310, 279}, {1300, 350, 279}, {1340, 350, 279}, {1340, 310, 279}}, 18, 40,
                kTagHiddenPanel);
    // Lamp panels in the ceiling down the middle, in the chapter's accent:
    // the hall's cells in another material, kept whole (split, the glow's
    // texture slid along the diagonal at the screen's top edge). The count
    // fitting needs the rest of the ceiling's quads to split.
    for (auto& p : G.polys) {
      if (p.c.size() != 4 || p.mat != r.ceilMat || p.tag != kTagNone) continue;
      V3 lo = G.verts[p.c[0].vi], hi = lo;
      for (auto& cn : p.c) {
        V3 q = G.verts[cn.vi];
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), lo.z};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), hi.z};
      }
      const int i = int(std::lround((lo.x - r.lo.x) / r.fcell)), j = int(std::lround((lo.y - r.lo.y) / r.fcell));
      if (hi.z != r.hi.z || (i != 1 && i != 4) || (j != 1 && j != 2)) continue;
      p.mat = 31;
      p.tag = kTagKeep;
      for (auto& cn : p.c) {
        V3 q = G.verts[cn.vi];
        cn.u = 0.15f + 0.7f * (q.x - lo.x) / r.fcell;
        cn.v = 0.15f + 0.7f * (q.y - lo.y) / r.fcell;
      }
    }
    // Bookshelves along the walls under the banners.
    for (int k = 0; k < 2; k++)
      Box(G, {1215.0f + 200 * k, 254, 200}, {1235.0f + 200 * k, 262, 250}, 49, 25, 0x3E);
    B.Static(2);
  }
  // ---- Knot chamber (chapter 3) ----
  {
    RoomSpec r;
    r.lo = {1045, 210, 200};
    r.hi = {1205, 450, 320};
    r.cell = 40;
    r.fcell = 40;
    r.rows = 3;
    r.floorMat = 57;
    r.ceilMat = 58;
    r.wallMat = 20;
    r.tile = 80;
    r.doors[0] = {{4, 0, 6, 2}};  // to the long hall, off the axis of the gallery door
    r.doors[1] = {{2, 0, 4, 2}};
    size_t from = T.polys.size();
    Room(T, r);
    // Seen whole through the bronze doors beside the knot: kept unsplit so
    // that the view stays within the visible-set budget.
    // Veined marble panels on the chamber's long walls.
    for (int k = 0; k < 3; k++) {
      float x = 1070.0f + 45 * k;
      T.AddPoly({{x + 30, 210.5f, 215}, {x, 210.5f, 215}, {x, 210.5f, 290}, {x + 30, 210.5f, 290}},
                {{{1.0f, -0.99f}}, {{1.99f, -0.99f}}, {{1.99f, 0.0f}}, {{1.0f, 0.0f}}}, 35);
      T.AddPoly({{x, 449.5f, 215}, {x + 30, 449.5f, 215}, {x + 30, 449.5f, 290}, {x, 449.5f, 290}},
                {{{-0.5f, 1.5f}}, {{0.5f, 1.5f}}, {{0.5f, 1.0f}}, {{-0.5f, 1.0f}}}, 35);
    }
    // Plinth under the knot.
    Column(T, {1125, 330, 200}, 14, 10, 12, 66, 30, true);
    for (int k = 0; k < 4; k++) {
      V3 c{k < 2 ? 1070.0f : 1180.0f, k % 2 ? 420.0f : 240.0f, 200};
      Column(T, c, 7, 120, 6, 44, 30, false);
    }
    for (size_t k = from; k < T.polys.size(); k++) T.polys[k].tag = kTagKeep;
    Object& K = B.Ob(3);
    Knot(K);
    V3 kc{1125, 330, 252};
    B.Ob(3).keys = Animate(2000, 2800, AxisKey({0.3f, 0.2f, 1}, 0, kc), [&](int f) {
      return AxisKey({0.3f, 0.2f, 1}, (f - 2000) * 0.006f, kc);
    });
  }
  // ---- Long hall (chapter 4) ----
  {
    RoomSpec r;
    r.lo = {725, 370, 200};
    r.hi = {1045, 450, 320};
    r.cell = 40;
    r.fcell = 40;
    r.rows = 3;
    r.floorMat = 45;
    r.ceilMat = 2;
    r.wallMat = 0;
    r.tile = 80;
    r.walls[1] = false;  // opens into the knot chamber
    r.doors[0] = {{0, 0, 2, 2}};
    r.walls[0] = false;
    Room(T, r);
    for (int i = 0; i < 4; i++)
      for (int s = 0; s < 2; s++) {
        V3 b{770.0f + 75 * i, s ? 440.0f : 380.0f, 200};
        // Two broad flutes round the thin shaft: with more, a groove finer
        // than a pixel slid over the shaft as the camera turned past.
        Column(T, b, 5, 120, 6, 4, 2 * kPi * 5 * 4, false);
      }
    // Wrought-iron railings along both sides between the columns.
    for (int s2 = 0; s2 < 2; s2++) {
      float y = s2 ? 432.0f : 388.0f;
      for (int i = 0; i < 3; i++) {
        float xa = 775.0f + 75 * i, xb = xa + 65;
        T.AddPoly({{xa, y, 200}, {xb, y, 200}, {xb, y, 214}, {xa, y, 214}},
                  {{{0, 0}}, {{4, 0}}, {{4, 1}}, {{0, 1}}}, 3);
        T.AddPoly({{xb, y, 200}, {xa, y, 200}, {xa, y, 214}, {xb, y, 214}},
                  {{{0, 0}}, {{4, 0}}, {{4, 1}}, {{0, 1}}}, 3);
      }
    }
    // Steps up to the machine hall's door.
    for (int k = 0; k < 2; k++)
      Box(T, {725.0f + 8 * k, 370, 200}, {741.0f, 450, 204.0f + 4 * k}, 14, 20, 0x22);
    // Frieze band along both walls.
    Grid(T, {1045, 370.5f, 290}, X * -1, Z, 320, 14, 8, 1, 74, 40);
    Grid(T, {725, 449.5f, 290}, X, Z, 320, 14, 8, 1, 74, 40);
  }
  // ---- Machine hall (object 4, chapter 5) and the gear hall below it
  // (objects 5 and 6) ----
  {
    Object& M = B.Ob(4);
    RoomSpec r;
    r.lo = {445, 170, 160};
    r.hi = {725, 490, 360};
    r.cell = 40;
    r.fcell = 40;
    r.rows = 5;
    r.floorMat = 6;
    r.ceilMat = 25;
    r.wallMat = 28;
    r.tile = 80;
    r.doors[1] = {{1, 1, 3, 4}};  // from the long hall
    r.doors[0] = {{3, 1, 4, 2}};  // to the dark passage
    r.doors[2] = {{5, 0, 6, 2}};  // the tram tunnel
    r.doors[3] = {{1, 0, 2, 2}};
    r.floorHoles = {{2, 3, 5, 6}};  // the shaft down to the gear hall
    Room(M, r);
    LightCells(M, r, 3);
    // The floor's grating at half again its size: seen across the hall, its
    // bars came out finer than a pixel and flickered.
    for (auto& p : M.polys)
      if (p.mat == r.floorMat)
        for (auto& cn : p.c) cn.u /= 1.5f, cn.v /= 1.5f;
    // Shaft walls between the two halls.
    Grid(M, {525, 290, 120}, Y, Z, 120, 40, 3, 1, 30, 40);
    Grid(M, {645, 410, 120}, Y * -1, Z, 120, 40, 3, 1, 30, 40);
    Grid(M, {645, 290, 120}, X * -1, Z, 120, 40, 3, 1, 30, 40);
    Grid(M, {525, 410, 120}, X, Z, 120, 40, 3, 1, 30, 40);
    // Walkway from the east door.
    Grid(M, {645, 370, 199.5f}, X, Y, 80, 80, 2, 2, 46, 30);
    // The tram's tunnel on both sides of the hall, long enough to hold the
    // cars before and after their run (their doors showed the void).
    for (int side = 0; side < 2; side++) {
      RoomSpec t;
      t.lo = {485, side ? 490.0f : 60.0f, 160};
      t.hi = {525, side ? 720.0f : 170.0f, 240};
      t.rows = 2;
      t.floorMat = 6;
      t.ceilMat = 25;
      t.wallMat = 29;
      t.tile = 80;
      t.walls[side ? 2 : 3] = false;  // open to the hall
      Room(M, t);
    }
    // Tram rails across the floor and through the tunnel.
    for (float rx : {497.0f, 511.0f}) Grid(M, {rx, 60, 160.4f}, X, Y, 3, 660, 1, 1, 56, 20);
    // The OFF sign over the west door.
    Grid(M, {445.5f, 290, 250}, Y, Z, 40, 20, 1, 1, 36, 40);
    // Machines along the north wall.
    for (int k = 0; k < 3; k++) {
      float x = 560.0f + 55 * k;
      Box(M, {x, 440, 160}, {x + 35, 480, 230}, 22, 40, 0x3F);
    }
    B.Static(4);
    // Gear hall structure (object 5).
    Object& G = B.Ob(5);
    RoomSpec g;
    g.lo = {445, 170, -40};
    g.hi = {725, 490, 120};
    g.cell = 40;
    g.fcell = 40;
    g.rows = 4;
    g.floorMat = 5;  // plates: the grating's slots, seen down the shaft, shimmered
    g.ceilMat = 5;
    g.wallMat = 28;
    g.tile = 80;
    g.ceilHoles = {{3, 2, 6, 5}};
    Room(G, g);
    LightCells(G, g, 1);
    // Bundles of coloured cables along the foot of the walls under the
    // lamps: in rust all round, the hall the camera circles for twenty
    // seconds read as one dim colour.
    for (auto& p : G.polys) {
      if (p.mat != g.wallMat || std::fabs(p.normal.z) > 0.5f) continue;
      float zmin = G.verts[p.c[0].vi].z;
      for (auto& cn : p.c) zmin = std::min(zmin, G.verts[cn.vi].z);
      if (zmin == g.lo.z) p.mat = 27;
    }
    B.Static(5);
    // The great gear wheel and its rings (object 6), turning all chapter.
    Object& O = B.Ob(6);
    auto ring = [&](V3 axis, float R, float rr, int n, int m, int mat) {
      V3 w = Norm(axis);
      V3 t = std::fabs(w.z) < 0.9f ? Z : X;
      V3 a = Norm(Cross(t, w)), b = Cross(w, a);
      auto pt = [&](int i, int j) {
        float u = 2 * kPi * i / n, v = 2 * kPi * j / m;
        V3 d = a * std::cos(u) + b * std::sin(u);
        return d * (R + rr * std::cos(v)) + w * (rr * std::sin(v));
      };
      for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++) {
          V3 p0 = pt(i, j), p1 = pt(i + 1, j), p2 = pt(i + 1, j + 1), p3 = pt(i, j + 1);
          V3 nn = Cross(p1 - p0, p3 - p0);
          V3 mid = (p0 + p2) * 0.5f;
          V3 cen = Norm(mid - w * Dot(mid, w)) * R;
          if (Dot(nn, mid - cen) > 0)
            O.AddPlanar({p0, p1, p2, p3}, mat, 20);
          else
            O.AddPlanar({p0, p3, p2, p1}, mat, 20);
        }
    };
    // A shaft and rings in plain brass and copper: the gear face's teeth and
    // the ornament's spirals, shrunk onto them, sparkled as they turned.
    ring(Z, 62, 5, 24, 4, 7);
    ring({1, 0, 0.25f}, 50, 3, 20, 4, 16);
    ring({0, 1, 0.25f}, 40, 3, 16, 4, 7);
    Column(O, {0, 0, -60}, 9, 120, 8, 7, 30, true);
    O.polys.back().mat = 23;  // the gear face on the shaft's top, seen down the shaft
    V3 oc{585, 330, 40};
    O.keys = Animate(3300, 4700, RotZKey(0, oc), [&](int f) { return RotZKey((f - 3300) * 0.01f, oc); });
  }
  // ---- Dark passage (chapter 6) ----
  {
    RoomSpec r;
    r.lo = {365, 290, 200};
    r.hi = {445, 330, 240};
    r.rows = 1;
    r.floorMat = 76;
    r.ceilMat = 68;
    r.wallMat = 75;
    r.tile = 40;
    r.walls[0] = r.walls[1] = false;
    size_t from = T.polys.size();
    Room(T, r);
    // Left whole by the count fitting: the eye looks up at the ceiling from
    // close by, and a cut across a cell cracked there now and then.
    for (size_t k = from; k < T.polys.size(); k++) T.polys[k].tag = kTagKeep;
    Grid(T, {365, 290.5f, 236}, X, Z, 80, 3, 4, 1, 47, 20);
    // And one of the walls' glowing trims down the ceiling's middle, which
    // the eye looks up at on the way to the ring.
    for (int k = 0; k < 4; k++) {
      float x0 = 365.0f + 20 * k, x1 = x0 + 20, u0 = k * 0.5f, u1 = u0 + 0.5f;
      const float v0 = 58.5f / 256, v1 = 69.5f / 256;
      T.AddPoly({{x0, 312, 239.5f}, {x1, 312, 239.5f}, {x1, 308, 239.5f}, {x0, 308, 239.5f}},
                {{{u0, v0}}, {{u1, v0}}, {{u1, v1}}, {{u0, v1}}}, 75);
    }
    // A step at the machine hall's end, reaching down behind the sill and
    // sideways behind the jambs: the camera rises past the floor's level
    // there, and with the eye in its plane the floor was thinner than a row
    // of pixels between the sill below and the walls above.
    T.AddPlanar({{444, 289, 199}, {444, 331, 199}, {444, 331, 201}, {444, 289, 201}}, 76, 40);
    T.AddPoly({{395, 329.5f, 205}, {415, 329.5f, 205}, {415, 329.5f, 225}, {395, 329.5f, 225}},
              {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}}, 24);
  }
  // ---- Observation ring (chapter 7): the ring of panes is object 40 ----
  {
    V3 c{285, 310, 200};
    const float R = 80;
    const int n = 45;
    // The ring's outline, counter-clockwise from above: each door is one
    // segment as wide as the room beyond it. The passage's walls, floor and
    // ceiling run on to the ring's wall (from the passage, past its corners,
    // the eye saw the backs of the ring's wall beside the door); the control
    // room's door ends it at the corners of that room's wall (x 205), so
    // floor, walls and ceiling meet theirs edge to edge. The west half, the
    // one the eye looks at, holds eight wide panes, four each side of the
    // control room's door; the east half, behind the eye, narrow ones.
    const float door = std::asin(20 / R);                 // half the angle of a door's chord
    const float wideFrom = 70 * kPi / 180;                // where the wide panes begin north
    const float northEnd = kPi - door, southStart = kPi + door;
    const float wideTo = 2 * kPi - wideFrom;              // and end south
    std::vector<V3> col;                                  // n columns, segment i runs col[i] to col[i + 1]
    std::vector<int> kind;                                // 0 narrow, 1 wide, 2 east door, 3 west door
    auto at = [&](float a) { return V3{c.x + R * std::cos(a), c.y + R * std::sin(a), c.z}; };
    col.push_back(at(-door)), kind.push_back(2);  // the passage's door
    col.push_back(at(door));
    const int eastN = 18, eastS = 17;  // narrow panes north and south of the passage
    for (int k = 1; k < eastN; k++) col.push_back(at(door + (wideFrom - door) * k / eastN));
    for (int k = 0; k < eastN; k++) kind.push_back(0);
    for (int k = 0; k < 4; k++) col.push_back(at(wideFrom + (northEnd - wideFrom) * k / 4)), kind.push_back(1);
    col.push_back({205, 330, 200}), kind.push_back(3);  // the control room's door
    col.push_back({205, 290, 200});
    for (int k = 1; k < 4; k++) col.push_back(at(southStart + (wideTo - southStart) * k / 4));
    for (int k = 0; k < 4; k++) kind.push_back(1);
    for (int k = 0; k < eastS; k++) col.push_back(at(wideTo + (2 * kPi - door - wideTo) * k / eastS)), kind.push_back(0);
    if (int(col.size()) != n || int(kind.size()) != n) throw std::runtime_error("ring outline");
    auto next = [&](int i) { return col[(i + 1) % n]; };
    {
      const float x0 = col[0].x, x1 = 365;
      T.AddPlanar({{x1, 290, 200}, {x0, 290, 200}, {x0, 290, 240}, {x1, 290, 240}}, 75, 40);
      T.AddPlanar({{x0, 330, 200}, {x1, 330, 200}, {x1, 330, 240}, {x0, 330, 240}}, 75, 40);
      T.AddPlanar({{x0, 290, 200}, {x1, 290, 200}, {x1, 330, 200}, {x0, 330, 200}}, 76, 40);
      T.AddPlanar({{x0, 330, 240}, {x1, 330, 240}, {x1, 290, 240}, {x0, 290, 240}}, 68, 40);
    }
    // The balustrade in every segment but the doors. The panes above are
    // filled with the panorama, whose edges do not meet a face's pixel for
    // pixel: the wall below and the band above reach two units over them,
    // so that no crack of void shows between, even across the ring.
    for (int i = 0; i < n; i++) {
      if (kind[i] >= 2) continue;
      V3 a = col[i], b = next(i);
      T.AddPlanar({b, a, a + Z * 42, b + Z * 42}, 41, 30);
    }
    // Floor and ceiling as fans over the outline, in large hexagons and
    // gores: the grout and the dome's stars, seen across the ring at a low
    // angle, flickered at the texture's own scale.
    {
      const float span = 300;
      auto uv = [&](V3 p) { return std::array<float, 2>{0.5f + (p.x - c.x) / span, 0.5f + (p.y - c.y) / span}; };
      for (int i = 0; i < n; i++) {
        V3 a = col[i], b = next(i), h = Z * 95;
        T.AddPoly({c, a, b}, {uv(c), uv(a), uv(b)}, 57);
        T.AddPoly({c + h, b + h, a + h}, {uv(c), uv(b), uv(a)}, 58);
      }
    }
    // A band under the dome, over the panes; over the control room's door it
    // is the lintel.
    for (int i = 0; i < n; i++) {
      V3 a = col[i] + Z * 78, b = next(i) + Z * 78;
      T.AddPlanar({b, a, a + Z * 17, b + Z * 17}, i % 2 ? 21 : 59, 30);
    }
    // Mullions: a bar in front of each joint between wide panes, where the
    // panorama's horizon steps by a few rows from one pane's offset to the
    // next, and at the wide panes' ends; the control room's door gets jambs
    // the same way. They stand a little inside the panes, so that their
    // farthest corner is nearer than the panes' and the painter's order
    // draws them after.
    auto mullion = [&](V3 p, float z0, float z1, float half, float in) {
      V3 r = Norm(V3{c.x - p.x, c.y - p.y, 0});
      V3 t{-r.y, r.x, 0};
      V3 m = p + r * in;
      T.AddPlanar({m - t * half + Z * z0, m + t * half + Z * z0, m + t * half + Z * z1, m - t * half + Z * z1}, 21, 30);
    };
    for (int i = 0; i < n; i++) {
      bool wideHere = kind[i] == 1 || kind[(i + n - 1) % n] == 1;
      if (!wideHere) continue;
      if (kind[i] == 3 || kind[(i + n - 1) % n] == 3)
        mullion(col[i], 0, 80, 1.5f, 2.0f);  // a jamb of the door
      else
        mullion(col[i], 37, 83, 1.5f, 2.0f);
    }
    // The control room's side of the door: its upper half closed by a wall
    // piece, which hides the pane over the door (the pane faces outward, so
    // from the ring the door is open to the band). It stands a unit into the
    // control room and two units wider than the door each side, so that it is
    // always the nearer of the two and no side of it opens onto the pane.
    T.AddPlanar({{204, 288, 240}, {204, 288, 260}, {204, 288, 280}, {204, 332, 280}, {204, 332, 260}, {204, 332, 240}},
                5, 40);
    // Pane ring: 45 panes, 90 vertices. Pane j becomes polygon 5248 + j,
    // whose panorama the engine shifts by its own vertical offset (these
    // values, in rows times eight). The wide panes take eight offsets within
    // nine rows of each other, in order from the door outward, so that the
    // horizon steps by a few rows at a mullion and no more; the narrow ones,
    // never in view, take the rest.
    Object& W = B.Ob(40);
    const int offsets[45] = {-496, -294, 440,  444,  482, 298, 214,  150,  -16, -4,   280,  -480,
                             132,  148,  42,   -90,  -418, -352, 484, -204, -458, 410, -256, 322,
                             -334, 154,  72,   190,  220,  170,  -416, 424, 280,  422,  498,  -468,
                             158,  400,  100,  -456, -136, -408, 280, 404,  -272};
    std::vector<int> wideSegs, narrowSegs;
    int westDoor = -1;
    for (int i = 0; i < n; i++) {
      if (kind[i] == 1) wideSegs.push_back(i);
      if (kind[i] == 0 || kind[i] == 2) narrowSegs.push_back(i);
      if (kind[i] == 3) westDoor = i;
    }
    // North from its far end to the door, then south from the door.
    const int widePane[8] = {6, 29, 25, 13, 7, 36, 27, 28};
    {
      auto rows = [&](int j) { return offsets[j] >> 3; };
      auto [lo, hi] = std::minmax_element(widePane, widePane + 8, [&](int a, int b) { return rows(a) < rows(b); });
      if (rows(*hi) - rows(*lo) > 9) throw std::runtime_error("ring: the wide panes' horizons spread too far");
    }
    int where[45];
    std::fill(where, where + n, -1);
    for (int k = 0; k < 8; k++) where[widePane[k]] = wideSegs[size_t(k)];
    where[12] = westDoor;
    size_t next2 = 0;
    for (int j = 0; j < n; j++)
      if (where[j] < 0) where[j] = narrowSegs[next2++];
    for (int j = 0; j < n; j++) {
      int i = where[j];
      V3 lo0 = col[i] + Z * 40, lo1 = next(i) + Z * 40, hi0 = col[i] + Z * 80, hi1 = next(i) + Z * 80;
      std::vector<V3> pts = {lo1, lo0, hi0, hi1};
      if (i == westDoor) pts = {lo0, lo1, hi1, hi0};
      Poly& p = W.AddPoly(pts, {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}}, i % 3 == 1 ? 32 : 64, kTagRingPane);
      for (auto& cn : p.c) cn.nomap = p.mat == 64;
    }
    B.Static(40);
  }
  // ---- Control room (chapter 8) ----
  {
    const size_t first = T.polys.size();
    RoomSpec r;
    r.lo = {45, 250, 200};
    r.hi = {205, 410, 280};
    r.cell = 40;
    r.fcell = 20;
    r.joinFloor = true;  // T-joints cracked under the ceiling
    r.rows = 4;
    r.floorMat = 46;
    r.ceilMat = 40;
    r.wallMat = 5;
    r.tile = 60;
    r.doors[1] = {{2, 0, 3, 4}};  // from the ring
    r.doors[0] = {{3, 0, 4, 4}, {0, 1, 3, 3}};  // to the blob hall; the sky monitor
    // The screens and gauges fill wall cells of their own with a bezel round
    // them, all in the wall's plane: set in front of panels they straddled,
    // the painter's order drew a panel over them now and then.
    r.doors[2] = {{0, 1, 4, 3}};
    r.doors[3] = {{0, 1, 3, 3}};
    Room(T, r);
    // The walls' plates twice the floor's scale: their seams, a few pixels
    // wide at the floor's scale, crossed the screen's edge faster than their
    // own width as the view swung round, and flashed there.
    for (size_t k = first; k < T.polys.size(); k++)
      if (T.polys[k].mat == r.wallMat)
        for (auto& cn : T.polys[k].c) cn.u *= 0.5f, cn.v *= 0.5f;
    // A screen wall across the room keeps the two doors out of each other's
    // sight; the plaque and the poster are set into its east face.
    // Its faces are left whole by the count fitting: cut in two, their
    // diagonal showed pinholes of the void in the view past its west face.
    {
      size_t from = T.polys.size();
      Box(T, {115, 290, 200}, {135, 385, 280}, 8, 40, 0x2D);
      for (size_t k = from; k < T.polys.size(); k++) T.polys[k].tag = kTagKeep;
    }
    for (int k = 0; k < 2; k++) {
      float y0 = k ? 337.5f : 290.0f, y1 = k ? 385.0f : 337.5f, y = 300.0f + 45 * k;
      InsetPicture(T, [](const void*, float sx, float z) { return V3{135, sx, z}; }, nullptr, {y0, 200, y1, 280},
                   {y, 228, y + 30, 258}, k ? 34 : 42, 8, 40);
    }
    // Metal steps down into the blob hall.
    Box(T, {25, 350, 160}, {45, 430, 180}, 63, 20, 0x23);
    Box(T, {5, 350, 160}, {25, 430, 170}, 63, 20, 0x23);
    // Screens along the south wall (seen from the room, screen x is -x) and
    // consoles in front.
    for (int k = 0; k < 4; k++) {
      float x = 45.0f + 40 * k;
      InsetPicture(T, [](const void*, float sx, float z) { return V3{-sx, 250, z}; }, nullptr, {-x - 40, 220, -x, 260},
                   {-x - 35, 222, -x - 5, 258}, 60, 68, 40);
      // (The buttons at half a panel per desk top: finer, they twinkled
      // seen across the desks.)
      Box(T, {x + 7, 262, 200}, {x + 33, 274, 218}, 61, 52, 0x2E);
    }
    // The sky monitor on the west wall, beside the door to the blob hall:
    // the view outside, a band of sky and cloud round the horizon, so that
    // the turn from the screens to the gauges passes over a picture and not
    // a bare wall. Seen from the room, screen x is y. The picture's bottom
    // edge sits half a unit off the frame's row at 224: there a level edge
    // lay on a pixel row's boundary and the whole row flipped for one tick.
    {
      size_t at = T.polys.size();
      InsetPicture(T, [](const void*, float sx, float z) { return V3{45, sx, z}; }, nullptr, {250, 220, 370, 260},
                   {255, 223.5f, 365, 256}, 65, 68, 40, {{290, 220}, {330, 220}, {290, 260}, {330, 260}});
      // Rows 64-136 of the panorama: sky, the horizon and a strip of the
      // cloud tops below it (their streaky undersides shimmered seen small,
      // and seen close as the view swings past, the streaks and the cloud
      // banks' edges under the monitor's top flickered from tick to tick).
      const float v0 = 1 - 136 / 256.0f, v1 = 1 - 64 / 256.0f;
      Poly& p = T.polys[at];
      p.c[0].v = p.c[1].v = v0;
      p.c[2].v = p.c[3].v = v1;
    }
    // Gauges and the clock along the north wall.
    for (int k = 0; k < 3; k++) {
      float x = 45.0f + 40 * k;
      InsetPicture(T, [](const void*, float sx, float z) { return V3{sx, 410, z}; }, nullptr, {x, 220, x + 40, 260},
                   {x + 5, 225, x + 35, 255}, k == 1 ? 33 : 62, 68, 40);
    }
    // The west wall backs onto the blob hall's east wall in the same plane:
    // a double-sided copy of one of its faces would fight that wall in the
    // painter's order, so the count fitting leaves them whole.
    for (size_t k = first; k < T.polys.size(); k++) {
      Poly& p = T.polys[k];
      if (p.tag == kTagNone && p.normal.x > 0.9f && std::fabs(T.verts[p.c[0].vi].x - r.lo.x) < 0.5f) p.tag = kTagKeep;
    }
    // Once the eye is in the blob hall, the south wall is behind the hall's
    // east wall, which it touches, or out of the line of sight through the
    // door: a row of pixels along the hall wall's joints let its top row in.
    P.unseen.push_back({{r.lo.x, r.lo.y - 0.5f, r.lo.z}, {r.hi.x, r.lo.y + 0.5f, r.hi.z}, 6330, 10000});
  }
  // ---- Blob hall (object 1, chapter 9) ----
  {
    Object& H = B.Ob(1);
    RoomSpec r;
    r.lo = {-315, 190, 160};
    r.hi = {45, 470, 400};
    r.cell = 40;
    r.fcell = 40;  // the walls' cells, so that floor and walls share their corners
    r.rows = 4;
    // A dark stage for the metaball: basalt walls with the chapter's light
    // in their joints and a floor of dark stone (obsidian's fine veins
    // flickered under the moving eye), so that the glowing object is the
    // brightest thing in the room; the window band keeps its pale frame.
    r.floorMat = 68;
    r.ceilMat = 40;
    r.wallMat = 20;
    r.tile = 80;
    r.doors[1] = {{1, 0, 3, 2}, {1, 2, 3, 3}};  // from the control room; the sign's panel
    r.doors[0] = {{1, 0, 3, 2}, {4, 0, 5, 2}};  // the water arch and the door
    r.doors[2] = {{1, 1, 8, 4}};  // window band (filled with panes below)
    // The ceiling, hardly ever in view, in three bays whose corners are the
    // walls': the scene's vertices do not stretch to a fine grid there too.
    r.ceiling = false;
    Room(H, r);
    Grid(H, {r.lo.x, r.lo.y, r.hi.z}, Y, X, r.hi.y - r.lo.y, r.hi.x - r.lo.x, 1, 3, r.ceilMat, r.tile);
    // The sign over the door from the control room fills its panel of the
    // wall with a trim round it, all in the wall's plane: nothing of the wall
    // lies behind it for the painter's order to draw over it. Seen from -x,
    // screen x is -y.
    // The row above meets the panel's top edge at -390 as well.
    InsetPicture(H, [](const void*, float sx, float z) { return V3{45, -sx, z}; }, nullptr, {-430, 280, -350, 340},
                 {-415, 285, -365, 305}, 43, 68, 20, {{-390, 340}, {-410, 280}, {-370, 280}});
    // The step up to the control room's floor, and the jambs beside the
    // control room's narrower door (they showed the void); their corners
    // meet the wall's, the step's and the sign panel's.
    // (The step's brass at one repeat per 80 units: finer, its stripes
    // flickered seen across the hall.)
    // Its top edge carries the control room floor's corner at 390 too
    // (seen from the waterworks through the arch, the T-joint cracked).
    H.AddPlanar({{45, 430, 160}, {45, 350, 160}, {45, 350, 200}, {45, 370, 200}, {45, 390, 200}, {45, 410, 200}, {45, 430, 200}},
                7, 80);
    // The jambs take the wall's own texture placement, so that its courses
    // and its inlay run on across them.
    auto jamb = [&](const std::vector<V3>& pts) {
      std::vector<std::array<float, 2>> uv;
      for (const V3& p : pts) uv.push_back({(r.hi.y - p.y) / r.tile, (p.z - r.lo.z) / r.tile});
      H.AddPoly(pts, uv, r.wallMat);
    };
    jamb({{45, 430, 200}, {45, 410, 200}, {45, 410, 280}, {45, 430, 280}, {45, 430, 220}});
    jamb({{45, 370, 200}, {45, 350, 200}, {45, 350, 220}, {45, 350, 280}, {45, 370, 280}});
    // From the waterworks, with the door shut, the north-west corner's
    // bottom wall cell and floor cell lie behind the waterworks' east wall,
    // which reaches a unit past the corner and so sorts farther: let in by
    // a pixel of a joint, the painter's order drew them whole over that
    // wall, and they came and went with those pixels.
    P.unseen.push_back({{r.lo.x - 0.5f, r.hi.y - 40.5f, r.lo.z - 0.5f}, {r.lo.x + 40.5f, r.hi.y + 0.5f, r.lo.z + 60.5f}, 7500, 8950, 1});
    // Window panes in the south wall: 7 x 3 cells make 15 panes and a shutter row.
    int panes = 0;
    for (int j = 1; j < 4; j++)
      for (int i = 1; i < 8; i++) {
        float xa = 45 - 40.0f * i, xb = xa - 40;
        V3 a{xa, 190, 160 + 60.0f * j}, b{xb, 190, 160 + 60.0f * j};
        bool pane = (i % 2 == 1) || (i == 4);
        if (i == 4 && j == 2) {
          // The shutter in front of the centre pane opens at the end. It
          // reaches a unit under the brass frame, no more, and so stays
          // inside the pane: its farthest corner then stays nearer than the
          // pane's even in views along the wall, and the painter's order
          // draws it after the pane (as large as the pane, one unit in front,
          // it tied with it seen from the waterworks and the pane was drawn
          // over it for a tick). Its texture keeps its place on the cell.
          std::vector<V3> sp{{xa - 1, 191, a.z + 2}, {xb + 1, 191, a.z + 2}, {xb + 1, 191, a.z + 58}, {xa - 1, 191, a.z + 58}};
          std::vector<std::array<float, 2>> suv;
          for (auto& q : sp) suv.push_back({(xa - q.x) / 40, (q.z - a.z) / 40});
          Field(H.AddPoly(sp, suv, 5, kTagShutter));
        }
        if (pane && panes < 15) {
          // The panorama's own rasterizer rounds the corners to whole pixels
          // and fell a pixel short of a mapped neighbour now and then, up to
          // two where the screen's top edge clips the pane: a pane reaches
          // four units under a pillar (seen from the waterworks or from the
          // door, one and a half were under a pixel), one and a half under
          // the wall beside the band, whose jambs cover no more (more of it
          // is seen when the painter's order draws the pane over its
          // neighbour; the scene's visibility counts a pane wherever it ties
          // with what lies in its plane).
          auto isPane = [](int k) { return k >= 1 && k <= 7 && (k % 2 == 1 || k == 4); };
          auto reach = [&](int k) { return isPane(k) ? 0.0f : (k >= 1 && k <= 7 ? 4.0f : 1.5f); };
          V3 pa = a + X * reach(i - 1), pb = b - X * reach(i + 1);
          Poly& p = H.AddPoly({pa, pb, pb + Z * 60, pa + Z * 60}, {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}},
                              j == 2 ? 32 : 64, kTagWindowA);
          for (auto& cn : p.c) cn.nomap = p.mat == 64;
          panes++;
        } else {
          H.AddPlanar({a, b, b + Z * 60, a + Z * 60}, 39, 40);
        }
      }
    // A stone frame round the window band: a sloped sill, a sloped lintel
    // and end jambs a few units into the room, so that they cover the panes'
    // edges, which the panorama's own rasterizer draws up to a pixel short of
    // the wall, the ceiling and the wall's end cells (the void showed
    // through). The pieces are cut at the cells' edges and stand clear of the
    // wall, so that each is nearer than the pane or wall cell it borders and
    // the painter's order draws it after them. The scene's vertex total is
    // nearly spent: one sloped face each, the jambs flat.
    {
      const float back = 192, front = 197;
      const float sillTop = 226, sillLow = 218, lintelLow = 392;
      auto face = [&](std::vector<V3> pts, V3 out, int mat = 0, float tile = 80) {
        V3 n = Cross(pts[1] - pts[0], pts[2] - pts[0]);
        if (Dot(n, out) < 0) std::reverse(pts.begin(), pts.end());
        H.AddPlanar(pts, mat, tile);
      };
      for (int i = 1; i < 8; i++) {
        float xa = 45 - 40.0f * i, xb = xa - 40;
        face({{xa, front, sillLow}, {xb, front, sillLow}, {xb, back, sillTop}, {xa, back, sillTop}}, Y + Z);
        face({{xa, back, lintelLow}, {xb, back, lintelLow}, {xb, front, 400}, {xa, front, 400}}, Y - Z);
      }
      // A brass frame round the shutter, standing on over the open pane when
      // the shutter goes: a hatch thrown open, not a block that vanishes.
      // The sides reach over the neighbouring panes, which reach further
      // and so are drawn first; the top and bottom stay within the centre
      // column's panes for the same reason.
      {
        auto piece = [&](float x0, float x1, float z0, float z1) {
          face({{x0, back, z0}, {x1, back, z0}, {x1, back, z1}, {x0, back, z1}}, Y, 7, 80);
        };
        piece(-110, -117, 276, 344);
        piece(-153, -160, 276, 344);
        piece(-117, -153, 276, 283);
        piece(-117, -153, 337, 344);
      }
      // Jambs inside the band, one piece per row of panes.
      for (float x : {5.0f, -275.0f}) {
        float in = x > 0 ? x - 8 : x + 8;
        const float rows[4] = {sillTop, 280, 340, lintelLow};
        for (int k = 0; k < 3; k++)
          face({{x, back, rows[k]}, {in, back, rows[k]}, {in, back, rows[k + 1]}, {x, back, rows[k + 1]}}, Y);
      }
    }
    // The door to the waterworks, and the outer face of the west wall.
    // Its texture is kept half a texel inside at the edges: the top row
    // sampled the other side's green line now and then.
    {
      const float in = 0.5f / 256;
      Field(H.AddPoly({{-315.5f, 390, 160}, {-315.5f, 350, 160}, {-315.5f, 350, 280}, {-315.5f, 390, 280}},
                      {{{in, in}}, {{1 - in, in}}, {{1 - in, 3 - in}}, {{in, 3 - in}}}, 12, kTagHallDoor));
    }
    size_t outer = H.polys.size();
    Grid(H, {-316, 190, 160}, Y, Z, 280, 240, 7, 4, 69, 80, {{1, 0, 3, 2}, {4, 0, 5, 2}});
    // The step down to the waterworks' floor, ten units below the hall's.
    Grid(H, {-316, 190, 150}, Y, Z, 280, 10, 7, 1, 69, 80);
    // Flip the outer face to face the waterworks (-x).
    for (size_t k = outer; k < H.polys.size(); k++) {
      auto& p = H.polys[k];
      std::reverse(p.c.begin(), p.c.end());
      p.normal = p.normal * -1;
      for (auto& cn : p.c) cn.n = p.normal;
    }
    // The outer face reaches a unit past the waterworks' north and south
    // walls, behind them: ending in their planes, its corners with them
    // showed pinholes of the void along the joints. (The step's bottom
    // corners stay on the waterworks' floor.)
    for (auto& v : H.verts)
      if (std::fabs(v.x + 316) < 0.01f && v.z > 159.5f) {
        if (std::fabs(v.y - r.lo.y) < 0.01f) v.y = r.lo.y - 1;
        if (std::fabs(v.y - r.hi.y) < 0.01f) v.y = r.hi.y + 1;
      }
    // The top of the wall, one unit thick, under the arch and the door (it
    // showed the void), with the corners of the floor and the step on its
    // long edges.
    H.AddPlanar({{-316, 230, 160}, {-315, 230, 160}, {-315, 270, 160}, {-315, 310, 160}, {-316, 310, 160},
                 {-316, 270, 160}},
                69, 80);
    H.AddPlanar({{-316, 350, 160}, {-315, 350, 160}, {-315, 390, 160}, {-316, 390, 160}}, 69, 80);
    // And the sides and tops of the arch and of the door's recess, on the
    // corners of the wall's faces and the door's: through the gap over the
    // door's top the green ceiling beyond showed as a line. The recess stops
    // at the door, so that nothing of it lies behind the door on screen.
    for (auto [ya, yb, x1] : {std::tuple{230.0f, 310.0f, -315.0f}, std::tuple{350.0f, 390.0f, -315.5f}}) {
      H.AddPlanar({{-316, yb, 280}, {x1, yb, 280}, {x1, ya, 280}, {-316, ya, 280}}, 69, 80);
      H.AddPlanar({{-316, ya, 160}, {-316, ya, 280}, {x1, ya, 280}, {x1, ya, 160}}, 69, 80);
      H.AddPlanar({{x1, yb, 160}, {x1, yb, 280}, {-316, yb, 280}, {-316, yb, 160}}, 69, 80);
    }
    // Emitter pedestal: 15 flat-coloured sides, a glowing fan top with the
    // emitter at its centre.
    V3 e{-135, 330, 200};
    P.emitter = e;
    auto lo = Ring({e.x, e.y, 160}, 20, 15), hi = Ring(e, 16, 15);
    for (int i = 0; i < 15; i++) {
      int k = (i + 1) % 15;
      H.AddPlanar({lo[i], lo[k], hi[k], hi[i]}, 73, 30, kTagSolid);
    }
    Fan(H, e, 16, 15, 72, true);
    // The east and west walls back onto the control room and the waterworks:
    // a double-sided copy of one would fight that room's wall in the
    // painter's order, so the count fitting leaves them whole.
    for (auto& p : H.polys)
      if (p.tag == kTagNone && std::fabs(p.normal.x) > 0.9f) p.tag = kTagKeep;
    // Seen from the waterworks past the west wall's edge, the north and
    // south walls' cells at that wall must sort deeper than it: a triangle
    // of a split cell, its far corner cut off, was drawn over the wall.
    for (auto& p : H.polys) {
      if (p.tag != kTagNone || std::fabs(p.normal.y) < 0.9f) continue;
      bool atWest = false;
      for (auto& cn : p.c) atWest = atWest || H.verts[cn.vi].x < r.lo.x + 1;
      if (atWest) p.tag = kTagKeep;
    }
    // The hall's own T-joints closed (the ceiling bays' edges along the wall
    // tops showed the void), with the vertices it has; the window panes keep
    // their four corners for the panorama's rasterizer. The control room's
    // north wall meets the jamb beside its door along the jamb's whole
    // height, its rows' corners inside the jamb's edge: the jamb takes them
    // (seen from the hall the joint cracked).
    {
      std::vector<std::pair<size_t, std::vector<Corner>>> panes;
      for (size_t k = 0; k < H.polys.size(); k++)
        if (H.polys[k].tag == kTagWindowA) panes.push_back({k, H.polys[k].c});
      std::vector<V3> room;
      for (const V3& v : T.verts)
        if (v.x == 45 && v.y == 410 && v.z > 200 && v.z < 280) room.push_back(v);
      CloseTJoints(H, room);
      for (auto& [k, c] : panes) H.polys[k].c = c;
    }
    B.Static(1);
  }
  // ---- Waterworks (object 7) ----
  {
    Object& Wk = B.Ob(7);
    RoomSpec r;
    r.lo = {-555, 190, 150};
    r.hi = {-316, 470, 360};
    r.cell = 40;
    r.fcell = 40;
    r.rows = 5;
    r.floorMat = 67;
    r.ceilMat = 29;
    r.wallMat = 69;
    r.tile = 80;
    r.walls[1] = false;  // the blob hall's wall is the east side
    // The cascade fills a slot of the west wall (one column, floor to
    // ceiling) under a grated outlet, all in the wall's plane: no wall face
    // lies behind them and nothing stands out of the wall for the painter's
    // order to draw the wall over (an aqueduct box did: a sandstone wedge
    // cut into the falls).
    r.doors[0] = {{1, 0, 2, 5}};
    Room(Wk, r);
    // A band of terracotta runs round the walls in the fourth row, and one of
    // glowing runes under the ceiling on the cascade's wall and round the
    // corner on the north wall (the turn from the falls to the door looks
    // along it): the same faces in other materials.
    for (auto& p : Wk.polys) {
      if (p.mat != r.wallMat) continue;
      float z = 0;
      for (auto& cn : p.c) z += Wk.verts[cn.vi].z;
      z /= float(p.c.size());
      const float rowH = (r.hi.z - r.lo.z) / 5;
      int row = int((z - r.lo.z) / rowH);
      if (row == 3) p.mat = 45;
      if (row == 4 && (p.normal.x > 0.9f || p.normal.y < -0.9f)) p.mat = 47;
    }
    // The channel: water surface running east into the blob hall, banks.
    // The engine's scroll moves the pattern toward larger v and the streaks
    // run along v, so v grows along the flow (east) and u runs across it;
    // foam only at the cascade's foot. A third of the texture spans the
    // channel, as it does the falls: the whole of it made streaks finer
    // than a pixel from the room's far side.
    for (int k = 0; k < 8; k++) {
      float xa = -555.0f + 29.875f * k, xb = xa + 29.875f;
      float va = (xa + 555) / 40, vb = (xb + 555) / 40;
      Wk.AddPoly({{xa, 230, 153}, {xb, 230, 153}, {xb, 270, 153}, {xa, 270, 153}},
                 {{{0, va}}, {{0, vb}}, {{1 / 3.0f, vb}}, {{1 / 3.0f, va}}}, k == 0 ? 71 : 70, kTagScroll);
    }
    // Cascade from the outlet into the channel, three strips (the engine's
    // eleven flowing faces): the wall's row corners on the slot's sides are
    // corners of the outer strips, the strips' top corners the outlet's.
    {
      const float rowH = (r.hi.z - r.lo.z) / 5, z0 = r.lo.z, z1 = z0 + rowH * 4;
      auto v = [&](float z) { return (z1 - z) / (z1 - z0); };  // grows downward: it falls
      std::vector<V3> outlet = {{-555, 230, r.hi.z}};
      for (int k = 0; k < 3; k++) {
        float ya = 230.0f + 40.0f * k / 3, yb = 230.0f + 40.0f * (k + 1) / 3;
        std::vector<V3> pts = {{-555, ya, z0}, {-555, yb, z0}};
        // The three strips span a third of the texture across the falls
        // (it tiles across the flow): spanning all of it, its streaks were
        // finer than a pixel from across the room and glinted on single
        // ticks.
        const float ua = k / 9.0f, ub = (k + 1) / 9.0f;
        std::vector<std::array<float, 2>> uv = {{{ua, 1}}, {{ub, 1}}};
        if (k == 2)
          for (int j = 1; j < 4; j++) pts.push_back({-555, yb, z0 + rowH * j}), uv.push_back({{ub, v(z0 + rowH * j)}});
        pts.push_back({-555, yb, z1}), uv.push_back({{ub, 0}});
        pts.push_back({-555, ya, z1}), uv.push_back({{ua, 0}});
        if (k == 0)
          for (int j = 3; j >= 1; j--) pts.push_back({-555, ya, z0 + rowH * j}), uv.push_back({{ua, v(z0 + rowH * j)}});
        Wk.AddPoly(pts, uv, 71, kTagScroll);
        outlet.push_back({-555, ya, z1});
      }
      outlet.push_back({-555, 270, z1});
      outlet.push_back({-555, 270, r.hi.z});
      Wk.AddPlanar(outlet, 6, 40);
    }
    // Banks, in lengths of the floor's cells: a bank face as long as the
    // room sorted by its far end and was drawn under the floor cells near
    // the eye, which then covered it.
    for (int i = 0; i < 3; i++) {
      float xa = -555 + 239.0f * i / 3, xb = -555 + 239.0f * (i + 1) / 3;
      Box(Wk, {xa, 212, 150}, {xb, 230, 164}, 67, 40, 0x2C);
      Box(Wk, {xa, 270, 150}, {xb, 288, 164}, 67, 40, 0x2C);
    }
    B.Static(7);
  }

  // ---- Props (objects 8-37): lanterns, crystals and fans in the rooms ----
  struct PropSpot {
    V3 pos;
    int kind;    // 0 lantern, 1 crystal, 2 fan, 3 bench, 4 lift
    int f0, f1;  // frames in which it moves
  };
  const PropSpot spots[30] = {
      {{1620, 330, 300}, 0, 0, 1300},    {{1700, 330, 300}, 0, 0, 1300},
      {{1660, 290, 250}, 1, 100, 1250},  {{1660, 370, 250}, 1, 100, 1250},
      {{1590, 330, 210}, 3, 0, 0},       {{1505, 330, 270}, 2, 800, 1500},
      {{1380, 330, 262}, 0, 1150, 2250}, {{1300, 330, 262}, 0, 1150, 2250},
      {{1330, 290, 240}, 1, 1150, 2250}, {{1330, 370, 240}, 1, 1150, 2250},
      {{1125, 260, 300}, 1, 2150, 2700}, {{1125, 400, 300}, 1, 2150, 2700},
      {{985, 410, 306}, 0, 2450, 3250},  {{880, 410, 306}, 0, 2450, 3250},
      {{775, 410, 306}, 0, 2450, 3250},  {{900, 330, 210}, 3, 0, 0},
      {{650, 230, 330}, 2, 3150, 4150},  {{650, 430, 330}, 2, 3150, 4150},
      {{480, 430, 200}, 1, 3150, 4150},  {{700, 200, 300}, 2, 3150, 4150},
      {{285, 310, 278}, 1, 4650, 5300},  {{285, 310, 210}, 3, 0, 0},
      {{80, 320, 270}, 2, 5150, 6400},  {{90, 380, 210}, 1, 5150, 6400},
      {{160, 380, 210}, 1, 5150, 6400},  {{-135, 250, 370}, 0, 6300, 7500},
      {{-135, 410, 370}, 0, 6300, 7500}, {{-250, 330, 370}, 0, 8900, 9650},
      {{-440, 330, 330}, 2, 7600, 9100}, {{560, 250, 160}, 4, 0, 0},
  };
  for (int i = 0; i < 30; i++) {
    Object& o = B.Ob(8 + i);
    const PropSpot& sp = spots[i];
    switch (sp.kind) {
      case 0: {  // hanging lantern: a glowing drum under a gold cone
        // Every side of the drum takes the glow's heart, bright across and
        // dimming toward the rims: wrapped once round the drum, the glow lit
        // two sides and left the rest a dark box.
        auto rim = Ring({0, 0, 0}, 5, 8);
        for (int k = 0; k < 8; k++) {
          int n = (k + 1) % 8;
          o.AddPoly({rim[k] - Z * 12, rim[n] - Z * 12, rim[n], rim[k]},
                    {{{0.42f, 0.1f}}, {{0.58f, 0.1f}}, {{0.58f, 0.9f}}, {{0.42f, 0.9f}}}, 31);
        }
        for (int k = 0; k < 8; k++) o.AddPlanar({rim[k], rim[(k + 1) % 8], {0, 0, 8}}, 21, 10);
        std::vector<V3> bottom;
        for (int k = 7; k >= 0; k--) bottom.push_back(rim[k] - Z * 12);
        o.AddPlanar(bottom, 21, 10);
        break;
      }
      case 1: {  // floating crystal
        V3 top{0, 0, 12}, bot{0, 0, -12};
        auto ring = Ring({0, 0, 0}, 6, 6);
        for (int k = 0; k < 6; k++) {
          int n = (k + 1) % 6;
          o.AddPlanar({ring[k], ring[n], top}, 48, 10);
          o.AddPlanar({ring[n], ring[k], bot}, 48, 10);
        }
        Box(o, {-2, -2, -20}, {2, 2, -16}, 21, 10, 0x3F);
        break;
      }
      case 2: {  // ceiling fan
        Tube(o, {0, 0, -4}, Z, 4, 8, 6, 5, 10, true);
        for (int k = 0; k < 2; k++) {
          float a = kPi / 2 * k;
          V3 d{std::cos(a), std::sin(a), 0}, n{-std::sin(a), std::cos(a), 0};
          o.AddPlanar({d * -26 - n * 3, d * 26 - n * 3, d * 26 + n * 3, d * -26 + n * 3}, 7, 10);
          o.AddPlanar({d * -26 + n * 3, d * 26 + n * 3, d * 26 - n * 3, d * -26 - n * 3}, 7, 10);
        }
        break;
      }
      case 3:  // bench
        Box(o, {-20, -6, 0}, {20, 6, 5}, 8, 20, 0x3F);
        Box(o, {-18, -5, -10}, {-14, 5, 0}, 19, 20, 0x0F);
        Box(o, {14, -5, -10}, {18, 5, 0}, 19, 20, 0x0F);
        break;
      case 4:  // lift platform
        Box(o, {-20, -20, -4}, {20, 20, 0}, 46, 20, 0x3F);
        Tube(o, {-18, -18, 0}, Z, 1.5f, 30, 3, 7, 10, false);
        Tube(o, {18, 18, 0}, Z, 1.5f, 30, 3, 7, 10, false);
        break;
    }
    if (sp.kind == 3 || sp.kind == 4) {
      o.keys.assign(kFrames1, IdentityKey(sp.pos));
    } else {
      float speed = sp.kind == 2 ? 0.12f : (sp.kind == 1 ? 0.02f : 0.008f);
      V3 pos = sp.pos;
      int kind = sp.kind;
      o.keys = Animate(sp.f0, sp.f1, RotZKey(0, pos), [=](int f) {
        float a = (f - sp.f0) * speed;
        V3 p = pos;
        if (kind == 1) p.z += 3 * std::sin((f - sp.f0) * 0.05f);
        if (kind == 0) return AxisKey({std::sin(a), std::cos(a), 8}, 0.06f * std::sin((f - sp.f0) * 0.03f), p);
        return RotZKey(a, p);
      });
    }
  }
  P.liftObject = 37;
  P.liftA = IdentityKey(spots[29].pos);
  P.liftB = IdentityKey(spots[29].pos + V3{0, 0, 40});

  // ---- Tram (objects 38 and 39): two cars on the line that crosses the
  // corridor and the machine hall ----
  for (int car = 0; car < 2; car++) {
    Object& o = B.Ob(38 + car);
    // The roofs take a plain part of the paint, clear of its belt line and
    // seams: thin lines across a roof crossed the screen faster than their
    // width under the camera, a tick in each place.
    Box(o, {-7, -22, 1}, {7, 22, 16}, 54, 30, 0x1C);
    Box(o, {-6, -21, 16}, {6, 21, 22}, 54, 30, 0x1C);
    for (float w : {7.0f, 6.0f}) {
      float l = w + 15, z = w == 7 ? 16.0f : 22.0f;
      o.AddPoly({{-w, -l, z}, {w, -l, z}, {w, l, z}, {-w, l, z}},
                {{{0.02f, 0.02f}}, {{0.02f, 0.12f}}, {{0.48f, 0.12f}}, {{0.48f, 0.02f}}}, 54);
    }
    Grid(o, {-7, 22, 1}, X, Z, 14, 15, 1, 1, 55, 15);      // front/back face toward +y
    Grid(o, {7, -22, 1}, X * -1, Z, 14, 15, 1, 1, 55, 15);
    Grid(o, {-6, 21, 16}, X, Z, 12, 6, 1, 1, 54, 15);
    Grid(o, {6, -21, 16}, X * -1, Z, 12, 6, 1, 1, 54, 15);
    if (car == 1) {
      // Headlight and a window.
      o.AddPlanar({{-3, 22.3f, 6}, {3, 22.3f, 6}, {3, 22.3f, 11}, {-3, 22.3f, 11}}, 31, 6, kTagHeadlight);
      Poly& p = o.AddPoly({{7.3f, -15, 17}, {7.3f, 15, 17}, {7.3f, 15, 21}, {7.3f, -15, 21}},
                          {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}}, 64, kTagWindowTram);
      for (auto& cn : p.c) cn.nomap = true;
    }
    // Runs: along the crossing (y) at frames 1080-1160, then through the
    // machine hall at 3300-3480; parked out of sight otherwise.
    float lead = car == 1 ? 48.0f : 0.0f;
    o.keys.resize(kFrames1);
    for (int f = 0; f < kFrames1; f++) {
      V3 pos;
      if (f < 1080) pos = {1515, 100 + lead, 200};
      else if (f <= 1160) pos = {1515, 100 + lead + (f - 1080) * 6.0f, 200};
      else if (f < 3300) pos = {1515, 580 + lead, 200};
      else if (f <= 3480) pos = {504, 100 + lead + (f - 3300) * 3.0f, 160};
      else pos = {504, 640 + lead, 160};
      o.keys[f] = IdentityKey(pos);
    }
  }
  B.Static(0);
  // The static architecture's T-joints closed, within each hall's object
  // and where it meets the others.
  // (The gallery meets the corridor and the knot chamber; the vertex
  // budget does not stretch to the other halls' joints.)
  for (int o : {0, 2, 4, 5}) {
    std::vector<V3> others;
    for (int k : {0, 2})
      if (k != o && (o == 0 || o == 2)) others.insert(others.end(), B.Ob(k).verts.begin(), B.Ob(k).verts.end());
    CloseTJoints(B.Ob(o), others);
  }
  ApexOffEdges(B.Ob(2));
  // A copy of the face the script hides, on the same corners, shows the
  // same stone then, not the void. Numbered after it, it loses every tie in
  // depth, so it is seen only while the face is hidden.
  for (size_t k = 0; k < T.polys.size(); k++) {
    if (T.polys[k].tag != kTagBlink) continue;
    Poly copy = T.polys[k];
    copy.tag = kTagKeep;
    T.polys.push_back(copy);
    break;
  }
  // Pictures and bands mapped once: corners on the texture's edges move half
  // a texel inside, so that no texel of the far side shows along the edge.
  for (auto& o : S.objects)
    for (auto& p : o.polys) {
      static const int once[] = {9, 10, 18, 24, 31, 33, 34, 36, 42, 52, 55, 60, 62};
      if (std::find(std::begin(once), std::end(once), p.mat) == std::end(once)) continue;
      for (auto& c : p.c)
        for (float* x : {&c.u, &c.v}) {
          if (*x == 0) *x = 0.5f / 256;
          if (*x == 1) *x = 1 - 0.5f / 256;
        }
    }

  // ---- Camera path ----
  Path path;
  auto W = [&](int f, V3 e, V3 t, float fov, float roll = 0) { path.w.push_back({f, e, t, fov, roll}); };
  // A cut: the camera jumps to this key from the one before.
  auto Cut = [&](int f, V3 e, V3 t, float fov, float roll = 0) { path.w.push_back({f, e, t, fov, roll, true}); };
  // A cut to another room at frame f: the old shot's last key and the new
  // shot's first, each looking along its own way at one distance. The tick
  // between them shows the engine's mean of the two keys, the eye half way
  // between, looking between the two ways: the eyes are chosen so that this
  // point lies inside the new room, and the tick shows the new room in its
  // own palette, not the old one's walls in the new colours.
  auto Jump = [&](int f, V3 e0, V3 d0, V3 e1, V3 d1, float fov) {
    const float dist = 80;
    W(f - 1, e0, e0 + Norm(d0) * dist, fov);
    Cut(f, e1, e1 + Norm(d1) * dist, fov);
  };
  {
    // Opening: the emblem, then pull back into the hall.
    V3 t0{1755.755f, 329.579f, 239.098f};
    V3 e0 = t0 - V3{17.5134f, 0, 0};
    W(0, e0, t0, 1.1842f);
    W(90, e0 - V3{6, 0, 0}, t0, 1.20f);
    W(300, {1690, 330, 245}, {1760, 330, 238}, 1.35f);
    W(520, {1640, 300, 236}, {1655, 370, 208}, 1.45f, 0.05f);
    W(760, {1628, 350, 240}, {1585, 315, 212}, 1.40f, -0.04f);
    W(980, {1590, 330, 236}, {1530, 330, 236}, 1.30f);
    // The tram crosses the corridor beyond the door, seen from the hall,
    // and the gallery comes in with its palette on a cut from the hall deep
    // into it: far off down the corridor, the gallery is only a small
    // window in the frame when its colours change.
    W(1100, {1650, 362, 252}, {1505, 330, 234}, 1.28f);
    Jump(1201, {1592, 332, 240}, {-1, -0.04f, -0.01f}, {1272, 322, 242}, {-1, -0.1f, -0.02f}, 1.30f);
    W(1300, {1290, 292, 246}, {1250, 380, 238}, 1.30f);
    W(1550, {1360, 280, 245}, {1300, 380, 240}, 1.45f, 0.04f);
    // Back to the east end for the length of the hall with the
    // doors far off. The gallery's second palette comes in with a cut down
    // low by the south wall, the doors still in view, so that the new
    // colours come with a new view. Then on
    // to them, in full view, far enough to see them whole, round to the
    // hall's north side as they open, so that the knot shows through them
    // and the long hall's door beyond it does not.
    W(1680, {1425, 300, 250}, {1330, 350, 244}, 1.35f);
    W(1800, {1436, 292, 246}, {1205, 330, 238}, 1.30f);
    Cut(1801, {1298, 276, 222}, {1205, 330, 250}, 1.30f);
    W(1930, {1290, 302, 238}, {1205, 331, 242}, 1.22f);
    W(2050, {1312, 362, 244}, {1205, 330, 240}, 1.20f);
    W(2125, {1300, 388, 246}, {1205, 330, 241}, 1.20f);
    W(2240, {1270, 395, 250}, {1130, 330, 252}, 1.25f);
    // Knot chamber: a cut in through the open doors along the line of
    // sight as its palette comes in, round the knot's north side, the eye on
    // it, then a look down the long hall through its door (clear of the
    // columns by it), and a cut to a high view along the hall as its
    // palette comes in.
    Cut(2241, {1192, 359, 251}, {1130, 330, 252}, 1.25f);
    W(2310, {1172, 394, 262}, {1125, 330, 252}, 1.20f);
    W(2390, {1140, 404, 258}, {1118, 330, 250}, 1.25f);
    Jump(2501, {1150, 390, 255}, {-175, 18, -7}, {905, 414, 246}, {-1, -0.1f, -0.05f}, 1.35f);
    // Long hall: low down the aisle past the south columns, rising to the
    // frieze at the far end and the machine hall's door beyond, then
    // drawing back high down the length of the hall between its columns and
    // under its swaying lanterns, the look kept on the door (turned round in
    // the narrow hall, the view was a wall filling the frame), and in again.
    W(2600, {852, 401, 231}, {760, 380, 258}, 1.40f);
    W(2720, {838, 416, 264}, {745, 440, 290}, 1.40f);
    W(2840, {830, 402, 264}, {735, 410, 254}, 1.45f);
    W(2960, {935, 398, 260}, {835, 406, 252}, 1.45f);
    W(3070, {930, 412, 258}, {830, 405, 250}, 1.40f);
    // Machine hall: its door seen from the long hall, then a cut into the
    // hall, high by its far side.
    Jump(3173, {840, 410, 250}, {-1, -0.05f, -0.08f}, {586, 430, 295}, {-0.3f, -1, -0.5f}, 1.45f);
    // The tram crosses the hall (frames 3300-3480): the camera watches it
    // go by, then looks down the shaft and goes down to circle the great
    // gear close.
    W(3260, {650, 402, 240}, {550, 310, 185}, 1.50f);
    W(3390, {655, 385, 215}, {520, 370, 178}, 1.50f);
    W(3500, {640, 330, 228}, {525, 520, 180}, 1.55f);
    W(3650, {640, 410, 250}, {585, 340, 120}, 1.65f, 0.04f);
    W(3800, {600, 360, 190}, {588, 330, 80}, 1.60f);
    W(3960, {600, 320, 128}, {560, 360, 40}, 1.60f);  // the gear kept to one side: straight down, the view spun
    W(4100, {672, 222, 66}, {585, 330, 40}, 1.70f);
    W(4200, {549, 238, 42}, {585, 330, 42}, 1.70f);
    W(4300, {496, 292, 35}, {585, 330, 45}, 1.70f, -0.05f);
    W(4370, {492, 374, 48}, {585, 330, 44}, 1.70f);
    W(4440, {555, 424, 62}, {585, 330, 42}, 1.65f);
    W(4530, {560, 395, 128}, {560, 380, 200}, 1.55f);
    W(4590, {520, 330, 205}, {460, 310, 220}, 1.45f);
    // The dark passage, the ring and the control room each come in with
    // their palettes on a cut: a jump straight ahead, the look unchanged, so
    // that the tick between (the engine's mean of the two keys) is a view
    // from halfway. The machine hall's last shot runs on to the passage's
    // threshold (its point set so that the curve before it keeps its bend).
    {
      const V3 e0{560, 395, 128}, t0{560, 380, 200}, e1{445, 310, 220}, t1{400, 310, 220};
      const float k = (4651.0f - 4530) / (4652 - 4530);
      V3 e = e0 + (e1 - e0) * k, t = t0 + (t1 - t0) * k, jump{-54, 2, 10};
      W(4651, e, t, 1.35f);
      // Inside the passage, high, looking up through the ring's door at the
      // sky: the hexagons of the ring's floor, seen edge-on from here, broke
      // up from tick to tick.
      Cut(4652, e + jump, e + jump + V3{-44, 0, 19}, 1.35f);
    }
    // The ring: in by the passage's door, along the north side looking at
    // the wide panes south-west, round the crystal to the north panes and
    // the control room's door. The east half stays behind the eye, and the
    // eye keeps away from the wall it looks along: a wide pane reaching from
    // the screen to beside the eye is cut at the near plane into a corner
    // too far out for the panorama's scan, and is lost.
    {
      // Drawn back down the passage, the ring is a window in its frame when
      // its palette comes in, and the cut lands in the middle of it.
      Jump(4734, {410, 312, 228}, {-1, 0, 0.45f}, {290, 336, 240}, {-80, -25, 26}, 1.35f);
    }
    W(4850, {305, 351, 250}, {225, 290, 262}, 1.45f);
    W(4980, {263, 341, 254}, {215, 262, 262}, 1.50f);
    W(5090, {252, 300, 246}, {192, 322, 250}, 1.45f);
    W(5200, {244, 322, 239}, {191, 306, 237}, 1.45f);
    Cut(5201, {205, 310, 232}, {150, 300, 232}, 1.45f);
    // Control room.
    W(5450, {180, 305, 238}, {120, 250, 240}, 1.45f);
    // The poster on the screen wall, the screens and consoles, the gauges.
    W(5600, {162, 276, 242}, {136, 330, 243}, 1.40f);
    W(5760, {125, 272, 245}, {75, 251, 240}, 1.35f);
    W(6050, {70, 330, 242}, {100, 409, 243}, 1.30f);
    // By the door to the blob hall a look north along the gauges, then a cut
    // to the hall as the palette turns to the hall's.
    W(6305, {62, 384, 242}, {72, 470, 243}, 1.35f);
    Cut(6306, {40, 390, 242}, {-40, 380, 250}, 1.36f);
    // Blob hall: the object rises over the emitter from frame 6491 to 7099.
    // The camera waits close by the emitter, so that the object is born large
    // on the screen, and backs away as it grows, keeping it at about half the
    // frame's height, circling it with the dark north and east walls behind
    // it and the bright window band behind the eye. When it collapses and
    // forms anew (about 6790-6840) the eye closes in on it again. Its end is
    // not watched: the look rises past it to the door's lit sign, and the
    // object has left the frame's bottom before its last frame.
    {
      auto centre = [&](int f) { return P.emitter + V3{0, 0, 20 + std::max(0, f - 6490) * 0.0313971f}; };
      // The eye at bearing `deg` from the centre (0 east, 90 north), `dist`
      // away across and `up` above it.
      auto orbit = [&](int f, float deg, float dist, float up, float fov, float below = 0) {
        float a = deg * 3.14159265f / 180;
        V3 c = centre(f);
        W(f, c + V3{std::cos(a) * dist, std::sin(a) * dist, up}, c - V3{0, 0, below}, fov);
      };
      // Over the glowing emitter, then up to the spark above it. While the
      // object grows the eye keeps its distance, and then backs away fast:
      // the object's size steps once per frame, a tick ahead of the eye, so
      // an eye backing away about as fast as it grows would make its edge
      // jitter back and forth from tick to tick.
      W(6440, {-100, 296, 240}, {-135, 330, 212}, 1.25f);
      orbit(6480, -58, 22, 4, 1.12f, 6);
      orbit(6505, -66, 30, 2, 1.10f, 1);
      orbit(6530, -76, 31, 2, 1.10f, -2);
      orbit(6548, -84, 29, 3, 1.12f, -2);
      orbit(6565, -92, 27, 3, 1.14f, -2);
      orbit(6572, -95, 27, 3, 1.14f, -2);
      orbit(6607, -106, 53, 6, 1.18f, -2);
      orbit(6650, -121, 54, 8, 1.20f);
      orbit(6710, -135, 58, 14, 1.20f);
      orbit(6770, -152, 54, 12, 1.18f);
      orbit(6805, -160, 38, 10, 1.15f);
      orbit(6830, -166, 38, 11, 1.15f);
      orbit(6870, -172, 48, 14, 1.18f);
      orbit(6930, -178, 46, 16, 1.18f);
      orbit(6990, -182, 44, 18, 1.18f);
      orbit(7040, -185, 44, 24, 1.20f);
      // The look rises to the sign over the door from the control room.
      W(7085, {-186, 318, 282}, {-110, 345, 290}, 1.28f);
      W(7130, {-205, 306, 287}, {-125, 344, 288}, 1.29f);
    }
    // Then the door under its lit sign (the eye above the door's top, whose
    // edge against the room beyond cracked seen from below), then round by
    // the window band to the arch. (The last key lies on the line the path
    // into the arch heads along, so that its course holds. At y 300 the
    // corner where the control room's floor meets the door's riser and the
    // wall beside it crossed the screen's left edge on a tick where the
    // wall's first row reached column 0 with all its corners off screen: the
    // wall is skipped whole and the pixel showed the void.)
    W(7215, {-215, 305, 290}, {-130, 345, 285}, 1.29f);
    W(7300, {-225, 298, 262}, {-210, 212, 250}, 1.35f);
    // The arch is taken on its middle, the look straight through it, so
    // that neither side grazes the lens.
    W(7400, {-247.9184f, 274.5714f, 219.3469f}, {-281.0204f, 285.9184f, 206.9388f}, 1.45f);
    W(7470, {-300, 266, 212}, {-400, 258, 190}, 1.42f);
    // Through the arch and low along the channel to the cascade, up beside
    // it to the outlet, then, high by the west wall (where the hall's wall
    // stays out of view while the look swings past north), round to the
    // east: down over the room, low over the water running through the
    // arch into the hall, and round to the door. Looking east, whatever lies beyond the east
    // wall is deeper than the wall, so the painter's order holds. While the
    // arch is in view the eye stays south of it: from the north the hall's
    // window band showed through it far off and edge-on, a few pixels wide,
    // its panes' edges cracked.
    W(7580, {-390, 260, 194}, {-490, 250, 180}, 1.40f);
    W(7740, {-470, 258, 190}, {-553, 250, 232}, 1.40f);
    W(7805, {-470, 296, 226}, {-600, 235, 310}, 1.40f);
    // The turn from the outlet round past north is not hurried, and the
    // eye backs away from the wall as it turns: turned fast this close to
    // the wall, the wall's joints and the falls' streaks jumped across the
    // screen.
    // Then high in the south-west corner, the look over the room to the
    // north-east with the arch's north side in view, gliding east along the
    // south wall toward the arch.
    W(7880, {-460, 300, 262}, {-530, 470, 318}, 1.45f);
    W(7930, {-490, 228, 278}, {-360, 380, 190}, 1.50f);
    W(8060, {-480, 214, 298}, {-340, 340, 200}, 1.50f);
    W(8170, {-420, 218, 290}, {-316, 300, 200}, 1.45f);
    // From the arch the look drops steeply to the water below as it swings
    // round (the arch seen at the frame's edge flickered between the halls'
    // walls), rises to the falls, seen whole in a wider view, from the
    // outlet under the runes to the foot (a narrow one showed a strip of
    // water against bare sandstone), then swings back
    // round past north to the door, the eye kept in the room's south half
    // while it turns (nearer the north wall a turn showed nothing but the
    // wall) and the look at one distance, so that it turns evenly. Only
    // looking at the door does the eye go north of the arch, straight in
    // front of the door's north half with a narrow view, so that the arch
    // stays out of the frame (the window band through it showed its panes'
    // edges cracked), far enough back not to magnify the door.
    W(8260, {-440, 235, 285}, {-475, 330, 150}, 1.50f);
    // Down to the water and low along it to the falls' foot, then up the
    // falls to the outlet and back, high, over the whole room.
    W(8360, {-450, 262, 180}, {-555, 252, 205}, 1.50f);
    W(8460, {-500, 258, 232}, {-555, 250, 298}, 1.55f);
    // Then backing away north-east with the falls and the channel across
    // the room in view, a turn past the north wall with the look raised to
    // the band of runes round the room's north-west corner (lower down the
    // turn showed nothing but plain wall; higher, half the frame was bare
    // ceiling), and to the door only a little
    // before it opens: a long stare at the shut door was dull.
    W(8560, {-490, 268, 300}, {-555, 250, 332}, 1.55f);
    W(8680, {-410, 330, 318}, {-530, 250, 236}, 1.55f);
    W(8830, {-430, 300, 252}, {-455, 420, 292}, 1.45f);
    W(8905, {-440, 389, 224}, {-316, 389, 221}, 1.07f);
    // Back through the door into the hall once it has opened, to the window
    // wall. Up to the door the right edge of the view stays north of the
    // arch's jamb where it meets the wall: a little further south, a strip
    // of the hall showed through the arch, bright, at the screen's edge.
    W(8955, {-402, 379, 240}, {-300, 377, 240}, 1.15f);
    W(9040, {-300, 368, 242}, {-230, 360, 244}, 1.30f);
    W(9250, {-200, 380, 250}, {-120, 250, 270}, 1.45f);
    // The closing shot: straight at the shutter in the window's middle,
    // near enough when it opens (frame 9610) that it reads as a hatch thrown
    // open, the sky beyond it. The eye stays far enough back, and looks up
    // little enough, that the wall under the window band fills the bottom of
    // the frame: at 640x400 a pane reaching the frame's bottom shows the
    // panorama's last row, a flat grey band, under its clouds.
    // An arc across the hall in front of the window, closing in, so that
    // the field is seen from the side of the room before it faces it.
    W(9380, {-70, 332, 264}, {-135, 190, 290}, 1.40f);
    W(9500, {-110, 356, 270}, {-135, 190, 289}, 1.40f);
    W(9610, {-175, 332, 270}, {-135, 190, 287}, 1.40f);
    W(9700, {-140, 318, 270}, {-135, 190, 287}, 1.40f);
  }
  path.Bake(kFrames1, &S.cam, &S.axes);
  return P;
}

}  // namespace scenes
