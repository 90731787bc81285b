// Finds assets in the embedded bundle by name (layout: gen/main.cpp).
#include "bundle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" uint8_t varn_bundle_start[];
extern "C" uint8_t varn_bundle_end[];

namespace {

// Reads eight bytes through memcpy, so entry fields need no alignment; the value comes out in host
// byte order.
uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace

Asset FindAsset(std::string_view name) {
  const uint8_t* b = varn_bundle_start;
  size_t total = size_t(varn_bundle_end - varn_bundle_start);
  if (total < 16 || std::memcmp(b, "VARNBNDL", 8) != 0) return {nullptr, 0};
  uint32_t count;
  std::memcpy(&count, b + 8, 4);
  // The count check keeps the entry table inside the bundle: with total 112, (112 - 16) / 48 = 2
  // entries at most.
  if (name.empty() || name.size() > 31 || count > (total - 16) / 48) return {nullptr, 0};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = b + 16 + 48 * size_t(i);
    // Stored names are zero-padded to 32 bytes, so strnlen gives the name's length without reading
    // past the field.
    size_t len = strnlen(reinterpret_cast<const char*>(e), 32);
    if (len != name.size() || std::memcmp(e, name.data(), len) != 0) continue;
    uint64_t off = Load64(e + 32), size = Load64(e + 40);
    // Comparing size with total - off, not off + size with total, keeps a huge offset from
    // wrapping the sum.
    if (off > total || size > total - off) return {nullptr, 0};
    return {varn_bundle_start + off, size_t(size)};
  }
  return {nullptr, 0};
}

Asset RequireAsset(std::string_view name) {
  Asset a = FindAsset(name);
  if (!a.data) {
    std::fprintf(stderr, "varn: built-in asset \"%.*s\" is missing from the bundle\n", int(name.size()),
                 name.data());
    std::abort();
  }
  return a;
}
