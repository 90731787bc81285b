// Generation of both scenes: content, exact counts, numbering of the
// polygons that the engine names, visibility streams, and the files.
#include "scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

#include "kit.h"
#include "parts.h"
#include "visibility.h"
#include "writer.h"
#include "internal.h"

namespace scenes {

namespace {

// ---- Numbers the engine holds for scene one ----

struct EventRecord {
  int type, first, last;
  std::vector<int> polys;
};

const std::vector<EventRecord>& Events() {
  static const std::vector<EventRecord> ev = {
      {0, 2126, 2195, {2558, 2578}},
      {0, 9610, 10000, {2148}},
      {0, 8960, 9021, {2045}},
      {0, 0, 10000, {2528}},
      {2, 1111, 1133, {5231}},
      {1, 6525, 6560, {2254, 2264}},
      {1, 7146, 7190, {2254, 2264, 2253, 2258, 2251, 2259, 2250}},
      {1, 5761, 5768, {1711, 1667, 1663, 1669}},
      {1, 3332, 3466, {4213, 5245, 5243, 5239, 5237, 3282, 3336, 3283, 3329, 3281, 3326, 3333, 5242, 3339, 5236, 5234, 4213, 3340}},
      {1, 3375, 3384, {5235, 4213}},
      {1, 1289, 1302, {2465, 2496, 2495}},
      {1, 2855, 2932, {1225, 1255, 1251, 1254, 1226}},
      {1, 2870, 2932, {1109, 1404, 1112, 1107, 1402}},
      {1, 1570, 1580, {2424, 2660, 2663}},
      {1, 1588, 1630, {2424, 2663, 2659, 2660}},
      {1, 1727, 1752, {2463, 2468, 2451, 2469}},
      {1, 1755, 1766, {2462, 2421}},
      {1, 4065, 4122, {4181, 3620, 3618, 3621, 4182, 3826, 4202}},
      {1, 4074, 4127, {3825, 4201, 4198, 3820, 4199, 3827, 4202, 3828}},
      {1, 4173, 4329, {4115, 4096, 4130, 4116, 4095, 4043}},
      {1, 4250, 4337, {4199, 4007, 4016, 4200, 4198, 4018, 4204, 4005, 4006}},
      {1, 4373, 4432, {4180, 4034, 4179, 4045, 4043, 4031, 4184, 4032, 4078}},
      {1, 4424, 4488, {3623, 4043, 4045, 3625, 3622, 3620, 3624, 4044}},
      {1, 4373, 4422, {4150, 4093, 4144, 4094, 4170}},
      {1, 4488, 4600, {4200, 3821, 4202, 4201, 3820, 4197, 3827, 3828}},
      {1, 4488, 4604, {4045, 4178, 4179, 4086, 3621, 4174, 4177, 4181, 3613, 3620, 4196, 3827, 4194, 4173, 3614, 4176}},
      {1, 278, 341, {966, 1002}},
      {1, 1355, 1372, {2424, 2663, 2659, 2660}},
      {1, 4438, 4493, {4184, 4049, 3622, 4183, 4047, 4045, 3621, 4185, 4178, 3620}},
      {0, 804, 804, {720}},
      {0, 822, 822, {720}},
      {0, 824, 824, {720}},
      {1, 827, 845, {720, 699, 704}},
      {1, 890, 943, {679, 699, 708, 680, 714}},
      {1, 996, 1052, {714, 704, 688, 687, 682, 713}},
      {1, 1050, 1070, {159, 87, 88, 160, 86, 162}},
      {1, 516, 615, {167, 77, 61, 133, 75, 81, 57, 80, 132, 97, 73, 112, 136, 59, 50}},
      {1, 615, 699, {167, 61, 57, 112, 133, 60, 77, 136, 59, 108, 51, 75, 50, 52, 67, 73}},
      {1, 699, 769, {52, 67, 51, 59, 141, 46, 0, 157, 12, 118, 22, 56, 10, 92, 134, 5, 117, 94, 58, 96, 159, 162, 86, 66, 68, 45, 2, 111, 4, 34, 33, 158, 60}},
      {1, 769, 882, {158, 66, 76, 86, 137, 138, 70, 706, 712, 43, 84, 109, 117, 85, 165, 26, 128, 45, 2, 111, 4, 34, 33, 158, 68, 11, 94, 90, 131, 720, 721, 87, 84, 164, 93}},
      {1, 8100, 8170, {4328, 2104, 4329}},
      {1, 7890, 7936, {4400, 2104}},
  };
  return ev;
}

const std::vector<int> kMaterialFaces10 = {2441, 2437, 2435, 2436, 2432, 2431, 2433, 2434, 2440, 2439, 2442};
const std::vector<int> kScrollFaces = {4516, 4474, 4480, 4438, 4408, 4414, 4396, 4360, 4354, 4300, 4306};
const std::vector<int> kFineFaces = {1265, 1253, 1262, 1261, 1255, 1219, 2377, 2378, 2372, 2371,
                                     2375, 2376, 2374, 2373, 2246, 2247, 2254, 2255, 2244, 2245,
                                     2256, 2257, 2119, 2118, 2124, 2123, 3342, 1615, 3604};
const std::vector<int> kSolidFaces = {2528, 2157, 2162, 2163, 2153, 2158, 2149, 2154,
                                      2159, 2155, 2161, 2160, 2150, 2152, 2151, 2156};
const std::vector<int> kFirstTick = {758, 759, 760, 761, 764, 765, 774, 775, 776, 777,
                                     790, 791, 792, 793, 806, 807, 808, 809, 812, 813};

constexpr int kTicks1 = 19300, kTicks2 = 3000;
constexpr size_t kVisBytes1 = 461836, kVisBytes2 = 60010;
constexpr size_t kSceneBytes1 = 3020314, kSceneBytes2 = 526330;
constexpr int kCap1 = 425, kCap2 = 93;

void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* fmt, ...) {
  if (!std::getenv("VARN_SCENES_VERBOSE")) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
}

int PolyCount(const Scene& s) {
  int n = 0;
  for (auto& o : s.objects) n += int(o.polys.size());
  return n;
}

std::vector<int> FirstPolys(const Scene& s) {
  std::vector<int> f;
  int n = 0;
  for (auto& o : s.objects) f.push_back(n), n += int(o.polys.size());
  return f;
}

// An object whose every key leaves it where it was built.
bool Still(const Object& o) {
  const Key rest = IdentityKey();
  return !o.keys.empty() && std::all_of(o.keys.begin(), o.keys.end(), [&](const Key& k) { return k == rest; });
}

// Fits every object to its counts: fixed where the engine fixes them, the
// remaining vertices and corners of the scene shared out by polygon count.
void FitScene(Scene& s, const std::vector<ObjectPlan>& plan, int totalV, int totalC) {
  int n = int(s.objects.size());
  std::vector<int> tv(n), tc(n);
  int freeV = totalV, freeC = totalC, freeP = 0;
  std::vector<int> minV(n), minC(n), maxC(n);
  for (int i = 0; i < n; i++)
    Log("object %d %s: %zu v %zu p %d c, plan %d p\n", i, s.objects[i].name.c_str(), s.objects[i].verts.size(),
        s.objects[i].polys.size(), s.objects[i].Corners(), plan[i].polys);
  for (int i = 0; i < n; i++) {
    Object& o = s.objects[i];
    int dP = plan[i].polys - int(o.polys.size());
    if (dP < 0) throw std::runtime_error(o.name + ": too many polygons " + std::to_string(o.polys.size()));
    minV[i] = int(o.verts.size());
    minC[i] = o.Corners() + 2 * dP;
    if (plan[i].verts >= 0) tv[i] = plan[i].verts, freeV -= tv[i];
    if (plan[i].corners >= 0) tc[i] = plan[i].corners, freeC -= tc[i];
    if (plan[i].verts < 0) freeP += plan[i].polys;
  }
  // Vertices: minimum plus a share.
  {
    int need = 0;
    for (int i = 0; i < n; i++)
      if (plan[i].verts < 0) need += minV[i];
    int slack = freeV - need;
    if (slack < 0) throw std::runtime_error("scene has too many vertices by " + std::to_string(-slack));
    int given = 0, last = -1;
    for (int i = 0; i < n; i++)
      if (plan[i].verts < 0) {
        int share = int(int64_t(slack) * plan[i].polys / freeP);
        tv[i] = minV[i] + share;
        given += share;
        last = i;
      }
    tv[last] += slack - given;
  }
  // Corners: at least two per added polygon; at most what copies and edge
  // points can make.
  {
    int need = 0, room = 0;
    for (int i = 0; i < n; i++)
      if (plan[i].corners < 0) {
        int dP = plan[i].polys - int(s.objects[i].polys.size());
        int dV = tv[i] - int(s.objects[i].verts.size());
        maxC[i] = s.objects[i].Corners() + 4 * dP + 2 * dV;
        need += minC[i];
        room += maxC[i] - minC[i];
      }
    int slack = freeC - need;
    if (slack < 0 || slack > room)
      throw std::runtime_error("corners out of reach: slack " + std::to_string(slack) + " room " + std::to_string(room));
    for (int i = 0; i < n; i++)
      if (plan[i].corners < 0) {
        int give = int(int64_t(slack) * (maxC[i] - minC[i]) / std::max(room, 1));
        tc[i] = minC[i] + give;
      }
    int given = 0;
    for (int i = 0; i < n; i++)
      if (plan[i].corners < 0) given += tc[i];
    int rest = freeC - given;
    for (int i = 0; i < n && rest > 0; i++)
      if (plan[i].corners < 0) {
        int add = std::min(rest, maxC[i] - tc[i]);
        tc[i] += add;
        rest -= add;
      }
  }
  // An odd corner surplus needs a vertex to take it.
  {
    int carry = 0;
    for (int i = 0; i < n; i++)
      if (plan[i].corners < 0 && plan[i].verts < 0 && tv[i] == int(s.objects[i].verts.size()) &&
          (tc[i] - s.objects[i].Corners()) % 2 != 0)
        tc[i]--, carry++;
    for (int i = 0; i < n && carry % 2; i++)
      if (plan[i].corners < 0 && tv[i] > int(s.objects[i].verts.size()) && tc[i] < maxC[i]) tc[i]++, carry--;
    for (int i = 0; i < n && carry > 0; i++)
      while (plan[i].corners < 0 && carry >= 2 && tc[i] + 2 <= maxC[i]) tc[i] += 2, carry -= 2;
  }
  int sv = 0, sc = 0;
  for (int i = 0; i < n; i++) {
    std::string why;
    // The edges of the other objects that stand still where they were built.
    std::vector<std::array<V3, 2>> meets;
    for (int j = 0; j < n; j++) {
      if (j == i || !Still(s.objects[j])) continue;
      const Object& o = s.objects[j];
      for (auto& p : o.polys)
        for (size_t k = 0; k < p.c.size(); k++) meets.push_back({o.verts[p.c[k].vi], o.verts[p.c[(k + 1) % p.c.size()].vi]});
    }
    if (!FitCounts(s.objects[i], tv[i], plan[i].polys, tc[i], &why, meets)) throw std::runtime_error(why);
    sv += tv[i], sc += tc[i];
  }
  if (sv != totalV || sc != totalC)
    throw std::runtime_error("fitting totals " + std::to_string(sv) + " vertices, " + std::to_string(sc) + " corners");
}

// Per polygon, the ticks at which it is seen and its pixel counts.
struct Seen {
  std::vector<std::vector<std::pair<int, int>>> byPoly;
  explicit Seen(const std::vector<TickVisible>& raw, int polys) : byPoly(polys) {
    for (int t = 0; t < int(raw.size()); t++)
      for (size_t k = 0; k < raw[t].polys.size(); k++) byPoly[raw[t].polys[k]].push_back({t, raw[t].pixels[k]});
  }
  // Pixels seen during ticks [a, b]; -1 when not seen.
  long In(int poly, int a, int b) const {
    long sum = -1;
    for (auto& [t, px] : byPoly[poly])
      if (t >= a && t <= b) sum = std::max(sum, 0L) + px;
    return sum;
  }
};

struct Requirement {
  std::vector<std::pair<int, int>> ticks;  // each range needs a visible tick
  bool big = false;                        // a fine face: large on screen
};

// Numbers the polygons of each object so that every number the engine holds
// lands on a polygon of the right role. Returns the new order of each object.
std::vector<std::vector<int>> Numbering(const Scene& s, const Seen& seen, std::string* report) {
  auto first = FirstPolys(s);
  int nobj = int(s.objects.size());
  auto objectOf = [&](int g) {
    int o = nobj - 1;
    while (first[o] > g) o--;
    return o;
  };
  std::vector<std::vector<int>> order(nobj);
  for (int o = 0; o < nobj; o++) order[o].assign(s.objects[o].polys.size(), -1);
  std::vector<std::vector<bool>> used(nobj);
  for (int o = 0; o < nobj; o++) used[o].assign(s.objects[o].polys.size(), false);
  auto place = [&](int g, int local) {
    int o = objectOf(g);
    int slot = g - first[o];
    if (order[o][slot] >= 0) return;  // already placed (a number named twice)
    order[o][slot] = local;
    used[o][local] = true;
  };
  // Tagged roles.
  auto tagged = [&](int o, int tag) {
    std::vector<int> v;
    for (int i = 0; i < int(s.objects[o].polys.size()); i++)
      if (s.objects[o].polys[i].tag == tag) v.push_back(i);
    return v;
  };
  auto byTag = [&](int o, int tag, const std::vector<int>& numbers) {
    auto v = tagged(o, tag);
    if (v.size() != numbers.size())
      throw std::runtime_error(s.objects[o].name + ": tag " + std::to_string(tag) + " has " +
                               std::to_string(v.size()) + " polygons, want " + std::to_string(numbers.size()));
    for (size_t k = 0; k < v.size(); k++) place(numbers[k], v[k]);
  };
  std::vector<int> windowsA, panes;
  for (int g = 2379; g <= 2393; g++) windowsA.push_back(g);
  for (int g = 5248; g <= 5292; g++) panes.push_back(g);
  byTag(0, kTagEmblem, kFirstTick);
  byTag(0, kTagBlink, {720});
  byTag(1, kTagWindowA, windowsA);
  byTag(1, kTagSolid, std::vector<int>(kSolidFaces.begin() + 1, kSolidFaces.end()));
  byTag(1, kTagShutter, {2148});
  byTag(1, kTagHallDoor, {2045});
  byTag(2, kTagBanner, kMaterialFaces10);
  byTag(2, kTagHiddenPanel, {2528});
  byTag(2, kTagGalleryDoor, {2558, 2578});
  byTag(7, kTagScroll, kScrollFaces);
  byTag(39, kTagHeadlight, {5231});
  byTag(39, kTagWindowTram, {5247});
  byTag(40, kTagRingPane, panes);
  // Requirements from the event script and the fine faces.
  std::map<int, Requirement> req;
  for (auto& e : Events()) {
    if (e.type != 1 && !(e.type == 0 && e.polys[0] == 720)) continue;
    for (int g : e.polys) req[g].ticks.push_back({2 * e.first, 2 * std::min(e.last, 9650) + 1});
  }
  for (int g : kFineFaces) req[g].big = true;
  // Candidates of each number: the untagged polygons of its object seen in
  // every range it names, with their pixel counts.
  std::map<int, std::vector<std::pair<long, int>>> cand;
  std::vector<int> nums;
  for (auto& [g, r] : req) {
    int o = objectOf(g);
    if (order[o][g - first[o]] >= 0) continue;  // a tagged role already
    nums.push_back(g);
    auto& c = cand[g];
    for (int i = 0; i < int(s.objects[o].polys.size()); i++) {
      if (s.objects[o].polys[i].tag != kTagNone) continue;
      int gi = first[o] + i;
      long score = 0;
      bool ok = true;
      for (auto [a, b] : r.ticks) {
        long px = seen.In(gi, a, b);
        if (px < 0) ok = false;
        score += std::max(px, 0L);
      }
      if (r.ticks.empty()) score = seen.In(gi, 0, 1 << 30), ok = score >= 0;
      if (ok) c.push_back({score, i});
    }
    std::sort(c.rbegin(), c.rend());
  }
  // The number with the fewest free candidates first; its largest candidate;
  // when none is free, an augmenting path moves earlier numbers aside.
  int failures = 0;
  std::map<std::pair<int, int>, int> owner;  // (object, polygon) -> number
  auto augment = [&](auto& self, int g, std::set<std::pair<int, int>>& seenPolys) -> bool {
    int o = objectOf(g);
    for (auto& [sc, i] : cand[g]) {
      if (!seenPolys.insert({o, i}).second) continue;
      auto it = owner.find({o, i});
      if (used[o][i] && it == owner.end()) continue;  // a tagged role
      if (!used[o][i] || self(self, it->second, seenPolys)) {
        order[o][g - first[o]] = i;
        used[o][i] = true;
        owner[{o, i}] = g;
        return true;
      }
    }
    return false;
  };
  while (!nums.empty()) {
    size_t bestk = 0;
    long fewest = 1L << 40;
    for (size_t k = 0; k < nums.size(); k++) {
      int o = objectOf(nums[k]);
      long n = 0;
      for (auto& [sc, i] : cand[nums[k]]) n += used[o][i] ? 0 : 1;
      if (n < fewest) fewest = n, bestk = k;
    }
    int g = nums[bestk];
    nums.erase(nums.begin() + long(bestk));
    int o = objectOf(g);
    int pick = -1;
    for (auto& [sc, i] : cand[g])
      if (!used[o][i]) {
        pick = i;
        break;
      }
    if (pick >= 0) {
      place(g, pick);
      owner[{o, pick}] = g;
      continue;
    }
    std::set<std::pair<int, int>> seenPolys;
    if (augment(augment, g, seenPolys)) continue;
    failures++;
    Log("number %d (object %d) has no polygon seen when needed\n", g, o);
    for (int i = 0; i < int(s.objects[o].polys.size()) && pick < 0; i++)
      if (!used[o][i] && s.objects[o].polys[i].tag == kTagNone) pick = i;
    place(g, pick);
  }
  // Everything else in build order.
  for (int o = 0; o < nobj; o++) {
    int next = 0;
    for (auto& slot : order[o]) {
      if (slot >= 0) continue;
      while (used[o][next]) next++;
      slot = next;
      used[o][next] = true;
    }
  }
  *report += "numbering: " + std::to_string(failures) + " event/fine numbers without a visible polygon\n";
  return order;
}

void Reorder(Scene& s, const std::vector<std::vector<int>>& order) {
  for (size_t o = 0; o < s.objects.size(); o++) {
    std::vector<Poly> np;
    for (int i : order[o]) np.push_back(s.objects[o].polys[i]);
    s.objects[o].polys = np;
  }
}

// Visible sets: each tick's polygons (those just past the screen's edges
// too) plus those of the ticks before and after.
std::vector<std::vector<int>> Dilate(const std::vector<TickVisible>& raw) {
  std::vector<std::vector<int>> out(raw.size());
  for (int t = 0; t < int(raw.size()); t++) {
    std::vector<int> u;
    for (int k = std::max(t - 1, 0); k <= std::min(t + 1, int(raw.size()) - 1); k++) {
      u.insert(u.end(), raw[k].polys.begin(), raw[k].polys.end());
      u.insert(u.end(), raw[k].edge.begin(), raw[k].edge.end());
    }
    std::sort(u.begin(), u.end());
    u.erase(std::unique(u.begin(), u.end()), u.end());
    out[t] = u;
  }
  return out;
}

// Adds to a tick's polygons those of another rendering of the same tick,
// each with the larger of its two pixel counts.
void Merge(TickVisible& into, const TickVisible& more) {
  std::map<int, int> px;
  for (size_t k = 0; k < into.polys.size(); k++) px[into.polys[k]] = into.pixels[k];
  for (size_t k = 0; k < more.polys.size(); k++) px[more.polys[k]] = std::max(px[more.polys[k]], more.pixels[k]);
  std::vector<int> edge;
  std::set_union(into.edge.begin(), into.edge.end(), more.edge.begin(), more.edge.end(), std::back_inserter(edge));
  into.polys.clear(), into.pixels.clear(), into.edge.clear();
  for (auto [p, n] : px) into.polys.push_back(p), into.pixels.push_back(n);
  for (int p : edge)
    if (!px.count(p)) into.edge.push_back(p);
}

size_t Entries(const std::vector<std::vector<int>>& sets) {
  size_t n = 0;
  std::vector<int> prev, d;
  for (auto& cur : sets) {
    d.clear();
    std::set_symmetric_difference(prev.begin(), prev.end(), cur.begin(), cur.end(), std::back_inserter(d));
    n += d.size();
    prev = cur;
  }
  return n;
}

// Keeps each set within the cap: drops the polygons with the fewest pixels
// (those only just past the screen's edges first, then those only there for
// the neighbouring ticks).
int Cap(std::vector<std::vector<int>>& sets, const std::vector<TickVisible>& raw, size_t cap) {
  int trimmed = 0;
  for (size_t t = 0; t < sets.size(); t++) {
    if (sets[t].size() <= cap) continue;
    std::map<int, int> px;
    for (size_t k = std::max<size_t>(t, 1) - 1; k <= std::min(t + 1, raw.size() - 1); k++)
      for (int p : raw[k].edge) px[p] = -1;
    for (size_t k = 0; k < raw[t].polys.size(); k++) px[raw[t].polys[k]] = raw[t].pixels[k] + 1000000;
    std::vector<int> v = sets[t];
    std::stable_sort(v.begin(), v.end(), [&](int a, int b) { return px[a] > px[b]; });
    trimmed += int(v.size() - cap);
    for (size_t k = cap; k < v.size(); k++) Log("cap: tick %zu drops %d (%d)\n", t, v[k], px[v[k]]);
    v.resize(cap);
    std::sort(v.begin(), v.end());
    sets[t] = v;
  }
  return trimmed;
}

bool BehindCamera(const Scene& s, int tick, bool halfRate, int g) {
  Key cam = TickKey(s.cam, tick, halfRate), ax = TickKey(s.axes, tick, halfRate);
  V3 target{cam.m[3], cam.m[7], cam.m[11]}, fwd{ax.m[2], ax.m[6], ax.m[10]};
  V3 eye = target - fwd * cam.m[0];
  int o = 0, first = 0;
  while (first + int(s.objects[o].polys.size()) <= g) first += int(s.objects[o].polys.size()), o++;
  const Object& ob = s.objects[o];
  Key k = TickKey(ob.keys, tick, halfRate);
  for (auto& c : ob.polys[g - first].c) {
    V3 p = Apply(k, ob.verts[c.vi]);
    if (Dot(p - eye, fwd) > -1.0f) return false;
  }
  return true;
}

// A polygon wholly in front of the camera but off one side of the view
// (with a wide margin): drawn, it costs a transform and puts no pixel down.
bool OffView(const Scene& s, int tick, bool halfRate, int g) {
  Key cam = TickKey(s.cam, tick, halfRate), ax = TickKey(s.axes, tick, halfRate);
  V3 target{cam.m[3], cam.m[7], cam.m[11]}, fwd{ax.m[2], ax.m[6], ax.m[10]};
  V3 right{ax.m[0], ax.m[4], ax.m[8]}, down{ax.m[1], ax.m[5], ax.m[9]};
  V3 eye = target - fwd * cam.m[0];
  float t = std::tan(cam.m[1] / 2) * 1.5f;
  int o = 0, first = 0;
  while (first + int(s.objects[o].polys.size()) <= g) first += int(s.objects[o].polys.size()), o++;
  const Object& ob = s.objects[o];
  Key k = TickKey(ob.keys, tick, halfRate);
  int side[4] = {0, 0, 0, 0}, n = 0;
  for (auto& c : ob.polys[g - first].c) {
    V3 p = Apply(k, ob.verts[c.vi]) - eye;
    float z = Dot(p, fwd), x = Dot(p, right), y = Dot(p, down);
    if (z < 1.0f) return false;
    side[0] += x < -t * z, side[1] += x > t * z, side[2] += y < -t * z, side[3] += y > t * z;
    n++;
  }
  return side[0] == n || side[1] == n || side[2] == n || side[3] == n;
}

// Brings the stream to exactly `entries` entries: shorter gaps are bridged
// (a polygon kept through a brief absence) or, when entries are missing,
// polygons behind the camera are shown for one tick.
void FitEntries(std::vector<std::vector<int>>& sets, const std::vector<TickVisible>& raw, const Scene& s,
                bool halfRate, size_t entries, size_t cap, std::string* report) {
  // Polygons the event script names are never used as fillers, so that their
  // visibility stays what the cameras give.
  std::set<int> named;
  if (halfRate)
    for (auto& e : Events()) named.insert(e.polys.begin(), e.polys.end());
  size_t cur = Entries(sets);
  int polys = PolyCount(s);
  auto contains = [](const std::vector<int>& v, int p) { return std::binary_search(v.begin(), v.end(), p); };
  auto insert = [](std::vector<int>& v, int p) { v.insert(std::lower_bound(v.begin(), v.end(), p), p); };
  int bridged = 0, flickers = 0;
  // Parity: one polygon behind the camera shown on the last tick.
  if ((cur - entries) % 2 != 0) {
    int t = int(sets.size()) - 1;
    bool done = false;
    for (int p = 0; p < polys && !done; p++)
      if (!contains(sets[t], p) && !contains(sets[t - 1], p) && BehindCamera(s, t, halfRate, p)) {
        insert(sets[t], p);
        done = true;
      }
    // Or one that the last tick holds only for the tick before.
    for (size_t k = 0; k < sets[t].size() && !done; k++) {
      int p = sets[t][k];
      if (contains(sets[t - 1], p) && !contains(raw[t].polys, p)) {
        sets[t].erase(sets[t].begin() + long(k));
        done = true;
      }
    }
    // The last tick is never drawn (the host ends each part before it).
    for (int p = 0; p < polys && !done; p++)
      if (!contains(sets[t], p) && !contains(sets[t - 1], p) && sets[t].size() < cap) {
        insert(sets[t], p);
        done = true;
      }
    cur = Entries(sets);
  }
  if (cur > entries) {
    // Gaps by length.
    struct Gap {
      int poly, from, to;  // absent on ticks [from, to]
    };
    std::vector<Gap> gaps;
    std::vector<int> lastSeen(polys, -1);
    for (int t = 0; t < int(sets.size()); t++)
      for (int p : sets[t]) {
        if (lastSeen[p] >= 0 && lastSeen[p] < t - 1) gaps.push_back({p, lastSeen[p] + 1, t - 1});
        lastSeen[p] = t;
      }
    std::stable_sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.to - a.from < b.to - b.from; });
    for (auto& g : gaps) {
      if (cur <= entries) break;
      if (named.count(g.poly)) continue;  // an absence the script relies on
      bool room = true;
      for (int t = g.from; t <= g.to && room; t++) room = sets[t].size() < cap;
      if (!room) continue;
      for (int t = g.from; t <= g.to; t++) insert(sets[t], g.poly);
      cur -= 2;
      bridged++;
    }
  }
  if (cur < entries) {
    // Every other tick, as many as are still missing spread evenly.
    int p = 0;
    size_t slots = sets.size() / 2;
    for (int t = 1; t + 1 < int(sets.size()) && cur < entries; t += 2) {
      size_t want = ((entries - cur) / 2 + slots - 1) / std::max<size_t>(slots, 1);
      slots = slots > 1 ? slots - 1 : 1;
      for (size_t k = 0; k < want && cur < entries && sets[t].size() < cap; k++)
        for (int tries = 0; tries < 256; tries++) {
          p = (p + 7919) % polys;
          if (contains(sets[t - 1], p) || contains(sets[t], p) || contains(sets[t + 1], p)) continue;
          if (named.count(p) || !BehindCamera(s, t, halfRate, p)) continue;
          insert(sets[t], p);
          cur += 2;
          flickers++;
          break;
        }
    }
    // Whatever the spreading left over, from the start again.
    for (int t = 1; t + 1 < int(sets.size()) && cur < entries; t += 2)
      for (int tries = 0; tries < 4096 && sets[t].size() < cap && cur < entries; tries++) {
        p = (p + 7919) % polys;
        if (contains(sets[t - 1], p) || contains(sets[t], p) || contains(sets[t + 1], p)) continue;
        if (named.count(p) || !BehindCamera(s, t, halfRate, p)) continue;
        insert(sets[t], p);
        cur += 2;
        flickers++;
      }
  }
  cur = Entries(sets);
  Log("stream: %d bridged, %d flickers, %zu entries\n", bridged, flickers, cur);
  *report += "stream: " + std::to_string(bridged) + " gaps bridged, " + std::to_string(flickers) +
             " hidden one-tick entries, " + std::to_string(cur) + " entries\n";
 if (cur != entries && !std::getenv("VARN_SCENES_LENIENT"))
    throw std::runtime_error("visibility entries " + std::to_string(cur) + ", want " + std::to_string(entries));
}

