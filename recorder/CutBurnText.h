#pragma once
// What a burn that stopped part way (a write error, an Abort) left on the
// disc, in the words the logs give it. The data burn's write thread and the
// audio burning process both tell a cut track the same way.

#include <cstdint>
#include <string>

#include "recorder/xrDrvLib.h"

// "a partial track 2: 540 of 2,690 blocks written"; `total` may be empty,
// and a track of number 0 (not known) is not numbered.
std::string PartialTrackWords(int track, const std::string& written, const std::string& total);
// The end of every text about a disc whose last session was left open.
inline constexpr char kDiscUnfinished[] = "the disc is unfinished";

// What the write thread saw of a data burn (a compilation or an image
// file) that stopped after it began to write, and what the drive said of
// the disc afterwards.
struct TCutBurn {
  TDiscType Type = dtUnknown;
  bool Image = false;             // an image file, written from sector 0
  std::int64_t Start = 0;         // the track's first sector
  std::int64_t TrackSectors = 0;  // sectors the track was to hold
  std::int64_t Written = 0;       // sectors of it the drive took
  // Sequential media: the track's number, and the sectors reserved for it
  // (DVD-R; 0 for a track that grows as it is written).
  int Track = 0;
  std::int64_t Reserved = 0;
  // READ DISC INFORMATION after the burn: the disc status (0 blank, 1
  // appendable, 2 closed) and the last session's state (1 incomplete, 3
  // complete); -1 when the drive did not answer.
  int DiscStatus = -1;
  int LastSessionState = -1;
  // Overwritable media: the first block held volume descriptors, which
  // were kept back to go last (an image file may hold none).
  bool DescriptorsHeld = false;
  // Overwritable media: the drive took the volume descriptors that make
  // the new volume the disc's (they go last), and failed after them.
  bool DescriptorsSent = false;
};

// One or more sentences, each ending with a full stop: how much of the
// track is on the disc, whether its session is open, whether the disc can
// take another burn, and on an overwritable disc whether its earlier
// contents are still there.
std::string WhatACutBurnLeft(const TCutBurn& cut);
