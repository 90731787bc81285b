// Placeholders for what the show calls from other subsystems; each goes when
// the real one lands.
#include "bundle.h"
#include "intro/intro.h"

#define PENDING __attribute__((weak))


// The asset bundle: empty.
PENDING Asset FindAsset(std::string_view) { return {nullptr, 0}; }
PENDING Asset RequireAsset(std::string_view) { return {nullptr, 0}; }
