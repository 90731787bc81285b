// Building kit for the scenes' architecture: panelled walls, rooms, boxes,
// columns, and the exact-count fitting of a finished object.
#pragma once

#include <string>
#include <vector>

#include "model.h"

namespace scenes {

struct Hole {
  int u0, v0, u1, v1;  // cells [u0, u1) x [v0, v1) left out
};

// A flat grid of nu x nv quads from `o`, spanning `w` along u and `h` along
// v; its front faces u x v. Texture repeats every `tile` units.
void Grid(Object& ob, V3 o, V3 u, V3 v, float w, float h, int nu, int nv, int mat, float tile,
          const std::vector<Hole>& holes = {}, int tag = kTagNone);

// Room seen from inside: floor, ceiling and four walls facing inwards.
struct RoomSpec {
  V3 lo, hi;
  float cell = 40;  // panel size along walls
  float fcell = 40;  // panel size of floor and ceiling
  int rows = 0;      // wall panel rows (0: from `cell`)
  int floorMat = 1, ceilMat = 2, wallMat = 0;
  float tile = 40;
  // Door holes per wall, in cells: walls are x-, x+, y-, y+.
  std::vector<Hole> doors[4];
  std::vector<Hole> floorHoles;  // cells along x, then y
  std::vector<Hole> ceilHoles;   // cells along y, then x
  bool floor = true, ceiling = true, walls[4] = {true, true, true, true};
  // Walls whose cells are coarser than the floor's carry the floor's and the
  // ceiling's corners on their edges (no T-joints to crack along them).
  bool joinFloor = false;
};
void Room(Object& ob, const RoomSpec& r);

// Box seen from outside (faces mask bits: x-, x+, y-, y+, z-, z+).
void Box(Object& ob, V3 lo, V3 hi, int mat, float tile, int faces = 0x3F, int tag = kTagNone);

// Upright column seen from outside, `sides` faces, with a top cap polygon.
void Column(Object& ob, V3 base, float r, float h, int sides, int mat, float tile, bool cap = true);

// Column whose axis runs along `axis` from `base` (a pipe or a shaft).
void Tube(Object& ob, V3 base, V3 axis, float r, float len, int sides, int mat, float tile,
          bool caps);

// A picture set into an opening of a wall: the picture fills `inner`, four
// mitred trim pieces fill the rest of `outer`, all in the wall's plane, so
// that no wall face lies behind the picture for the painter's order to draw
// over it. Rectangles are {left, bottom, right, top} in the wall's own
// coordinates, which `at` maps to the world (counter-clockwise seen from the
// front). `joints` are points of the opening's edges where the surrounding
// wall has corners; the trim carries them, so there are no T-joints.
struct Rect {
  float l, b, r, t;
};
void InsetPicture(Object& ob, V3 (*at)(const void*, float, float), const void* ctx, Rect outer, Rect inner,
                  int pictureMat, int trimMat, float tile, const std::vector<std::array<float, 2>>& joints = {});

// Puts every vertex of the object that lies inside a polygon's edge into
// that edge as a corner, so that no T-joint leaves a crack between faces
// (a floor of small cells along a wall of large panels, a frame's corners
// along a wall). `others` are points of other objects at rest in the same
// place (a hall's floor meeting the next hall's): those lying inside an edge
// become vertices of this object. Shapes do not change; returns the corners
// added.
int CloseTJoints(Object& ob, const std::vector<V3>& others = {});

// Brings an object to exactly the given counts by splitting quads, inserting
// edge points and unwelding vertices; tagged polygons are left whole. Fails
// (returns false) when the object already has more of any. `meets` are edges
// of other objects: an edge point goes on an open edge that lies along none
// of them where there is one (there it would be a T-joint).
bool FitCounts(Object& ob, int verts, int polys, int corners, std::string* why,
               const std::vector<std::array<V3, 2>>& meets = {});

}  // namespace scenes
