#pragma once
// What a burn that stopped part way (a write error, an Abort, a flush or a
// close the drive failed) left on the disc, in the words every teller gives
// it: the burn dialog's log, the quit question, the line on stderr at the
// program's end, the schedule's log and the audio burning process.

#include <cstdint>
#include <string>

#include "recorder/xrDrvLib.h"

// "a partial track 2: 540 of 2,690 blocks written"; `total` may be empty,
// and a track of number 0 (not known) is not numbered.
std::string PartialTrackWords(int track, const std::string& written, const std::string& total);
// The end of every text about a disc whose last session was left open.
inline constexpr char kDiscUnfinished[] = "the disc is unfinished";

// How far a data burn had come when it was cut.
enum class TCutStage {
  Data,         // the track's blocks were going to the drive
  Flush,        // all of them went; the drive failed to write them out of its cache
  Recognition,  // they were written; what was held back to go last failed (overwritable media)
  Close,        // all was written; the drive failed to close the track, session or disc
};

// What the write thread saw of a data burn (a compilation or an image
// file) that stopped after it began to write, and what the drive said of
// the disc afterwards.
struct TCutBurn {
  TDiscType Type = dtUnknown;
  TCutStage Stage = TCutStage::Data;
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
  // Overwritable media: the image's UDF recognition sectors or anchors were
  // held back too, and whether the drive failed on an anchor after it had
  // written the volume descriptors (the ISO 9660 volume whole).
  bool UdfHeld = false;
  bool AnchorRefused = false;
};

// One or more sentences, each ending with a full stop: how much of the
// track is on the disc, whether its session is open, whether the disc can
// take another burn, and on an overwritable disc whether its earlier
// contents are still there.
std::string WhatACutBurnLeft(const TCutBurn& cut);

// What an Abort would leave of a data burn under way, for a question put
// before it, going on after "it is stopped as its Abort stops it: ". `type`
// is the disc's (dtUnknown when not known), `image` an image written from
// sector 0, `earlier` a new session after an earlier volume on the disc.
std::string WhatAnAbortWouldLeave(TDiscType type, bool image, bool earlier);
// The same for an audio burn: its Abort fills the cut track up and closes
// the track and the session.
std::string WhatAnAudioAbortLeaves();

// What the audio burning process tells of the disc it cut, in its status and
// on stderr: the tracks held whole, and the one cut (`PartialTrack`, from 0;
// -1 for none) with its length and that of the whole track (`Duration`
// words, "1:02"; empty when not known).
struct TCutAudioBurn {
  int TracksWritten = 0;
  int PartialTrack = -1;
  std::string PartialLength;
  std::string PartialTrackLength;
  bool PartialClosed = false;
  bool SessionClosed = false;
};
// After a failure: the cut track is left open, and its session with it.
std::string WhatAFailedAudioBurnLeft(const TCutAudioBurn& cut);
// After an Abort: the cut track filled up and closed, unless it says not.
std::string WhatAnAbortedAudioBurnLeft(const TCutAudioBurn& cut);
