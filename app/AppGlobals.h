#pragma once
// What every window of the application shares: the program-wide strings set
// when the start page is made (folders, product name and version, web and
// mail addresses) and the seven long-lived forms, so that one window can
// reach another. The forms themselves live in their own modules.

#include <QString>
#include <QStringList>

class TStartForm;
class TForm1;
class TSeSkinEngine;
class TScheduleForm;
class TBurningForm;
class TOptionForm;
class TAudioForm;
class TAudioBurningForm;

struct TAppStrings {
  // Folder of the executable, never ending in "/": the data shipped with the
  // program (skins, tips, help, default options), read and never written.
  QString AppDir;
  // The user's own folders, never ending in "/": settings (Option.ini, and
  // QtProject.conf, where Qt's dialogs keep theirs) in
  // $XDG_CONFIG_HOME/burner, data (Schedule/ and the skins the user added)
  // in $XDG_DATA_HOME/burner, scratch files (temp/) in
  // $XDG_CACHE_HOME/burner. An installed program in a folder nobody may
  // write works, and every user keeps settings of their own.
  QString ConfigDir;
  QString UserDataDir;
  QString CacheDir;
  // Where the audio burning process is copied before it runs.
  QString SysDir;
  QString ProductName = QStringLiteral("Vantor All to CD DVD Burner");
  QString ProductVersion = QStringLiteral("1.8");
  QString CompanyName = QStringLiteral("Tarnwick Software, Inc.");
  QString ProductURL = QStringLiteral("http://www.vantor-burner.com/");
  QString CompanyURL = QStringLiteral("http://www.tarnwick.com/");
  QString DownloadURL = QStringLiteral("http://www.vantor-burner.com/download/burnersetup.exe");
  QString SupportURL = QStringLiteral("http://www.vantor-burner.com/support.htm");
  QString ContactMail = QStringLiteral("contact@tarnwick.com");
  QString SalesMail = QStringLiteral("sales@tarnwick.com");
  QString BugReportMail = QStringLiteral("bugreport@tarnwick.com");
  QString AboutYears = QStringLiteral("2006-2009");

  // AppDir + "/help/index.html", the contents page of the help shipped
  // beside the program: an absolute path, so help opens whatever the
  // current folder.
  QString HelpFile() const;
  // AppDir + "/" + relative: a file shipped with the program.
  QString DataPath(const QString& relative) const;
  // UserDataDir + "/" + relative.
  QString UserDataPath(const QString& relative) const;
  // CacheDir + "/temp/" + name: the program's scratch files.
  QString TempPath(const QString& name) const;
  // The user's settings file, where the options are written.
  QString OptionFile() const;
  // The settings file the options are read from: the user's, else (on the
  // first start) the defaults shipped beside the program when there are
  // some, else the user's, which reads as empty.
  QString OptionFileToRead() const;
  // The folders skins are found in: the user's own first, then the shipped.
  QStringList SkinFolders() const;
  // The file of a skin by name: the user's own when there is one, else the
  // shipped one.
  QString SkinFile(const QString& name) const;
  // Every folder, the shipped one too, made `dir`: the previews and tests
  // keep a whole program's files (Qt's dialog settings too) in a scratch
  // folder.
  void UseSingleFolder(const QString& dir);
};

// The strings in force (filled by SetProgramStrings).
TAppStrings& AppStrings();

// Fills AppStrings from the executable's path and the XDG folders: AppDir is
// its folder without a trailing "/" (a program in "/" gives ""), the user's
// folders follow XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME (else
// ~/.config, ~/.local/share and ~/.cache), SysDir is UserDataDir/System,
// ProductVersion [General] "Version" of the Option.ini shipped in AppDir
// ("1.8" when missing). Qt's dialogs keep their settings in ConfigDir from
// then on.
void SetProgramStrings(const QString& exe_path);

// The seven forms made at start, each kept for the whole run. A form that is
// not made (a test that builds only some of them) stays null.
struct TAppForms {
  TStartForm* StartForm = nullptr;
  TForm1* Form1 = nullptr;
  TScheduleForm* ScheduleForm = nullptr;
  TBurningForm* BurningForm = nullptr;
  TOptionForm* OptionForm = nullptr;
  TAudioForm* AudioForm = nullptr;
  TAudioBurningForm* AudioBurningForm = nullptr;
  // The skin engine of windows shown without a main window (previews).
  TSeSkinEngine* StandaloneSkinEngine = nullptr;
};

TAppForms& AppForms();

// The main window's skin engine, which every skinned control names; without
// a main window, the standalone engine (null: the window is plain).
TSeSkinEngine* AppSkinEngine();
