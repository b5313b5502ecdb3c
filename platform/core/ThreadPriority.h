// The host's thread priorities, one type for every library that lets its
// caller choose how a worker thread of its own is scheduled.
#pragma once

#include <cstdint>

enum TThreadPriority : std::uint8_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };
