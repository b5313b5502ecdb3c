// Memory streams as bytes: one filled with given bytes and read from its
// start, and the bytes one holds.

#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Streams.h"

inline TMemoryStream& Fill(TMemoryStream& s, const std::vector<std::uint8_t>& bytes) {
  s.Clear();
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  s.SetPosition(0);
  return s;
}

inline std::vector<std::uint8_t> Contents(TMemoryStream& s) { return {s.Memory(), s.Memory() + s.Size()}; }
