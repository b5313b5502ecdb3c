#pragma once
// Windows of the application's windows that gui-preview (scripts/screenshot)
// shows by name. Each window is registered under a short name; a skinned
// variant carries the skin's name after a colon.

#include <QString>
#include <memory>

class TCustomForm;

void RegisterAppPreviewWindows();

// The audio CD window wearing `skin` (none: plain), as "audio-<skin>" shows it.
std::unique_ptr<TCustomForm> AudioWindowPreview(const QString& skin);
