// Small generated modules for the sound tests and the fuzz corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct Sync {
  uint32_t param, position, row;
  bool operator==(const Sync& o) const { return param == o.param && position == o.position && row == o.row; }
};

// An XM with W commands around a pattern delay, a row loop, a pattern break
// and a position jump (speed 3, 125 BPM: 20 ms ticks). `first_pass` is the
// order in which one pass of the song calls the sync callback.
std::vector<uint8_t> sync_xm();
std::vector<Sync> sync_xm_first_pass();

// The same song as an S3M (W is command 23).
std::vector<uint8_t> sync_s3m();
std::vector<Sync> sync_s3m_first_pass();

// A four-channel "M.K." module with one pattern and one sample.
std::vector<uint8_t> small_mod();

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace fixtures
