// An onset detector for rendered audio, kept apart from the show so that
// tests can feed it made-up signals: spectral flux over short windows, with
// a threshold that follows the signal's own level.
#pragma once

#include <cstddef>
#include <vector>

namespace onset {

struct Params {
  int window = 1024;         // samples of each spectrum (a power of two)
  int hop = 64;              // samples between spectra
  double low_cut = 0;        // Hz: bins below this are left out
  double neighbourhood = 0.03;  // s: a peak is the largest flux within this either side
  double context = 0.1;      // s: the adaptive threshold's mean is taken over this either side
  double over_mean = 1.5;    // a peak must exceed the mean flux around it this many times
  double floor = 0.01;       // ... and this share of the loudest flux of the whole signal,
  double silence = 0.02;     // ... and what a sine of this amplitude (full scale 1) brings
};

struct Onset {
  double time;      // s from the first sample
  double strength;  // the flux of its peak (arbitrary units, comparable within one signal)
};

// The onsets of a mono signal, in time order, each placed within a few
// milliseconds of its attack.
std::vector<Onset> Detect(const std::vector<float>& mono, int rate, const Params& params = {});

// An accent is an onset that stands out from its neighbours: its strength is
// at least `factor` times the median strength of the other onsets within
// `span` seconds either side of it; an onset with none around is one.
std::vector<bool> Accents(const std::vector<Onset>& onsets, double span = 3.0, double factor = 1.5);

// The onset nearest to `time` among those with `pick[i]` set (all when
// `pick` is empty); -1 when there is none.
int Nearest(const std::vector<Onset>& onsets, double time, const std::vector<bool>& pick = {});

}  // namespace onset