void FitAnimationBytes(Scene& s, size_t target, int tune, const Key& a, const Key& b) {
  const int ntr = int(s.objects.size()) + 2;
  size_t other = PackedSize(s.cam) + PackedSize(s.axes);
  for (int i = 0; i < int(s.objects.size()); i++)
    if (i != tune) other += PackedSize(s.objects[i].keys);
  (void)ntr;
  for (int i = 0; i < int(s.objects.size()); i++)
    Log("track of %s: %zu bytes\n", s.objects[i].name.c_str(), PackedSize(s.objects[i].keys));
  Log("camera %zu axes %zu\n", PackedSize(s.cam), PackedSize(s.axes));
  if (other >= target) throw std::runtime_error("animation too large by " + std::to_string(other - target));
  auto keys = KeysForSize(target - other, s.frames, a, b);
  if (keys.empty())
    throw std::runtime_error("no key sequence of " + std::to_string(target - other) + " bytes");
  s.objects[tune].keys = keys;
}

size_t StreamBytes(const Scene& s, size_t file) {
  // The packed streams are what is left after the chunks before them.
  size_t head = 12 + 16 + 12 + 20 * s.materials.size();
  if (s.withHide) {
    size_t nf = 0;
    for (auto& h : s.hides) nf += h.frames.size();
    head += 12 + 16 * s.hides.size() + 4 * nf;
  }
  head += 12 + 6 * s.objects.size();
  size_t nv = 0, np = 0, nc = 0;
  for (auto& o : s.objects) nv += o.verts.size(), np += o.polys.size(), nc += o.Corners();
  head += 24 + 104 * s.objects.size() + 12 * nv + 28 * np + 24 * nc;
  size_t ntr = s.objects.size() + 2;
  head += 12 + 4 * ntr + 8 + 16 * ntr;
  Log("stream head %zu (v %zu p %zu c %zu)\n", head, nv, np, nc);
  return file - head;
}

