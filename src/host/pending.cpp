// Placeholders for what the show calls from other subsystems; each goes when
// the real one lands.
#include "bundle.h"
#include "intro/intro.h"

#define PENDING __attribute__((weak))

// The intro.
PENDING int InitPourrave() { return 0; }
PENDING int Effect0() { return 0; }


// The asset bundle: empty.
PENDING Asset FindAsset(std::string_view) { return {nullptr, 0}; }
PENDING Asset RequireAsset(std::string_view) { return {nullptr, 0}; }
