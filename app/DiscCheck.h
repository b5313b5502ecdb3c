#pragma once
// What the user is told when a drive cannot do what was asked because of
// its tray or its disc, and the Eject button, which opens the tray or closes
// it again as a drive's own button does.

#include <QString>
#include <cstdint>

#include "recorder/xrDrvLib.h"

// Empty when the selected drive holds a disc that is ready; else one
// sentence that names the drive and what stands in the way: its tray is
// open, it holds no disc, or why it is not ready. A window with words of
// its own for a drive without a disc gives them as `not_ready_text`; an
// open tray is always named. `state`, when given, receives what the drive
// said.
QString DiscProblem(TSCSIDevice& drive, const QString& not_ready_text = {}, TMediumState* state = nullptr);
// Empty when the disc in the selected drive can take a copy of `sectors`
// blocks as a new session: it is blank or appendable (or overwritable),
// the drive writes its kind, and it has that much free space. Else one sentence
// that names the drive, what stands in the way and what to do.
QString CopyDestinationProblem(TSCSIDevice& drive, std::int64_t sectors);
// DiscProblem shown in a message box, with the way to close an open tray
// from a window that has an Eject button; true when there was none.
bool ConfirmDiscReady(TSCSIDevice& drive);
// Closes the tray when it is open, else ejects the disc. A drive that does
// not move says why in a message box.
void ToggleTray(TSCSIDevice& drive);
