// The state every machine shares: memory, the DAC, the video BIOS with the
// virtual VESA card, DPMI, the mouse and the retrace hooks. The two machines
// add their clock, keys, console and presentation.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"

namespace pc::detail {

enum class VideoKind { Text, Mode13, Vesa };

// What the screen shows, as the presenter needs it.
struct ScreenLayout {
  VideoKind kind = VideoKind::Text;
  int width = 0, height = 0, bits = 8;
  uint32_t pitch = 0;
  const uint8_t* pixels = nullptr;  // first visible byte
  uint8_t red_size = 0, red_pos = 0, green_size = 0, green_pos = 0, blue_size = 0, blue_pos = 0;
};

// Converts one picture to 0x00RRGGBB words through `dac` (768 6-bit values).
void to_xrgb(const ScreenLayout& layout, const uint8_t* dac, std::vector<uint32_t>& out);
Screen to_screen(int width, int height, const std::vector<uint32_t>& xrgb);

// Retrace hooks. run() and remove() may be called from different threads;
// remove() waits for a running pass unless it is called from within one.
class Hooks {
 public:
  int add(std::function<void()> hook);
  void remove(int handle);
  void run();

 private:
  std::mutex list_mu_, run_mu_;
  std::vector<std::pair<int, std::shared_ptr<std::function<void()>>>> list_;
  int next_ = 1;
  std::atomic<std::thread::id> runner_{};
};

class Machine {
 public:
  explicit Machine(const VesaCardSpec& card);
  virtual ~Machine() = default;

  // --- what each machine supplies
  virtual bool is_headless() const = 0;
  virtual uint64_t retraces() = 0;
  virtual uint32_t refresh_millihertz() = 0;
  virtual uint64_t retrace_ns(uint64_t n);
  virtual void wait_retrace(uint64_t seen) = 0;
  virtual void idle() = 0;
  virtual int getch() = 0;
  virtual bool no_more_keys() { return false; }
  virtual void console_write(const char* bytes, size_t n) = 0;
  virtual uint8_t status_port() = 0;    // 0x3DA
  virtual uint8_t keyboard_port() = 0;  // 0x60
  // Reads of `port` returned the same value idle_reads(port) more times in a
  // row, with no other platform call between (0: never). `run` numbers the
  // runs of unchanged reads.
  virtual unsigned idle_reads(uint16_t port) const = 0;
  virtual void unchanged_reads(uint16_t port, uint64_t run) = 0;
  virtual void after_read(uint16_t /*port*/) {}
  // Any platform call of the main flow (the SDL machine publishes here).
  virtual void platform_call() {}
  virtual void mode_set() {}
  virtual void record_interrupt(int /*intno*/, const REGS& /*in*/) {}
  virtual void take_mouse(int* dx, int* dy, bool* left);
  virtual const DpmiFaults& dpmi_faults() const { static const DpmiFaults none; return none; }

  // --- shared
  uint8_t inp(uint16_t port);
  void outp(uint16_t port, uint8_t value);
  uint8_t* try_linear(uint32_t address, size_t length);
  int int386x(int intno, REGS* in, REGS* out, SREGS* sregs, RMREGS* rm);
  ScreenLayout layout() const;
  Hooks hooks;

  // Reset of the unchanged-read counter by any other call.
  void note_call() { same_reads_ = 0; }

  // Public for the machines and the tests.
  // Zeroed by calloc: fresh pages come zero from the system, so a machine
  // starts without touching megabytes it may never use.
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> conv;  // conventional memory
  std::unique_ptr<uint8_t[], Free> vram;  // the card's memory (the LFB)
  uint8_t dac[768] = {};
  VesaCardSpec card;
  VideoKind kind = VideoKind::Text;
  int mode_number = 3;  // 3, 0x13 or the VBE number
  const VesaModeSpec* vmode = nullptr;
  uint32_t start_x = 0, start_y = 0;
  bool lfb_mapped = false;
  uint32_t lfb_linear = 0;
  struct DosBlock {
    uint16_t segment, paragraphs, selector;
  };
  std::vector<DosBlock> dos;

 private:
  void int10(REGS* r, SREGS* s);  // real-mode register view
  void vbe(REGS* r, SREGS* s);
  void int31(REGS* in, REGS* out, SREGS* sregs, RMREGS* rm);
  void int33(REGS* in, REGS* out);
  void write_rom();

  uint8_t dac_write_index_ = 0, dac_write_comp_ = 0;
  uint8_t dac_read_index_ = 0, dac_read_comp_ = 0, dac_state_ = 0;
  uint8_t pic_mask_ = 0;
  int calls_alloc_ = 0, calls_free_ = 0, calls_rm_ = 0, calls_map_ = 0;
  uint16_t last_port_ = 0;
  uint8_t last_value_ = 0;
  unsigned same_reads_ = 0;
  uint64_t run_ = 0;
  bool mouse_left_ = false;
  int mouse_presses_ = 0;
  // Motion taken with a button query, kept for the next motion query.
  int mouse_dx_ = 0, mouse_dy_ = 0;
};

// The machine pc.h talks to; null when none runs.
extern Machine* current;
Machine& machine();  // aborts without one

// CP437 to UTF-8 of one byte (controls pass as they are).
const char* cp437_glyph(uint8_t byte);

}  // namespace pc::detail
