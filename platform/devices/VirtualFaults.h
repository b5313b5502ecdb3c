#pragma once
// The faults a virtual recorder has been told to play back, and the
// decision, command by command, of which one fires.

#include <optional>
#include <string>
#include <vector>

#include "platform/devices/ScsiTarget.h"
#include "platform/devices/VirtualRecorder.h"

class VirtualDisc;

class VirtualFaults {
 public:
  std::vector<VirtualFault> list;

  // Drops the faults whose while-file is gone; true when any was.
  bool DropReleased();
  // Before the drive looks at a command: a medium removal coming due (done
  // on `disc` at once), then a time-out, BUSY or injected sense for it.
  // Returns the answer that replaces the command's own.
  std::optional<ScsiResult> BeforeCommand(const ScsiCommand& command, VirtualDisc& disc, bool& changed);
  // How long the drive takes over `command` before it carries it out (a
  // hold for it coming due); 0 for no hold.
  std::uint32_t HoldMs(const ScsiCommand& command, bool& changed);
  // For commands that need a ready medium: NOT READY while polls remain.
  std::optional<ScsiResult> NotReady(bool& changed);
  // For READ TRACK INFORMATION's answer that names a next writable
  // address: true when it is to say none.
  bool HideNextWritable(bool& changed);
  // For WRITE(10) of `count` blocks at `lba`.
  std::optional<ScsiResult> WriteError(std::uint32_t lba, std::uint32_t count, bool& changed);

 private:
  // Counts down `after` and `count`; true when the fault fires now.
  bool Fire(std::size_t index, bool& changed);
};

// A fault as one state-file value ("sense opcode=2A key=3 asc=0C ascq=00 count=2",
// "hold opcode=35 ms=3000 count=1", "sense opcode=51 key=2 asc=04 ascq=01
// count=36 while=/tmp/not-ready", "sense opcode=35 key=3 asc=0C ascq=00 deferred
// count=1": the flush is taken and its error told to the next command)
// and back; Parse returns an error text on failure.
std::string FormatFault(const VirtualFault& fault);
std::optional<std::string> ParseFault(const std::string& text, VirtualFault& fault);
