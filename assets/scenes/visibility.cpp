#include "visibility.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

#include "internal.h"

namespace scenes {

namespace {

constexpr float kNear = 0.1f;

struct PV {
  float x, y, z, sx, sy;
};

struct Camera {
  float m[9];  // view rotation, rows
  V3 eye;
  float projX, projY;
};

Camera TickCamera(const Scene& s, int tick, bool halfRate) {
  Key cam = TickKey(s.cam, tick, halfRate);
  Key ax = TickKey(s.axes, tick, halfRate);
  float dist = cam.m[0], fov = cam.m[1];
  V3 target{cam.m[3], cam.m[7], cam.m[11]};
  V3 fwd{ax.m[2], ax.m[6], ax.m[10]};
  Camera c;
  c.eye = {target.x - fwd.x * dist, target.y - fwd.y * dist, target.z - fwd.z * dist};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) c.m[i * 3 + j] = ax.m[j * 4 + i];
  c.projX = 1.0f / std::tan(fov * 0.5f);
  c.projY = 1.0f / std::tan(fov * 0.3125f);
  return c;
}

bool Skipped(const std::vector<SkipRange>& skips, int poly, int frame) {
  for (auto& s : skips)
    if (s.poly == poly && frame >= s.first && frame <= s.last) return true;
  return false;
}

}  // namespace

Key TickKey(const std::vector<Key>& keys, int tick, bool halfRate) {
  if (!halfRate) return keys[std::min<size_t>(tick, keys.size() - 1)];
  size_t f = size_t(tick / 2);
  if (tick % 2 == 0 || f + 1 >= keys.size()) return keys[std::min(f, keys.size() - 1)];
  Key k;
  for (int i = 0; i < 12; i++) k.m[i] = (keys[f + 1].m[i] + keys[f].m[i]) * 0.5f;
  return k;
}

