// varn_assetgen OUT.bin: writes the built-in asset bundle.
//
// Bundle layout (little-endian): "VARNBNDL", u32 entry count, u32 0, then
// one 48-byte entry per asset {char name[32] (zero-padded), u64 offset,
// u64 size}, then the assets. Offsets count from the bundle's first byte;
// every asset starts on a 16-byte boundary, the two texture sets on a 64 KB
// boundary (the build places the bundle itself on one).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "assets.h"
#include "intro/intro.h"
#include "palettes.h"
#ifdef VARN_HAVE_SCENES
#include "scenes.h"
#endif

using namespace gen;

namespace {

struct Entry {
  std::string name;
  Bytes data;
  size_t align;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes U32s(std::initializer_list<uint32_t> v) {
  Bytes out(v.size() * 4);
  size_t i = 0;
  for (uint32_t x : v) Put32(out, 4 * i++, x);
  return out;
}

Bytes Floats(std::initializer_list<float> v) {
  Bytes out(v.size() * 4);
  size_t i = 0;
  for (float x : v) PutFloat(out, 4 * i++, x);
  return out;
}

// A scene blob from the scene generator, or zeros of its size until it exists.
Bytes Scene(const char* name, size_t size) {
#ifdef VARN_HAVE_SCENES
  std::vector<uint8_t> s = scenes::SceneAsset(name);
  Bytes b(s.begin(), s.end());
  if (b.size() != size) {
    std::fprintf(stderr, "varn_assetgen: scene blob %s has %zu bytes, expected %zu\n", name, b.size(), size);
    std::exit(1);
  }
  return b;
#else
  (void)name;
  return Bytes(size, 0);
#endif
}

// A line at each step of the scenes (all four are made at the first) and at
// every tenth of a long one.
[[maybe_unused]] void ShowSceneProgress(const char* step, int done, int total) {
  static int shown = -1;
  if (total > 0 && total < 1000) return;
  const int tenth = total > 0 ? done * 10 / total : -1;
  if (total > 0 && tenth == shown) return;
  shown = tenth;
  if (total > 0)
    std::printf("varn_assetgen:   scenes: %s, %d%%\n", step, tenth * 10);
  else
    std::printf("varn_assetgen:   scenes: %s\n", step);
  std::fflush(stdout);
}

}  // namespace

int Run(int argc, char** argv);

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "varn_assetgen: %s\n", e.what());
    return 1;
  }
}

int Run(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: varn_assetgen BUNDLE\n");
    return 2;
  }
  auto t0 = std::chrono::steady_clock::now();
  // The assets, each made when its turn comes, so that the build can show
  // which one is under way (the scenes take most of the time).
  struct Job {
    std::string name;
    std::function<Bytes()> make;
    size_t align = 16;
  };
  std::vector<Job> jobs = {
      {"FontBitmap", [] { return FontBitmap(); }},
      {"TextureSet1", [] { return TextureSet1(); }, 65536},
      {"SpareTextures", [] { return SpareTextures(); }},
      {"BasePalettes", [] { return Concat({BasePalette(0), BasePalette(1), BasePalette(2), BasePalette(3)}); }},
      {"TopPalettes",
       [] { return Concat({TopPalette(0), TopPalette(1), TopPalette(2), TopPalette(3), TopPalette(4)}); }},
      {"Part2Palette", [] { return Part2Palette(); }},
      {"TextureSet2", [] { return TextureSet2(); }, 65536},
      {"EndPictures", [] { return EndPictures(); }},
      {"SceneFile1", [] { return Scene("SceneFile1", 3020314); }},
      {"SceneFile2", [] { return Scene("SceneFile2", 526330); }},
      {"VisibilityStream2", [] { return Scene("VisibilityStream2", 60012); }},
      {"VisibilityStream1", [] { return Scene("VisibilityStream1", 461836); }},
      {"ClearFlags", [] { return Bytes(10000, 0); }},
      {"BlobConstants", [] { return Floats({0.0f, 20.0f, 0.0313971f, 0.0f, 0.0f, 0.0f}); }},
      {"AnimTextureList", [] { return U32s({60, 79, 80, 0xFFFFFFFFu}); }},
      {"AnimTextureCursor", [] { return U32s({0}); }},
      {"Fresque", [] { return Fresque(); }},
      {"Palette", [] { return IntroPalette(); }},
      {"HilitePalette", [] { return HilitePalette(); }},
  };
  for (int k = 0; k < 6; ++k) jobs.push_back({"Caption" + std::to_string(k), [k] { return Caption(k); }});
  jobs.push_back({"SpotProfile", [] { return SpotProfile(); }});
  jobs.push_back({"Input", [] { return BeamInput(); }});

  std::vector<Entry> e;
#ifdef VARN_HAVE_SCENES
  scenes::SetProgress(ShowSceneProgress);
#endif
  for (Job& job : jobs) {
    std::printf("varn_assetgen: %zu/%zu %s\n", e.size() + 1, jobs.size(), job.name.c_str());
    std::fflush(stdout);
    e.push_back({job.name, job.make(), job.align});
  }
  {
    const Bytes& input = e.back().data;
    const std::string problem = BeamInputProblem(input.data(), input.size());
    if (!problem.empty()) {
      std::fprintf(stderr, "varn_assetgen: beam paths refused: %s\n", problem.c_str());
      return 1;
    }
  }

  // Lay out and write.
  size_t at = 16 + 48 * e.size();
  std::vector<size_t> offs;
  for (const Entry& x : e) {
    at = (at + x.align - 1) / x.align * x.align;
    offs.push_back(at);
    at += x.data.size();
  }
  Bytes out(at, 0);
  std::memcpy(out.data(), "VARNBNDL", 8);
  Put32(out, 8, uint32_t(e.size()));
  for (size_t i = 0; i < e.size(); ++i) {
    size_t d = 16 + 48 * i;
    std::memcpy(&out[d], e[i].name.data(), std::min<size_t>(31, e[i].name.size()));
    Put32(out, d + 32, uint32_t(offs[i]));
    Put32(out, d + 36, uint32_t(uint64_t(offs[i]) >> 32));
    Put32(out, d + 40, uint32_t(e[i].data.size()));
    Put32(out, d + 44, 0);
    std::memcpy(&out[offs[i]], e[i].data.data(), e[i].data.size());
  }
  std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "varn_assetgen: cannot write %s\n", tmp.c_str());
    return 1;
  }
  if (std::rename(tmp.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "varn_assetgen: cannot rename to %s\n", argv[1]);
    return 1;
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("varn_assetgen: %zu assets, %zu bytes, %.2f s\n", e.size(), out.size(), s);
  return 0;
}
