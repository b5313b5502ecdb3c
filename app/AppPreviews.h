#pragma once
// Windows of the application's windows that gui-preview (scripts/screenshot)
// shows by name. Each window is registered under a short name; a skinned
// variant carries the skin's name after a colon.

#include <QString>
#include <memory>

class TCustomForm;

void RegisterAppPreviewWindows();

// Points the drive map at one virtual recorder with a blank DVD+R in a
// scratch folder, so that a preview never scans or writes the user's drives.
void UsePreviewDrives();
// The audio CD window wearing `skin` (none: plain), as "audio-<skin>" shows it.
std::unique_ptr<TCustomForm> AudioWindowPreview(const QString& skin);