void RenderIds(const Scene& s, int tick, bool halfRate, const std::vector<SkipRange>& skips,
               std::vector<int>* ids, std::vector<float>* invz,
               std::vector<std::pair<int, int>>* seen, int scale, int margin) {
  // Pixel (x, y) of the screen, x and y from -margin on, is entry
  // (y + margin) * kW + x + margin of the buffers; the projection is the
  // screen's own, so the screen's pixels come out as they do without one.
  const int kW0 = 320 * scale, kH0 = 200 * scale, mg = margin;
  const int kW = kW0 + 2 * mg, kH = kH0 + 2 * mg;
  const float kCentreX = 160.0f * scale, kCentreY = 82.0f * scale;
  ids->assign(kW * kH, -1);
  invz->assign(kW * kH, 0.0f);
  const int frame = halfRate ? tick / 2 : tick;
  Camera cam = TickCamera(s, tick, halfRate);
  // Project every vertex.
  std::vector<PV> pv;
  for (auto& ob : s.objects) {
    Key k = TickKey(ob.keys, tick, halfRate);
    float t[3] = {k.m[3] - cam.eye.x, k.m[7] - cam.eye.y, k.m[11] - cam.eye.z};
    float m[12];
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 3; j++)
        m[i * 4 + j] = cam.m[i * 3 + 0] * k.m[0 * 4 + j] + cam.m[i * 3 + 1] * k.m[1 * 4 + j] +
                       cam.m[i * 3 + 2] * k.m[2 * 4 + j];
      m[i * 4 + 3] = cam.m[i * 3 + 0] * t[0] + cam.m[i * 3 + 1] * t[1] + cam.m[i * 3 + 2] * t[2];
    }
    for (auto& v : ob.verts) {
      PV p;
      p.z = m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11];
      p.x = m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3];
      p.y = m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7];
      p.sx = (p.x * (cam.projX / p.z) + 1.0f) * kCentreX;
      p.sy = (p.y * (cam.projY / p.z) + 1.0f) * kCentreY;
      pv.push_back(p);
    }
  }
  std::vector<int> left(kH), right(kH);
  std::vector<PV> poly, clipped;
  int seeCount = 0;
  // `slack` below 1 lets a see-through face count pixels where it ties with
  // what was drawn there (a face in the same plane).
  auto draw = [&](int id, bool write, float slack = 1.0f) {
    // Near-plane clip as the engine does it.
    clipped.clear();
    size_t n = poly.size();
    for (size_t k = 0; k < n; k++) {
      const PV& a = poly[k];
      const PV& b = poly[(k + 1) % n];
      bool ain = !(a.z < kNear), bin = !(b.z < kNear);
      // Measured from the edge's inside end, so that the neighbour walking
      // the shared edge the other way gets the same point.
      auto cut = [&]() {
        const PV& in = ain ? a : b;
        const PV& out = ain ? b : a;
        float t = (kNear - in.z) / (out.z - in.z);
        PV c;
        c.x = in.x + (out.x - in.x) * t;
        c.y = in.y + (out.y - in.y) * t;
        c.z = kNear;
        c.sx = (c.x * (cam.projX / kNear) + 1.0f) * kCentreX;
        c.sy = (c.y * (cam.projY / kNear) + 1.0f) * kCentreY;
        clipped.push_back(c);
      };
      if (ain && bin) clipped.push_back(b);
      else if (!ain && bin) cut(), clipped.push_back(b);
      else if (ain && !bin) cut();
    }
    if (clipped.size() < 3) return;
    bool allL = true, allR = true, allT = true, allB = true;
    for (auto& c : clipped) {
      allL &= c.sx < -mg;
      allR &= c.sx > kW0 - 1 + mg;
      allT &= c.sy < -mg;
      allB &= c.sy > kH0 - 1 + mg;
    }
    if (allL || allR || allT || allB) return;
    // Plane of the polygon in camera space for 1/z.
    V3 nrm{};
    for (size_t i = 0; i < clipped.size(); i++) {
      const PV& a = clipped[i];
      const PV& b = clipped[(i + 1) % clipped.size()];
      nrm.x += (a.y - b.y) * (a.z + b.z);
      nrm.y += (a.z - b.z) * (a.x + b.x);
      nrm.z += (a.x - b.x) * (a.y + b.y);
    }
    double d = double(nrm.x) * clipped[0].x + double(nrm.y) * clipped[0].y + double(nrm.z) * clipped[0].z;
    if (std::fabs(d) < 1e-12) return;
    double ax = nrm.x / d / cam.projX / kCentreX, by = nrm.y / d / cam.projY / kCentreY;
    double c0 = (nrm.z - nrm.x / cam.projX - nrm.y / cam.projY) / d;
    // Edge tables.
    int top = 100000, bottom = -100000;
    size_t m = clipped.size();
    for (size_t k = 0; k < m; k++) {
      const PV& p1 = clipped[k];
      const PV& p2 = clipped[(k + 1) % m];
      double fy1 = std::nearbyint(double(p1.sy)), fy2 = std::nearbyint(double(p2.sy));
      if (fy1 == fy2) continue;
      bool down = fy1 < fy2;
      const PV& T = down ? p1 : p2;
      const PV& E = down ? p2 : p1;
      double yT = down ? fy1 : fy2, yE = down ? fy2 : fy1;
      top = std::min(top, int(std::max(yT, -1e6)));
      bottom = std::max(bottom, int(std::min(yE, 1e6)));
      if (yE <= -mg || yT >= kH0 + mg) continue;
      double dy = double(E.sy) - double(T.sy);
      double inv = dy >= 1.0 ? 1.0 / dy : 0.0;
      double slope = (double(E.sx) - double(T.sx)) * inv;
      double x = double(T.sx) + (yT - double(T.sy)) * slope;
      int y0 = int(yT), y1 = int(yE);
      if (y0 < -mg) {
        x += slope * double(-mg - y0);
        y0 = -mg;
      }
      auto& table = down ? left : right;
      for (int y = y0; y < y1 && y < kH0 + mg; y++) {
        double r = std::nearbyint(x);
        table[y + mg] = int(std::clamp(r, -1e9, 1e9));
        x += slope;
      }
    }
    int ya = std::max(top, -mg), yb = std::min(bottom, kH0 - 1 + mg);
    for (int y = ya; y < yb; y++) {
      int l = std::max(left[y + mg], -mg), r = std::min(right[y + mg], kW0 - 1 + mg);
      if (r - l <= 0) continue;
      double rowz = by * y + c0;
      int* idrow = ids->data() + (y + mg) * kW + mg;
      float* zrow = invz->data() + (y + mg) * kW + mg;
      for (int x = l; x < r; x++) {
        float iz = float(ax * x + rowz);
        if (write ? iz > zrow[x] : iz > zrow[x] * slack) {
          if (write) {
            zrow[x] = iz;
            idrow[x] = id;
          } else {
            seeCount++;  // see-through: counted without hiding what is behind
          }
        }
      }
    }
    // Reset the table rows touched, so a degenerate outline cannot reuse them.
    for (int y = ya; y < yb; y++) left[y + mg] = INT_MAX / 2, right[y + mg] = INT_MIN / 2;
  };
  std::fill(left.begin(), left.end(), INT_MAX / 2);
  std::fill(right.begin(), right.end(), INT_MIN / 2);
  const int masked = halfRate ? 3 : -1;
  // Window panes reach under the pillars beside them, in their plane, and
  // the engine draws the farther of the two first: where they overlap the
  // depth test here picks either, tick by tick, so the faces in a pane's
  // plane are also counted where they tie (else one with only that strip on
  // the screen dropped out of the set for a tick: the sky popped off a
  // pillar's edge, or a pillar's edge off the sky).
  const float kTie = 1.0f - 1e-4f;
  std::vector<bool> inPanePlane;
  for (auto& ob : s.objects) {
    std::vector<const Poly*> panes;
    for (auto& q : ob.polys)
      if (q.tag == kTagWindowA) panes.push_back(&q);
    for (auto& p : ob.polys) {
      bool in = false;
      for (const Poly* q : panes) {
        if (Dot(q->normal, p.normal) < 0.999f) continue;
        V3 a = ob.verts[q->c[0].vi];
        bool all = true;
        for (auto& c : p.c) all = all && std::fabs(Dot(ob.verts[c.vi] - a, q->normal)) < 0.01f;
        in = in || all;
      }
      inPanePlane.push_back(in);
    }
  }
  for (int pass = 0; pass < 2; pass++) {
    int id = 0, vbase = 0;
    for (auto& ob : s.objects) {
      for (auto& p : ob.polys) {
        bool see = p.mat == masked;
        bool tie = pass == 1 && !see && inPanePlane[size_t(id)];
        if ((see == (pass == 1) || tie) && !Skipped(skips, id, frame)) {
          poly.clear();
          for (auto& c : p.c) poly.push_back(pv[vbase + c.vi]);
          seeCount = 0;
          draw(id, !see && !tie, tie ? kTie : 1.0f);
          if ((see || tie) && seeCount > 0 && seen) seen->push_back({id, seeCount});
        }
        id++;
      }
      vbase += int(ob.verts.size());
    }
  }
}

