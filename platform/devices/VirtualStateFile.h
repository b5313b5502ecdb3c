#pragma once
// The virtual recorder's state file: a versioned text file of "key = value"
// lines beside the disc image. Every value is checked when it is read; a
// file that is damaged, truncated or from a newer version is refused with a
// message that names the file and the line.
//
//   # burner virtual recorder state
//   version = 1
//   image = disc.img
//   medium = cd-r
//   tray = closed
//   capacity = 359849
//   closed_sessions = 1
//   finalized = 0
//   formatted = 0
//   written_extent = 0
//   timing = 100                          (percent of a real drive's time to format or blank)
//   write_timing = 0                      (percent of a real drive's time to write; 0: at once)
//   operation = none                      (or: format|blank <start ms> <end ms>)
//   track = 1 1 0 0 1200 closed runout 2  (number session start reserved recorded open|closed,
//                                          then [audio|pregap BLOCKS] [runout BLOCKS])
//   fault = sense opcode=2A key=3 asc=0C ascq=00 count=1
//   fault = hold opcode=35 ms=3000 count=1  (the command takes 3 s, then is carried out)
//   fault = busy count=always while=/tmp/x  (until the file /tmp/x is gone)
//   fault = sense opcode=35 key=3 asc=0C ascq=00 deferred count=1
//                                         (the flush is taken; the next command
//                                          of any kind reports its error, 71h)

#include <string>

#include "platform/devices/VirtualDisc.h"
#include "platform/devices/VirtualFaults.h"

inline constexpr int kVirtualStateVersion = 1;

// Reads the state into `disc` and `faults`; `image` receives the image path
// the file names (resolved against the file's folder). Raises EFOpenError
// when the file cannot be opened and EConvertError when it is invalid.
void LoadVirtualState(const std::string& path, VirtualDisc& disc, VirtualFaults& faults, std::string& image);
// Writes the state through a temporary file renamed over the old one.
// Raises EFCreateError / EWriteError.
void SaveVirtualState(const std::string& path, const VirtualDisc& disc, const VirtualFaults& faults);
// The text of the state file at `path` for `disc`, whose image is at `image`.
std::string VirtualStateText(const std::string& path, const std::string& image, const VirtualDisc& disc,
                             const VirtualFaults& faults);
// Why a state file at `path` could not name the image `image` so that it
// reads back (a line of the file holds one value, without the blanks at its
// ends); empty when it can.
std::string UnstorableImageName(const std::string& path, const std::string& image);
// True when the file starts like a state file (for `vdrive list`).
bool LooksLikeVirtualState(const std::string& path);
