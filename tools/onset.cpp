/*
 * Finds note onsets in a mono signal by spectral flux, then ranks them or looks them up. Detect
 * slides a Hann window along the signal one hop at a time, runs each window through Fft, and sums
 * each bin's rise in magnitude since the previous window. Flux peaks that clear a floor and the
 * local mean become Onsets. Accents and Nearest then work on that time-ordered list.
 */
#include "onset.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

namespace onset {

namespace {

constexpr double kPi = 3.14159265358979323846;

// An in-place radix-2 FFT of a fixed size.
class Fft {
 public:
  // Throws unless n is a power of two of at least 2; operator() then expects exactly n values.
  explicit Fft(int n) : n_(n), twiddle_(size_t(n / 2)), reversed_(size_t(n)) {
    if (n < 2 || (n & (n - 1)) != 0) throw std::invalid_argument("onset: the window is a power of two");
    for (int k = 0; k < n / 2; k++) twiddle_[size_t(k)] = std::polar(1.0, -2 * kPi * k / n);
    int bits = 0;
    while ((1 << bits) < n) bits++;
    for (int i = 0; i < n; i++) {
      int r = 0;
      // Reverses the low bits of i: for n = 8, i = 1 (001) maps to 4 (100).
      for (int b = 0; b < bits; b++) r |= ((i >> b) & 1) << (bits - 1 - b);
      reversed_[size_t(i)] = r;
    }
  }

  void operator()(std::vector<std::complex<double>>& x) const {
    // Swapping only when i is below its partner exchanges each pair once; a second swap would undo
    // it.
    for (int i = 0; i < n_; i++)
      if (i < reversed_[size_t(i)]) std::swap(x[size_t(i)], x[size_t(reversed_[size_t(i)])]);
    for (int len = 2; len <= n_; len <<= 1) {
      // The twiddles are made for n points, so a butterfly of length len uses every step-th one: n
      // = 8, len = 4 gives step 2.
      const int step = n_ / len;
      for (int i = 0; i < n_; i += len)
        for (int k = 0; k < len / 2; k++) {
          const std::complex<double> t = twiddle_[size_t(k * step)] * x[size_t(i + k + len / 2)];
          x[size_t(i + k + len / 2)] = x[size_t(i + k)] - t;
          x[size_t(i + k)] += t;
        }
    }
  }

 private:
  int n_;
  std::vector<std::complex<double>> twiddle_;
  std::vector<int> reversed_;
};

}  // namespace

std::vector<Onset> Detect(const std::vector<float>& mono, int rate, const Params& p) {
  if (rate <= 0 || p.hop <= 0) throw std::invalid_argument("onset: bad rate or hop");
  const Fft fft(p.window);
  const int n = p.window, bins = n / 2 + 1;
  std::vector<double> hann(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) hann[size_t(i)] = 0.5 - 0.5 * std::cos(2 * kPi * i / n);

  // Linear magnitudes: a compressed scale makes a note's flux peak when it
  // first enters the window's edge, early by up to half a window.
  const int first_bin = int(std::ceil(p.low_cut * n / rate));
  const size_t frames = mono.size() / size_t(p.hop) + 1;
  std::vector<double> flux(frames, 0.0);
  std::vector<double> last(static_cast<size_t>(bins), 0.0), mag(static_cast<size_t>(bins));
  std::vector<std::complex<double>> buf(static_cast<size_t>(n));
  for (size_t f = 0; f < frames; f++) {
    const long centre = long(f) * p.hop;
    for (int i = 0; i < n; i++) {
      const long at = centre - n / 2 + i;
      // Samples outside the signal count as zero, so the first frame sees half a window of
      // silence.
      const double v = at >= 0 && at < long(mono.size()) ? mono[size_t(at)] : 0.0;
      buf[size_t(i)] = v * hann[size_t(i)];
    }
    fft(buf);
    double rise = 0;
    for (int k = 0; k < bins; k++) {
      mag[size_t(k)] = std::abs(buf[size_t(k)]);
      if (k >= first_bin) rise += std::max(0.0, mag[size_t(k)] - last[size_t(k)]);
    }
    // Frame 0 is compared with all-zero magnitudes, so every bin would rise; its flux is forced to
    // 0.
    flux[f] = f == 0 ? 0.0 : rise;
    last.swap(mag);
  }

  const double loudest = frames ? *std::max_element(flux.begin(), flux.end()) : 0.0;
  // A sine's peak bin under the Hann window is its amplitude times n / 4.
  const double least = std::max(p.floor * loudest, p.silence * n / 4);
  // At 44100 Hz with the defaults, 0.03 * 44100 / 64 rounds to 21 frames either side; the 0.1 s
  // context becomes 69.
  const long near = std::max(1L, std::lround(p.neighbourhood * rate / p.hop));
  const long ctx = std::max(1L, std::lround(p.context * rate / p.hop));
  // Running sums for the local mean.
  std::vector<double> sum(frames + 1, 0.0);
  for (size_t f = 0; f < frames; f++) sum[f + 1] = sum[f] + flux[f];

  std::vector<Onset> out;
  for (long f = 1; f < long(frames); f++) {
    const double v = flux[size_t(f)];
    if (v <= 0 || v < least) continue;
    bool peak = true;
    for (long g = std::max(0L, f - near); g <= std::min(long(frames) - 1, f + near) && peak; g++)
      if (flux[size_t(g)] > v || (flux[size_t(g)] == v && g < f)) peak = false;
    if (!peak) continue;
    const long a = std::max(0L, f - ctx), b = std::min(long(frames), f + ctx + 1);
    // Prefix sums give the mean over frames a to b-1, clipped at the signal's ends.
    const double mean = (sum[size_t(b)] - sum[size_t(a)]) / double(b - a);
    if (v < p.over_mean * mean) continue;
    // A click's flux peaks a quarter window before it reaches the window's
    // centre, a held note's at the centre: the eighth between them.
    out.push_back({(double(f) * p.hop + n / 8.0) / rate, v});
  }
  return out;
}

std::vector<bool> Accents(const std::vector<Onset>& onsets, double span, double factor) {
  std::vector<bool> accent(onsets.size(), false);
  size_t lo = 0, hi = 0;
  std::vector<double> around;
  // Onsets must be in time order, since lo and hi only move forward.
  for (size_t i = 0; i < onsets.size(); i++) {
    while (onsets[lo].time < onsets[i].time - span) lo++;
    while (hi < onsets.size() && onsets[hi].time <= onsets[i].time + span) hi++;
    around.clear();
    for (size_t j = lo; j < hi; j++)
      if (j != i) around.push_back(onsets[j].strength);
    if (around.empty()) {  // alone: it stands out from the silence around it
      accent[i] = true;
      continue;
    }
    // Index size/2 is the upper median: strengths 2, 4, 6, 8 give 6, so with factor 1.5 the onset
    // needs at least 9.
    std::nth_element(around.begin(), around.begin() + long(around.size() / 2), around.end());
    accent[i] = onsets[i].strength >= factor * around[around.size() / 2];
  }
  return accent;
}

int Nearest(const std::vector<Onset>& onsets, double time, const std::vector<bool>& pick) {
  int best = -1;
  for (size_t i = 0; i < onsets.size(); i++) {
    if (!pick.empty() && !pick[i]) continue;
    // The strict comparison keeps the lower index on a tie; a non-empty pick is indexed like
    // onsets.
    if (best < 0 || std::fabs(onsets[i].time - time) < std::fabs(onsets[size_t(best)].time - time)) best = int(i);
  }
  return best;
}

}  // namespace onset