std::vector<TickVisible> RenderTicks(const Scene& s, int first, int last, bool halfRate,
                                     const std::vector<SkipRange>& skips, bool fine) {
  int total = 0;
  for (auto& ob : s.objects) total += int(ob.polys.size());
  std::vector<TickVisible> out(size_t(std::max(last - first + 1, 0)));
  // Ticks are independent: interleaved over a few threads, each tick's
  // result in its own slot, so the output does not depend on the threads.
  // The caller's thread tells how far they are.
  std::atomic<int> done{0};
  auto work = [&](int from, int step) {
    std::vector<int> count(total, 0);
    std::vector<int> ids;
    std::vector<float> invz;
    std::vector<std::pair<int, int>> seen;
    for (int t = first + from; t <= last; t += step) {
      seen.clear();
      RenderIds(s, t, halfRate, skips, &ids, &invz, &seen);
      TickVisible tv;
      for (int id : ids)
        if (id >= 0 && count[id]++ == 0) tv.polys.push_back(id);
      for (auto [id, n] : seen) {
        if (count[id] == 0) tv.polys.push_back(id);
        count[id] += n;
      }
      if (fine) {
        // Faces too thin to cover a pixel centre here can still cover some
        // at 640x400, where a face missing from the set leaves a hole: they
        // are listed too, with no pixels of their own. So are faces just
        // past the screen's edges: the engine's rounding differs from this
        // one's, and a face that here starts a column beyond the last drawn
        // one can own that column there (a pixel of the void at the edge).
        constexpr int kMargin = 2, kW = 640 + 2 * kMargin, kH = 400 + 2 * kMargin;
        seen.clear();
        RenderIds(s, t, halfRate, skips, &ids, &invz, &seen, 2, kMargin);
        for (auto [id, n] : seen)
          if (count[id] == 0) tv.polys.push_back(id), count[id] = -1;
        // The drawn screen is [x0, x1) x [y0, y1) of the buffer (its last
        // column and row are never drawn); the rest is the margin.
        constexpr int x0 = kMargin, x1 = kW - kMargin - 1, y0 = kMargin, y1 = kH - kMargin - 1;
        for (int y = y0; y < y1; y++) {
          const int* row = ids.data() + size_t(y) * kW;
          for (int x = x0; x < x1; x++)
            if (row[x] >= 0 && count[row[x]] == 0) tv.polys.push_back(row[x]), count[row[x]] = -1;
        }
        auto margin = [&](int x, int y) {
          const int id = ids[size_t(y) * kW + size_t(x)];
          if (id >= 0 && count[id] == 0) tv.edge.push_back(id), count[id] = -2;
        };
        for (int y = 0; y < kH; y++) {
          const bool side = y >= y0 && y < y1;
          for (int x = 0; x < kW; x = side && x == x0 - 1 ? x1 : x + 1) margin(x, y);
        }
        std::sort(tv.edge.begin(), tv.edge.end());
        for (int id : tv.edge) count[id] = 0;
      }
      std::sort(tv.polys.begin(), tv.polys.end());
      for (int id : tv.polys) tv.pixels.push_back(std::max(count[id], 0)), count[id] = 0;
      out[size_t(t - first)] = std::move(tv);
      const int d = done.fetch_add(1) + 1;
      if (from == 0) ProgressCount(d, int(out.size()));
    }
  };
  const int n = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
  std::vector<std::thread> threads;
  for (int k = 1; k < n; k++) threads.emplace_back(work, k, n);
  work(0, n);
  for (auto& th : threads) th.join();
  return out;
}

}  // namespace scenes
