#include "sound/module_load.h"

#include <cstring>

#include "sound/errors.h"

namespace sound {

namespace {

// The player's names for its loaders of our three formats. The MOD family
// has three: tagged 31-instrument modules, the untagged 15-instrument layout
// and the FLT4/FLT8 tags.
bool our_loader(ModuleFormat format, const char* name) {
  auto is = [name](const char* s) { return std::strcmp(name, s) == 0; };
  switch (format) {
    case ModuleFormat::XM: return is("Fast Tracker II");
    case ModuleFormat::S3M: return is("Scream Tracker 3");
    case ModuleFormat::MOD: return is("Amiga Protracker/Compatible") || is("Soundtracker") || is("Startrekker");
  }
  return false;
}

}  // namespace

int load_module(xmp_context ctx, const uint8_t* data, size_t size, ModuleFormat format) {
  // The player loads with the first loader whose test accepts the file; the
  // test names it without running the loader.
  xmp_test_info info{};
  const int tested = xmp_test_module_from_memory(data, long(size), &info);
  if (tested == -XMP_ERROR_SYSTEM) return errOutOfMemory;
  if (tested != 0) return errUnknownFormat;
  info.type[sizeof info.type - 1] = '\0';
  if (!our_loader(format, info.type)) return errUnknownFormat;
  const int loaded = xmp_load_module_from_memory(ctx, data, long(size));
  if (loaded == -XMP_ERROR_SYSTEM) return errOutOfMemory;
  return loaded == 0 ? errOK : errPlayerRejected;
}

}  // namespace sound
