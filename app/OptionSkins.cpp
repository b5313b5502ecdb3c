#include "app/OptionSkins.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>

#include "platform/core/Exceptions.h"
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
  struct stat info;
  if (::stat(file.c_str(), &info) != 0)
    return "Cannot load the skin file \"" + file + "\". " + SysErrorMessage(errno);
  if (!S_ISREG(info.st_mode)) return "Cannot load the skin file \"" + file + "\". It is not a regular file";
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
