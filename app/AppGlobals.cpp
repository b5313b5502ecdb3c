#include "app/AppGlobals.h"

#include "app/Unit1.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "platform/core/IniFile.h"

namespace {

constexpr const char* kOptionFileName = "Option.ini";
constexpr const char* kSkinFolder = "Skins";

// Qt's dialogs keep their own settings (the file dialog its recent folders
// and view, the colour dialog its custom colours) in QtProject.conf in the
// user's settings folder: the program's go beside its options instead.
void KeepQtSettingsIn(const QString& dir) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
}

}  // namespace

TAppStrings& AppStrings() {
  static TAppStrings strings;
  return strings;
}

TAppForms& AppForms() {
  static TAppForms forms;
  return forms;
}

TSeSkinEngine* AppSkinEngine() {
  const TAppForms& forms = AppForms();
  return forms.Form1 ? forms.Form1->SeSkinEngine1 : forms.StandaloneSkinEngine;
}

QString TAppStrings::DataPath(const QString& relative) const { return AppDir + "/" + relative; }

QString TAppStrings::UserDataPath(const QString& relative) const { return UserDataDir + "/" + relative; }

QString TAppStrings::TempPath(const QString& name) const { return CacheDir + "/temp/" + name; }

QString TAppStrings::OptionFile() const { return ConfigDir + "/" + kOptionFileName; }

QString TAppStrings::OptionFileToRead() const {
  const QString own = OptionFile();
  const QString shipped = DataPath(kOptionFileName);
  return !QFileInfo::exists(own) && QFileInfo::exists(shipped) ? shipped : own;
}

QStringList TAppStrings::SkinFolders() const {
  QStringList folders{UserDataPath(kSkinFolder)};
  if (DataPath(kSkinFolder) != folders.first()) folders << DataPath(kSkinFolder);
  return folders;
}

QString TAppStrings::SkinFile(const QString& name) const {
  const QString file = name + ".mskn";
  // A link there is the user's skin even when it leads nowhere (a loop of
  // links, a file gone): loading it then names the user's file and why.
  for (const QString& folder : SkinFolders()) {
    const QFileInfo info(folder + "/" + file);
    if (info.exists() || info.isSymLink()) return info.filePath();
  }
  return DataPath(QString(kSkinFolder) + "/" + file);
}

void TAppStrings::UseSingleFolder(const QString& dir) {
  AppDir = ConfigDir = UserDataDir = CacheDir = dir;
  KeepQtSettingsIn(ConfigDir);
}

QString TAppStrings::HelpFile() const { return DataPath("help/index.html"); }

namespace {

// The program's own folder in one of the user's XDG folders.
QString UserFolder(QStandardPaths::StandardLocation location) {
  const QString base = QStandardPaths::writableLocation(location);
  return (base.isEmpty() ? QDir::homePath() : base) + "/burner";
}

}  // namespace

void SetProgramStrings(const QString& exe_path) {
  TAppStrings& s = AppStrings();
  s = TAppStrings{};
  QString dir = QFileInfo(exe_path).absolutePath();
  while (dir.endsWith('/')) dir.chop(1);
  s.AppDir = dir;
  s.ConfigDir = UserFolder(QStandardPaths::GenericConfigLocation);
  KeepQtSettingsIn(s.ConfigDir);
  s.UserDataDir = UserFolder(QStandardPaths::GenericDataLocation);
  s.CacheDir = UserFolder(QStandardPaths::GenericCacheLocation);
  s.SysDir = s.UserDataPath("System");
  // The version belongs to the installed program, not to the user.
  const TIniFile ini(s.DataPath(kOptionFileName).toStdString());
  s.ProductVersion = QString::fromStdString(ini.ReadString("General", "Version", "1.8"));
}
