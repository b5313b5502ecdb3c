#pragma once
// The X server's keyboard auto-repeat: how long a held key waits before it
// repeats and how often it repeats then, as the keyboard extension (XKB)
// keeps them for the core keyboard (what `xset r rate` and the desktop's
// keyboard settings change). Asked over Qt's own connection, through the
// XKB library Qt's platform plugin loaded; nothing off X.

#include <optional>

namespace x11 {

struct KeyboardRepeat {
  int delay_ms;     // from the press to the first repeat
  int interval_ms;  // between repeats
};

// Asked anew on each call (one round trip); nothing when the program does
// not run on X, the server has no XKB or the library is not loaded.
std::optional<KeyboardRepeat> KeyboardRepeatSettings();

}  // namespace x11
