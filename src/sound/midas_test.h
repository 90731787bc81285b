// Controls of the sound library for tests and tools: the machine it runs on,
// scripted outcomes of device detection and of the interactive set-up, and
// the audio that the in-memory device rendered. None of this is part of the
// library's calls; the program itself never uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace midas_test {

// What the library sees of the virtual PC. By default the virtual PC's own
// functions (pc.h); retrace_ns(n) is when retrace n began (on the headless
// machine, n periods of its virtual clock).
struct Machine {
  bool (*headless)();
  uint64_t (*retraces)();
  uint32_t (*refresh_millihertz)();
  void (*wait_retrace)(uint64_t seen);
  int (*add_retrace_hook)(std::function<void()> hook);
  void (*remove_retrace_hook)(int handle);
  uint64_t (*retrace_ns)(uint64_t n);
  int (*getch)();  // a key as pc::getch gives it; negative: no more keys
  bool (*esc_down)() = nullptr;  // the user is leaving (Esc down, the window closed)
};
// Null restores the virtual PC. Set it only while the library is closed.
void set_machine(const Machine* machine);

// Outcome of MIDASdetectSoundCard. Auto: really detect (headless: the
// in-memory device is found). Found: a real device (in-memory when headless).
// SilentOnly: FALSE, no error. Fail: FALSE with an error pending.
enum class Detect { Auto, Found, SilentOnly, Fail };
void set_detect_outcome(Detect outcome);

// Answer of MIDASconfig. Interactive: the terminal set-up (headless: Confirm).
// Confirm: TRUE, the default device. Exit: FALSE, no error (Esc). Fail: FALSE
// with an error pending.
enum class ConfigAnswer { Interactive, Confirm, Exit, Fail };
void set_config_answer(ConfigAnswer answer);

// The in-memory device: 16-bit signed stereo at audio_rate(). While capture is
// on, everything it renders is kept; take_audio hands it over and empties it.
void capture_audio(bool on);
std::vector<int16_t> take_audio();
uint32_t audio_rate();

// Writes interleaved 16-bit stereo frames as a WAV file; false on failure.
bool write_wav(const char* path, const int16_t* frames, size_t frame_count, uint32_t rate);

// Render-to-output latency of the real audio output, measured over the rows
// heard since play started: mean and largest, in microseconds.
struct Latency {
  uint64_t rows;
  double mean_us;
  double max_us;
  uint32_t buffer_frames;
  uint32_t rate;
};
Latency latency();

}  // namespace midas_test