// HIDE keys: frames at which the object comes into view or leaves it.
void HideKeys(Scene& s, const std::vector<std::vector<int>>& sets) {
  const int objs[7] = {0, 1, 2, 3, 5, 6, 7};
  const int counts[7] = {5, 2, 3, 3, 3, 3, 2};
  auto first = FirstPolys(s);
  s.hides.clear();
  for (int k = 0; k < 7; k++) {
    int o = objs[k];
    int lo = first[o], hi = lo + int(s.objects[o].polys.size());
    std::vector<uint32_t> toggles;
    bool shown = false;
    for (int f = 0; f < s.frames - 1; f++) {
      bool any = false;
      for (int t : {2 * f, 2 * f + 1})
        if (t < int(sets.size()))
          for (int p : sets[t]) any |= p >= lo && p < hi;
      if (any != shown) toggles.push_back(uint32_t(f)), shown = any;
    }
    // Keep the longest-lasting changes when there are more than the chunk holds.
    while (int(toggles.size()) > counts[k]) {
      size_t best = 1;
      uint32_t len = ~0u;
      for (size_t i = 1; i + 1 < toggles.size(); i++)
        if (toggles[i + 1] - toggles[i] < len) len = toggles[i + 1] - toggles[i], best = i;
      if (toggles.size() <= 2) {
        toggles.pop_back();
        continue;
      }
      toggles.erase(toggles.begin() + long(best), toggles.begin() + long(best) + 2);
    }
    uint32_t last = toggles.empty() ? 0 : toggles.back();
    while (int(toggles.size()) < counts[k]) toggles.push_back(++last);
    s.hides.push_back({o, toggles});
  }
}

