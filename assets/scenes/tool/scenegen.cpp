// varn_scenegen: writes the generated scene blobs into a folder, and on
// request flat-shaded renders of chosen ticks to PNG for a look at the world.
//
//   varn_scenegen OUTDIR                      SceneFile1.bin ... VisibilityStream1.bin
//   varn_scenegen --report                    counts and fitting report
//   varn_scenegen --render PART TICK... PNG   one sheet of the ticks, flat-shaded
//   varn_scenegen --probe PART TICK X Y       the polygon a pixel shows
//   varn_scenegen --ids PART TICK X Y W H     the polygons of a window of pixels
//   varn_scenegen --poly PART ID...           where polygons lie
//   varn_scenegen --clearance [DIST]          frames whose eye nears a polygon
#include "common/png_write.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "scenes.h"
#include "visibility.h"

using namespace scenes;

static bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
  return WritePngRgb(path, w, h, rgb);
}

// Flat shading: a colour per material, darker as faces turn from the light.
static void Shade(const Scene& s, int tick, bool half, std::vector<uint8_t>* rgb) {
  std::vector<int> ids;
  std::vector<float> invz;
  RenderIds(s, tick, half, {}, &ids, &invz);
  std::vector<const Poly*> polys;
  std::vector<const Object*> owner;
  for (auto& o : s.objects)
    for (auto& p : o.polys) polys.push_back(&p), owner.push_back(&o);
  rgb->assign(320 * 200 * 3, 0);
  const V3 light = Norm(V3{0.4f, 0.3f, 0.85f});
  for (int i = 0; i < 320 * 200; i++) {
    int id = ids[i];
    if (id < 0) continue;
    const Poly& p = *polys[id];
    Key k = TickKey(owner[id]->keys, tick, half);
    V3 n{k.m[0] * p.normal.x + k.m[1] * p.normal.y + k.m[2] * p.normal.z,
         k.m[4] * p.normal.x + k.m[5] * p.normal.y + k.m[6] * p.normal.z,
         k.m[8] * p.normal.x + k.m[9] * p.normal.y + k.m[10] * p.normal.z};
    float lit = 0.45f + 0.55f * std::fabs(Dot(n, light));
    uint32_t hsh = uint32_t(p.mat) * 2654435761u;
    float r = 0.35f + 0.65f * ((hsh >> 8) & 255) / 255.0f, g = 0.35f + 0.65f * ((hsh >> 16) & 255) / 255.0f,
          b = 0.35f + 0.65f * ((hsh >> 24) & 255) / 255.0f;
    if (half && (p.mat == 64 || p.mat == 32)) r = 0.45f, g = 0.7f, b = 1.0f, lit = 1;
    float fog = std::min(1.0f, invz[i] * 60.0f + 0.25f);
    (*rgb)[i * 3 + 0] = uint8_t(std::min(255.0f, 255 * r * lit * fog));
    (*rgb)[i * 3 + 1] = uint8_t(std::min(255.0f, 255 * g * lit * fog));
    (*rgb)[i * 3 + 2] = uint8_t(std::min(255.0f, 255 * b * lit * fog));
  }
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: varn_scenegen OUTDIR | --report | --render PART TICK... PNG\n");
    return 2;
  }
  auto t0 = std::chrono::steady_clock::now();
  const Generated* g = nullptr;
  try {
    g = &Cache();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scene generation failed: %s\n", e.what());
    return 1;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::string a = argv[1];
  if (a == "--report") {
    std::printf("%sgenerated in %.1f s\n", g->report.c_str(), secs);
    return 0;
  }
  if (a == "--probe") {
    // Which polygon a pixel of a tick shows.
    int part = std::atoi(argv[2]), tick = std::atoi(argv[3]), x = std::atoi(argv[4]), y = std::atoi(argv[5]);
    const Scene& s = g->scene[part - 1];
    std::vector<int> ids;
    std::vector<float> invz;
    RenderIds(s, tick, part == 1, {}, &ids, &invz);
    int id = ids[y * 320 + x], o = 0, first = 0;
    if (id < 0) return std::printf("background\n"), 0;
    while (first + int(s.objects[o].polys.size()) <= id) first += int(s.objects[o].polys.size()), o++;
    const Poly& p = s.objects[o].polys[id - first];
    V3 v = s.objects[o].verts[p.c[0].vi];
    std::printf("polygon %d object %d (%s) material %d, z %.1f, first corner (%.1f %.1f %.1f)\n", id, o,
                s.objects[o].name.c_str(), p.mat, 1 / invz[y * 320 + x], v.x, v.y, v.z);
    return 0;
  }
  if (a == "--ids" && argc >= 8) {
    // The polygons of a window of a tick's pixels, one number per pixel.
    int part = std::atoi(argv[2]), tick = std::atoi(argv[3]);
    int x0 = std::atoi(argv[4]), y0 = std::atoi(argv[5]), w = std::atoi(argv[6]), h = std::atoi(argv[7]);
    std::vector<int> ids;
    std::vector<float> invz;
    RenderIds(g->scene[part - 1], tick, part == 1, {}, &ids, &invz);
    for (int y = std::max(0, y0); y < std::min(200, y0 + h); y++) {
      std::printf("%3d:", y);
      for (int x = std::max(0, x0); x < std::min(320, x0 + w); x++) std::printf(" %4d", ids[y * 320 + x]);
      std::printf("\n");
    }
    return 0;
  }
  if (a == "--poly") {
    // Where polygons lie: object, material, tag and the centre of each.
    const Scene& s = g->scene[std::atoi(argv[2]) - 1];
    for (int k = 3; k < argc; k++) {
      int id = std::atoi(argv[k]), o = 0, first = 0;
      while (first + int(s.objects[o].polys.size()) <= id) first += int(s.objects[o].polys.size()), o++;
      const Poly& p = s.objects[o].polys[id - first];
      V3 c{0, 0, 0};
      for (auto& cn : p.c) c = c + s.objects[o].verts[cn.vi] * (1.0f / p.c.size());
      std::printf("polygon %d object %d (%s) material %d tag %d corners %zu centre (%.1f %.1f %.1f) normal (%.2f %.2f %.2f)\n", id, o,
                  s.objects[o].name.c_str(), p.mat, p.tag, p.c.size(), c.x, c.y, c.z, p.normal.x, p.normal.y, p.normal.z);
    }
    return 0;
  }
  if (a == "--clearance") {
    // Frames at which part one's eye comes within DIST of a polygon.
    float lim = argc > 2 ? float(std::atof(argv[2])) : 4.0f;
    const Scene& s = g->scene[0];
    for (int f = 0; f < s.frames; f++) {
      const Key& cam = s.cam[f];
      const Key& ax = s.axes[f];
      V3 fwd{ax.m[2], ax.m[6], ax.m[10]};
      V3 eye = V3{cam.m[3], cam.m[7], cam.m[11]} - fwd * cam.m[0];
      float best = 1e9f;
      std::string what;
      for (auto& o : s.objects) {
        const Key& k = o.keys[f];
        for (auto& p : o.polys) {
          std::vector<V3> v;
          for (auto& c : p.c) v.push_back(Apply(k, o.verts[c.vi]));
          V3 n = Norm(Cross(v[1] - v[0], v[2] - v[0]));
          float d = Dot(eye - v[0], n);
          V3 q = eye - n * d;
          bool inside = true;
          float edge = 1e9f;
          for (size_t i = 0; i < v.size(); i++) {
            V3 a0 = v[i], a1 = v[(i + 1) % v.size()];
            if (Dot(Cross(a1 - a0, q - a0), n) < 0) inside = false;
            V3 e = a1 - a0;
            float t = std::max(0.0f, std::min(1.0f, Dot(eye - a0, e) / std::max(Dot(e, e), 1e-9f)));
            edge = std::min(edge, Len(eye - (a0 + e * t)));
          }
          float dist = inside ? std::fabs(d) : edge;
          if (dist < best) best = dist, what = o.name + " material " + std::to_string(p.mat);
        }
      }
      if (best < lim)
        std::printf("frame %d tick %d: %.1f from %s, eye (%.0f %.0f %.0f)\n", f, 2272 + 2 * f, best,
                    what.c_str(), eye.x, eye.y, eye.z);
    }
    return 0;
  }
  if (a == "--render") {
    // One contact sheet of the ticks, four across.
    if (argc < 5) return 2;
    int part = std::atoi(argv[2]);
    std::string path = argv[argc - 1];
    int n = argc - 4, cols = std::min(n, 4), rows = (n + 3) / 4;
    std::vector<uint8_t> sheet(size_t(cols) * 320 * rows * 200 * 3, 40);
    for (int i = 0; i < n; i++) {
      int tick = std::atoi(argv[3 + i]);
      std::vector<uint8_t> rgb;
      Shade(g->scene[part - 1], tick, part == 1, &rgb);
      int ox = (i % 4) * 320, oy = (i / 4) * 200;
      for (int y = 0; y < 200; y++)
        std::memcpy(&sheet[((size_t(oy + y) * cols * 320) + ox) * 3], &rgb[size_t(y) * 320 * 3], 320 * 3);
    }
    if (!WritePng(path, cols * 320, rows * 200, sheet)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    return 0;
  }
  for (auto name : SceneAssetNames()) {
    std::string path = a + "/" + std::string(name) + ".bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    auto it = g->blobs.find(name);
    if (!f || std::fwrite(it->second.data(), 1, it->second.size(), f) != it->second.size()) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      if (f) std::fclose(f);
      return 1;
    }
    std::fclose(f);
  }
  return 0;
}
