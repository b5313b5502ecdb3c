#pragma once
// The options window's two dealings with the skin library, kept apart from
// the window's controls (the skin library's names for text alignment are
// its own).

#include <optional>
#include <string>

class TComponent;
class TSeSkinEngine;

// Gives the engine (made under `owner` when null) the skin file; "" and a
// file that is not there give the plain look. A file the skin loader
// refuses leaves the look as it was, and why it was refused comes back.
std::optional<std::string> SetSkinFile(TComponent* owner, TSeSkinEngine*& engine, const std::string& file);
// Why the skin file cannot be loaded because it is not there, cannot be
// opened or is no regular file (the loader takes such a file for no skin at
// all), naming what is there instead; nothing when it is there.
std::optional<std::string> SkinFileMissing(const std::string& file);
// Whether the engine holds a skin (false: the plain look).
bool HoldsSkin(TSeSkinEngine* engine);
// Whether the skin file reads as a whole.
bool SkinFileLoads(const std::string& file);
