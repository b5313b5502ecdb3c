#pragma once
// What the user is told when a drive cannot do what was asked because of
// its tray or its disc, and the Eject button, which opens the tray or closes
// it again as a drive's own button does.

#include <QString>

#include "recorder/xrDrvLib.h"

// Empty when the selected drive holds a disc that is ready; else one
// sentence that names the drive and what stands in the way: its tray is
// open, it holds no disc, or why it is not ready. A window with words of
// its own for a drive without a disc gives them as `not_ready_text`; an
// open tray is always named. `state`, when given, receives what the drive
// said.
QString DiscProblem(TSCSIDevice& drive, const QString& not_ready_text = {}, TMediumState* state = nullptr);
// DiscProblem shown in a message box, with the way to close an open tray
// from a window that has an Eject button; true when there was none.
bool ConfirmDiscReady(TSCSIDevice& drive);
// Closes the tray when it is open, else ejects the disc. A drive that does
// not move says why in a message box.
void ToggleTray(TSCSIDevice& drive);
