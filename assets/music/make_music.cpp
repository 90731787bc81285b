#include <cstdio>
#include "xm_writer.h"
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  xm::Module m;
  m.channels = 4;
  m.orders = {0};
  m.patterns.emplace_back(64, 4);
  xm::Instrument ins;
  ins.name = "x";
  xm::Sample s;
  for (int i = 0; i < 128; i++) s.data.push_back(int16_t(i < 64 ? 8000 : -8000));
  s.loop_type = 1; s.loop_length = 128;
  ins.samples.push_back(s);
  m.instruments.push_back(ins);
  m.patterns[0].at(0, 0).note = 49; m.patterns[0].at(0, 0).instrument = 1;
  auto b = xm::write(m);
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  std::fwrite(b.data(), 1, b.size(), f);
  return std::fclose(f) == 0 ? 0 : 1;
}
