#include "app/OptionSkins.h"

#include <unistd.h>

#include <exception>

#include "platform/core/FileUtils.h"
#include "skin/se_engine.h"
#include "skin/se_skinsource.h"

std::optional<std::string> SetSkinFile(TComponent* owner, TSeSkinEngine*& engine, const std::string& file) {
  if (!engine) engine = Create<TSeSkinEngine>(owner);
  try {
    engine->SetSkinFile(file);
  } catch (const std::exception& e) {
    // The engine keeps the skin it had.
    return std::string(e.what());
  }
  return std::nullopt;
}

std::optional<std::string> SkinFileMissing(const std::string& file) {
  // Opened, not only looked at: the reason then names what is there instead
  // (a folder, a FIFO, a device) or why it cannot be read.
  std::string why;
  const int fd = OpenRegularFileForReading(file, why);
  if (fd < 0) return "Cannot load the skin file \"" + file + "\". " + why;
  ::close(fd);
  return std::nullopt;
}

bool HoldsSkin(TSeSkinEngine* engine) { return engine && engine->Source().Count() > 0; }

bool SkinFileLoads(const std::string& file) {
  try {
    TSeSkinSource trial;
    trial.LoadFromFile(file);
    return trial.Count() > 0;
  } catch (const std::exception&) {
    return false;
  }
}