void CheckFile(const std::vector<uint8_t>& f, size_t want, const char* name) {
  if (f.size() != want)
    throw std::runtime_error(std::string(name) + ": " + std::to_string(f.size()) + " bytes, want " + std::to_string(want));
  auto bad = TagRuleViolations(f);
  if (!bad.empty()) throw std::runtime_error(std::string(name) + ": tag rule: " + bad[0]);
}


void (*g_progress)(const char*, int, int) = nullptr;
const char* g_step = "";

void BuildOne(Generated& g) {
  std::string& rep = g.report;
  // ---- Part one ----
  {
    ProgressStep("part one's scene");
    Part1 p1 = BuildPart1();
    Scene& s = p1.scene;
    FitScene(s, p1.plan, 4620, 18104);
    // The emitter becomes scene vertex 2080: object 1's vertex 194.
    {
      Object& h = s.objects[1];
      int e = -1;
      for (int i = 0; i < int(h.verts.size()); i++)
        if (h.verts[i].x == p1.emitter.x && h.verts[i].y == p1.emitter.y && h.verts[i].z == p1.emitter.z) e = i;
      if (e < 0) throw std::runtime_error("emitter vertex missing");
      const int want = 2080 - int(s.objects[0].verts.size());
      std::swap(h.verts[e], h.verts[want]);
      for (auto& p : h.polys)
        for (auto& c : p.c) c.vi = c.vi == e ? want : (c.vi == want ? e : c.vi);
    }
    for (auto& o : s.objects) o.weld.clear();
    // Parents for the hierarchy chunk.
    for (int i = 8; i <= 37; i++) s.objects[i].parent = 0;
    s.objects[5].parent = s.objects[6].parent = 4;
    s.objects[39].parent = 38;
    s.objects[40].parent = 0;
    // Hide keys take their place before the streams are sized.
    s.hides.clear();
    for (int k = 0, n[7] = {5, 2, 3, 3, 3, 3, 2}, o[7] = {0, 1, 2, 3, 5, 6, 7}; k < 7; k++)
      s.hides.push_back({o[k], std::vector<uint32_t>(n[k], 0)});
    FitAnimationBytes(s, StreamBytes(s, kSceneBytes1), p1.liftObject, p1.liftA, p1.liftB);
    // Visibility, first pass: numbering-independent hides by tag.
    auto skipsByTag = [&]() {
      std::vector<SkipRange> skips;
      int gi = 0;
      for (auto& o : s.objects)
        for (auto& p : o.polys) {
          if (p.tag == kTagHiddenPanel) skips.push_back({gi, 0, 10000});
          // Doors stay open until the camera is through (they face the
          // side it comes from, so they are not seen from the other).
          if (p.tag == kTagGalleryDoor) skips.push_back({gi, 2126, 2260});
          if (p.tag == kTagHallDoor) skips.push_back({gi, 8960, 9060});
          if (p.tag == kTagShutter) skips.push_back({gi, 9610, 10000});
          gi++;
        }
      return skips;
    };
    ProgressStep("part one's visible faces, by tick");
    auto raw = RenderTicks(s, 0, kTicks1 - 1, true, skipsByTag(), true);
    ProgressStep("part one's visibility stream");
    Seen seen(raw, PolyCount(s));
    auto order = Numbering(s, seen, &rep);
    // Map the raw sets to the new numbers.
    {
      auto first = FirstPolys(s);
      std::vector<int> newNum(PolyCount(s));
      for (size_t o = 0; o < order.size(); o++)
        for (size_t slot = 0; slot < order[o].size(); slot++) newNum[first[o] + order[o][slot]] = first[o] + int(slot);
      Reorder(s, order);
      for (auto& tv : raw) {
        std::vector<std::pair<int, int>> v;
        for (size_t k = 0; k < tv.polys.size(); k++) v.push_back({newNum[tv.polys[k]], tv.pixels[k]});
        std::sort(v.begin(), v.end());
        tv.polys.clear(), tv.pixels.clear();
        for (auto [p, px] : v) tv.polys.push_back(p), tv.pixels.push_back(px);
        for (int& p : tv.edge) p = newNum[p];
        std::sort(tv.edge.begin(), tv.edge.end());
      }
    }
    // The script, not the stream, hides its polygons: while hidden they stay
    // in the sets wherever the camera would see them, beside what lies
    // behind them (a panel hidden for the whole part stays out).
    std::map<int, TickVisible> hidden;
    for (auto& e : Events()) {
      if (e.type != 0 || (e.first == 0 && e.last >= kTicks1 / 2)) continue;
      std::vector<SkipRange> skips;
      for (const SkipRange& k : skipsByTag())
        if (std::find(e.polys.begin(), e.polys.end(), k.poly) == e.polys.end()) skips.push_back(k);
      const int from = 2 * e.first, to = std::min(2 * e.last + 1, kTicks1 - 1);
      auto seen = RenderTicks(s, from, to, true, skips, true);
      for (int t = from; t <= to; t++) Merge(hidden[t], seen[size_t(t - from)]);
    }
    // Faces in rooms the camera cannot see into on those frames.
    {
      const auto firstPoly = FirstPolys(s);
      for (auto& u : p1.unseen) {
        const Object& ob = s.objects[size_t(u.object)];
        for (int k = 0; k < int(ob.polys.size()); k++) {
          const int i = firstPoly[size_t(u.object)] + k;
          bool inside = true;
          for (auto& c : ob.polys[size_t(k)].c) {
            const V3& v = ob.verts[size_t(c.vi)];
            inside = inside && v.x >= u.lo.x && v.x <= u.hi.x && v.y >= u.lo.y && v.y <= u.hi.y &&
                     v.z >= u.lo.z && v.z <= u.hi.z;
          }
          if (!inside) continue;
          auto drop = [i](TickVisible& tv) {
            auto e = std::lower_bound(tv.edge.begin(), tv.edge.end(), i);
            if (e != tv.edge.end() && *e == i) tv.edge.erase(e);
            auto it = std::lower_bound(tv.polys.begin(), tv.polys.end(), i);
            if (it == tv.polys.end() || *it != i) return;
            tv.pixels.erase(tv.pixels.begin() + (it - tv.polys.begin()));
            tv.polys.erase(it);
          };
          for (int t = 2 * u.first; t <= std::min(2 * u.last + 1, kTicks1 - 1); t++) {
            drop(raw[size_t(t)]);
            if (auto h = hidden.find(t); h != hidden.end()) drop(h->second);
          }
        }
      }
    }
    // Polygon 720 is hidden on three frames: what lies behind it shows then.
    {
      auto skips = skipsByTag();
      for (int f : {804, 822, 824}) skips.push_back({720, f, f});
      auto again = RenderTicks(s, 1606, 1651, true, skips, true);
      for (int t = 1606; t <= 1651; t++) raw[t] = again[t - 1606];
    }
    auto sets = Dilate(raw);
    // Spread over the hide's own ticks only: the ticks beside it keep the
    // sets they had, so the pictures stay what the script makes them.
    for (auto& [t, tv] : hidden) {
      std::vector<int> u = sets[size_t(t)];
      for (int k = t - 1; k <= t + 1; k++)
        if (auto h = hidden.find(k); h != hidden.end()) {
          u.insert(u.end(), h->second.polys.begin(), h->second.polys.end());
          u.insert(u.end(), h->second.edge.begin(), h->second.edge.end());
        }
      std::sort(u.begin(), u.end());
      u.erase(std::unique(u.begin(), u.end()), u.end());
      sets[size_t(t)] = u;
    }
    for (auto& [t, tv] : hidden) Merge(raw[size_t(t)], tv);
    if (std::getenv("VARN_SCENES_VERBOSE")) {
      auto first = FirstPolys(s);
      const int step = std::getenv("VARN_SCENES_STEP") ? std::atoi(std::getenv("VARN_SCENES_STEP")) : 100;
      for (int t = 0; t < kTicks1; t += step) {
        std::map<int, int> per;
        for (int p : sets[t]) {
          int o = int(first.size()) - 1;
          while (first[o] > p) o--;
          per[o]++;
        }
        std::string line;
        for (auto [o, c] : per)
          if (c >= 15) line += " " + std::to_string(o) + ":" + std::to_string(c);
        Log("frame %5d: %3zu%s\n", t / 2, sets[t].size(), line.c_str());
      }
    }
    int trimmed = Cap(sets, raw, kCap1);
    // A polygon the script hides stays hidden until the stream adds it again:
    // one that the set holds on the tick after the hide leaves it on the
    // hide's last tick, so that the stream adds it anew.
    for (auto& e : Events()) {
      if (e.type != 0 || 2 * e.last + 2 >= kTicks1) continue;
      const int last = 2 * e.last + 1;
      for (int p : e.polys) {
        if (!std::binary_search(sets[last + 1].begin(), sets[last + 1].end(), p)) continue;
        auto it = std::lower_bound(sets[last].begin(), sets[last].end(), p);
        if (it != sets[last].end() && *it == p) sets[last].erase(it);
      }
    }
    size_t biggest = 0;
    for (auto& v : sets) biggest = std::max(biggest, v.size());
    rep += "part one: largest set " + std::to_string(biggest) + ", " + std::to_string(trimmed) + " trimmed\n";
    Log("%s", rep.c_str());
    if (sets[0] != kFirstTick) {
      std::string got;
      for (int p : sets[0]) got += std::to_string(p) + " ";
      throw std::runtime_error("first tick shows " + got);
    }
    FitEntries(sets, raw, s, true, (kVisBytes1 - 4 * kTicks1) / 2, kCap1, &rep);
    HideKeys(s, sets);
    auto file = WriteSceneFile(s);
    CheckFile(file, kSceneBytes1, "SceneFile1");
    g.blobs["SceneFile1"] = file;
    g.scene[0] = s;
    auto vis = EncodeVisibility(sets);
    if (vis.size() != kVisBytes1 && !std::getenv("VARN_SCENES_LENIENT")) throw std::runtime_error("VisibilityStream1 size");
    g.blobs["VisibilityStream1"] = vis;
  }
  // ---- Part two ----
  {
    ProgressStep("part two's scene");
    Part2 p2 = BuildPart2();
    Scene& s = p2.scene;
    // Every object keeps its own polygons but for the splits of the moon's
    // far side and a few of the station's; the planet's far side takes the
    // rest.
    std::vector<ObjectPlan> plan(5);
    const int extra[5] = {0, 20, 0, 4, 0};
    int sum = 0;
    for (int i = 1; i < 5; i++) plan[i].polys = int(s.objects[i].polys.size()) + extra[i], sum += plan[i].polys;
    plan[0].polys = 693 - sum;
    FitScene(s, plan, 621, 2414);
    for (auto& o : s.objects) o.weld.clear();
    FitAnimationBytes(s, StreamBytes(s, kSceneBytes2), p2.tuneObject, p2.tuneA, p2.tuneB);
    ProgressStep("part two's visible faces, by tick");
    auto raw = RenderTicks(s, 0, kTicks2 - 1, false, {});
    ProgressStep("part two's visibility stream");
    auto sets = Dilate(raw);
    for (int t = 0; t < kTicks2; t += 50) Log("p2 frame %5d: %3zu\n", t, sets[t].size());
    int trimmed = Cap(sets, raw, kCap2);
    size_t biggest = 0;
    for (auto& v : sets) biggest = std::max(biggest, v.size());
    rep += "part two: largest set " + std::to_string(biggest) + ", " + std::to_string(trimmed) +
           " trimmed, first tick " + std::to_string(sets[0].size()) + "\n";
    // The opening shows 48 polygons: the few short of that are taken from
    // behind the camera or off the view (they cost a transform and draw
    // nothing).
    for (int p = 0; p < PolyCount(s) && sets[0].size() < 48; p++)
      if (!std::binary_search(sets[0].begin(), sets[0].end(), p) && (BehindCamera(s, 0, false, p) || OffView(s, 0, false, p)))
        sets[0].insert(std::lower_bound(sets[0].begin(), sets[0].end(), p), p);
    if (sets[0].size() != 48 && !std::getenv("VARN_SCENES_LENIENT")) throw std::runtime_error("part two opens on " + std::to_string(sets[0].size()) + " polygons");
    FitEntries(sets, raw, s, false, (kVisBytes2 - 4 * kTicks2) / 2, kCap2, &rep);
    auto file = WriteSceneFile(s);
    CheckFile(file, kSceneBytes2, "SceneFile2");
    g.blobs["SceneFile2"] = file;
    g.scene[1] = s;
    auto vis = EncodeVisibility(sets);
    if (vis.size() != kVisBytes2 && !std::getenv("VARN_SCENES_LENIENT")) throw std::runtime_error("VisibilityStream2 size");
    vis.push_back(0x87);
    vis.push_back(0xDB);
    g.blobs["VisibilityStream2"] = vis;
  }
  Log("%s", rep.c_str());
}

}  // namespace

void ProgressStep(const char* step) {
  g_step = step;
  if (g_progress) g_progress(step, 0, 0);
}
void ProgressCount(int done, int total) {
  if (g_progress) g_progress(g_step, done, total);
}

void SetProgress(void (*progress)(const char* step, int done, int total)) { g_progress = progress; }

const Generated& Cache() {
  static Generated g;
  static std::once_flag once;
  std::call_once(once, [] { BuildOne(g); });
  return g;
}

std::vector<uint8_t> SceneAsset(std::string_view name) {
  const Generated& g = Cache();
  auto it = g.blobs.find(name);
  return it == g.blobs.end() ? std::vector<uint8_t>{} : it->second;
}

const std::vector<std::string_view>& SceneAssetNames() {
  static const std::vector<std::string_view> names = {"SceneFile1", "SceneFile2", "VisibilityStream2",
                                                      "VisibilityStream1"};
  return names;
}

}  // namespace scenes
