// The headless machine: a virtual clock that only the test advances,
// scripted keys, readback. Everything runs on the caller's thread.
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/core.h"

namespace pc::hl {
namespace {

class Headless final : public detail::Machine {
 public:
  explicit Headless(const Config& c) : Machine(c.card), config(c) {}

  const DpmiFaults& dpmi_faults() const override { return config.dpmi; }

  bool is_headless() const override { return true; }
  uint64_t retraces() override { return count; }
  uint32_t refresh_millihertz() override { return config.refresh_millihertz; }

  // Returns at once if a retrace came after `seen`; otherwise advances just enough that count
  // becomes seen + 1, e.g. count 5 and seen 7 give advance(3) and count 8. Throws instead when
  // idle_advances is off.
  void wait_retrace(uint64_t seen) override {
    if (count > seen) return;
    if (!config.idle_advances)
      throw std::logic_error("wait_retrace: the headless clock only advances when the test says so");
    advance(seen + 1 - count);
  }

  void idle() override {
    if (config.idle_advances) advance(1);
  }

  int getch() override {
    if (keys.empty()) throw std::logic_error("getch: no scripted key left");
    int k = keys.front();
    keys.pop_front();
    return k;
  }

  void console_write(const char* bytes, size_t n) override { console.append(bytes, n); }

  // Reports 0x09 while in_retrace is set. advance sets it, and only an unchanged-read run on 0x3DA
  // clears it.
  uint8_t status_port() override { return in_retrace ? 0x09 : 0x00; }
  uint8_t keyboard_port() override { return key_port; }

  unsigned idle_reads(uint16_t port) const override {
    return port == 0x3DA ? config.retrace_poll_reads : config.port_poll_reads;
  }
  // A poll loop on 0x3DA first ends the current retrace. Any other unchanged run idles, which
  // advances the clock by one when idle_advances is set.
  void unchanged_reads(uint16_t port, uint64_t) override {
    if (port == 0x3DA && in_retrace)
      in_retrace = false;  // the retrace ends
    else
      idle();
  }
  void after_read(uint16_t port) override {
    if (config.advance_on_read_port == port) advance(1);
  }

  void record_interrupt(int intno, const REGS& in) override {
    log.push_back({intno, in.x.eax, in.x.ebx, in.x.ecx, in.x.edx});
  }

  // Motion is drained on each take, but the button state stays until mouse_button changes it.
  void take_mouse(int* dx, int* dy, bool* left) override {
    *dx = mouse_dx, *dy = mouse_dy, *left = mouse_left;
    mouse_dx = mouse_dy = 0;
  }

  // Hooks run before count increments, so a hook sees the count of the previous retrace. Scripted
  // keys due at the new count land after the hooks.
  void advance(uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
      in_retrace = true;
      hooks.run();
      ++count;
      apply_keys();
    }
  }

  // Applies every slot due at or before count, in order of time. Bytes overwrite key_port, so only
  // the last byte of the last due slot stays readable.
  void apply_keys() {
    while (!scripted.empty() && scripted.begin()->first <= count) {
      for (uint8_t b : scripted.begin()->second) key_port = b;
      scripted.erase(scripted.begin());
    }
  }

  Config config;
  uint64_t count = 0;
  bool in_retrace = false;
  uint8_t key_port = 0;
  std::map<uint64_t, std::vector<uint8_t>> scripted;
  std::deque<int> keys;
  std::string console;
  std::vector<IntCall> log;
  int mouse_dx = 0, mouse_dy = 0;
  bool mouse_left = false;
};

std::unique_ptr<Headless> the;

Headless& hm() {
  if (!the) throw std::logic_error("pc::hl: no headless machine started");
  return *the;
}

}  // namespace

void start(const Config& config) {
  // Clears current before destroying the old machine, so no window exists where it points at a
  // freed object.
  detail::current = nullptr;
  the.reset();
  the = std::make_unique<Headless>(config);
  detail::current = the.get();
}

void stop() {
  detail::current = nullptr;
  the.reset();
}

Config& config() { return hm().config; }

void advance(uint64_t n) {
  // Resets the unchanged-read counter first, so reads before and after the advance do not join one
  // run.
  hm().note_call();
  hm().advance(n);
}

void key(uint8_t byte, uint64_t at) {
  auto& m = hm();
  m.scripted[at].push_back(byte);
  // A key scheduled at or before the current count appears at once, without waiting for the next
  // retrace.
  m.apply_keys();
}

void getch_script(std::vector<int> keys) {
  auto& m = hm();
  m.keys.insert(m.keys.end(), keys.begin(), keys.end());
}
size_t getch_left() { return hm().keys.size(); }

void mouse_motion(int dx, int dy) {
  hm().mouse_dx += dx;
  hm().mouse_dy += dy;
}
void mouse_button(bool down) { hm().mouse_left = down; }

const std::string& console() { return hm().console; }
void clear_console() { hm().console.clear(); }

Screen screen() {
  auto& m = hm();
  detail::ScreenLayout l = m.layout();
  // Text mode yields an empty Screen; only graphics modes are converted through the DAC.
  if (l.kind == detail::VideoKind::Text) return {};
  std::vector<uint32_t> xrgb;
  detail::to_xrgb(l, m.dac, xrgb);
  return detail::to_screen(l.width, l.height, xrgb);
}

int video_mode() { return hm().mode_number; }
void display_start(int* x, int* y) {
  *x = static_cast<int>(hm().start_x);
  *y = static_cast<int>(hm().start_y);
}
const std::vector<IntCall>& interrupts() { return hm().log; }
size_t dos_blocks() { return hm().dos.size(); }

}  // namespace pc::hl
