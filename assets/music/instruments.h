// The synthesised instruments of the default music.
#pragma once

#include <vector>

#include "xm_writer.h"

namespace music {

// Instrument numbers (1-based, as the pattern data uses them).
enum Ins {
  kKick = 1,
  kSnare,
  kClosedHat,
  kOpenHat,
  kBass,
  kPad,
  kLead,
  kPluck,
  kBell,
  kTom,
  kCrash,
  kRiser,
  kClap,
  kImpact,  // the low boom under a hit
  kStab,    // a short chord stab
  kGlass,   // a soft organ of pure partials
  kInsCount = kGlass
};

std::vector<xm::Instrument> make_instruments();

}  // namespace music
