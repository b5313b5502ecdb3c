#include "app/Option.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cmath>
#include <string_view>

#include "app/AppGlobals.h"
#include "app/Audio.h"
#include "app/Burning.h"
#include "app/OptionSkins.h"
#include "app/SkinnedPlacing.h"
#include "app/StartBackground.h"
#include "app/Unit1.h"
#include "app/schedule.h"
#include "app/start.h"
#include "effects/QRXFillObject.h"
#include "effects/QRXPanels.h"
#include "platform/core/Formats.h"
#include "platform/core/IniFile.h"
#include "platform/core/StderrLines.h"
#include "platform/core/StringList.h"
#include "platform/gui/Application.h"
#include "platform/gui/Autostart.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Picture.h"
#include "platform/gui/Shell.h"
#include "platform/gui/Sound.h"
#include "platform/gui/Spin.h"
#include "platform/gui/StdCtrls.h"
#include "recorder/xrCDBC.h"
#include "skin/se_skinform.h"
#include "skin/se_tabsheets.h"

TProgramOptions& ProgramOptions() {
  static TProgramOptions options;
  return options;
}

namespace {

// The skin the program wears until the user chooses another.
const QString kDefaultSkin = QStringLiteral("devoir");
// The longest skin name: with ".mskn" it is a file name of at most 255 bytes.
constexpr qsizetype kLongestSkinName = 250;

std::string SkinFilePath(const QString& name) {
  return name == "None" ? std::string() : AppStrings().SkinFile(name).toStdString();
}

std::string Bool(bool value) { return value ? "1" : "0"; }

// Whether a stored value is a whole number, as a flag is kept.
bool IsWholeNumber(const std::string& text) {
  int value;
  return TryStrToInt(Trim(text), value);
}

// Whether a stored value is a colour as the swatches keep it: red, green
// and blue in the low three bytes.
bool IsColourNumber(const std::string& text) {
  int value;
  return TryStrToInt(Trim(text), value) && value >= 0 && value <= 0xFFFFFF;
}

// The name of the copy kept of an Option.ini that was not understood.
QString UnreadCopyName(const QString& file) { return file + ".bak"; }

// At most this many items are named in the box; the rest are counted.
constexpr int kNamedAtMost = 12;

// The session number as the program keeps it (one signed byte); nothing
// for text that is not such a number.
std::optional<int> SessionNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok || value < -128 || value > 127) return std::nullopt;
  return value;
}

TSeSkinCheckBox* Check(TWinControl* parent, int left, int top, const QString& caption, int width = 440) {
  return PlaceSkinned<TSeSkinCheckBox>(parent, left, top, width, 19, caption);
}

}  // namespace

TOptionForm::TOptionForm(TComponent* owner) : TForm(owner) {
  SetCaption("Option");
  SetFormStyle(fsStayOnTop);
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  BuildLayout();
  BindKeys();
}

TOptionForm::~TOptionForm() = default;

QString TOptionForm::FileName() { return AppStrings().OptionFile(); }

void TOptionForm::BuildLayout() {
  // The frame first: the client size is the one inside its band.
  SeSkinForm1 = Create<TSeSkinForm>(this);
  SeSkinForm1->SetBorderIcons(kbiClose);
  SeSkinForm1->SetSkinObject("Form");
  SeSkinForm1->SetSkinEngine(AppSkinEngine());
  SetClientWidth(500);
  SetClientHeight(420);
  pgcOption = PlaceSkinned<TSeSkinPageControl>(this, 8, 8, 484, 368);
  auto sheet = [this](const QString& caption) {
    auto* page = Create<TSeCustomTabSheet>(this);
    page->SetCaption(caption);
    page->SetTabControl(pgcOption);
    return page;
  };
  tsGeneral = sheet("&General");
  tsBurning = sheet("&Burning");
  tsSchedule = sheet("&Schedule");
  tsSound = sheet("S&ound");
  tsSkin = sheet("&Interface && Skins");
  BuildGeneral();
  BuildBurning();
  BuildSchedule();
  BuildSound();
  BuildSkin();
  tsBurning->OnShow = [this](TControl*) { tsBurningShow(); };

  btnOK = PlaceSkinned<TSeSkinButton>(this, 316, 386, 80, 25, "&OK");
  btnOK->SetDefault(true);
  btnOK->OnClick = [this](TControl*) { btnOKClick(); };
  btnCancel = PlaceSkinned<TSeSkinButton>(this, 410, 386, 80, 25, "&Cancel");
  btnCancel->SetCancel(true);
  btnCancel->OnClick = [this](TControl*) { btnCancelClick(); };

  OpenDialog1 = Create<TOpenDialog>(this);
  OpenDialog1->Filter = "Skin files (*.mskn)|*.mskn";
  SaveDialog1 = Create<TSaveDialog>(this);
  SaveDialog1->Filter = "Skin files (*.mskn)|*.mskn";
  SaveDialog1->DefaultExt = "mskn";
  OpenDialog2 = Create<TOpenPictureDialog>(this);
  OpenDialog2->Filter = "Bitmap (*.bmp)|*.bmp";
  OpenDialog3 = Create<TOpenDialog>(this);
  OpenDialog3->Filter = "*.mp3 ; *.wmv ; *.wav ; *.mid|*.mp3;*.wma;*.wav;*.mid";
  ColorDialog1 = Create<TColorDialog>(this);
  pgcOption->SetActivePageIndex(0);
}

void TOptionForm::BuildGeneral() {
  TSeCustomTabSheet* p = tsGeneral;
  chkEjectNoDisc = Check(p, 12, 12, "Auto eject the drive if there is no disc in it.");
  chkEjectDone = Check(p, 12, 36, "Auto eject the drive when Burning or Erasing done. (Recommended)");
  chkEjectDone->SetChecked(true);
  chkExit = Check(p, 12, 60, "Exit program when burning is finished.");
  chkClose = Check(p, 12, 84, "Close Computer when burning is finished.");
  auto* group = PlaceSkinned<TSeSkinGroupBox>(p, 12, 112, 448, 100, "Software Buffer Size:");
  edtBuffer = PlaceSkinned<TSeSkinSpinEdit>(group, 12, 26, 64, 22);
  edtBuffer->SetMinValue(1);
  edtBuffer->SetMaxValue(50);
  edtBuffer->SetValue(6);
  PlaceSkinned<TSeSkinLabel>(group, 82, 29, 24, 16, "MB");
  tkbBuffer = PlaceSkinned<TSeSkinTrackBar>(group, 120, 20, 316, 36);
  tkbBuffer->SetMin(1);
  tkbBuffer->SetMax(50);
  tkbBuffer->SetPosition(6);
  PlaceSkinned<TSeSkinLabel>(group, 124, 64, 80, 16, "Min: 1MB");
  auto* max = PlaceSkinned<TSeSkinLabel>(group, 356, 64, 80, 16, "Max: 50MB");
  max->SetAutoSize(false);
  max->SetAlignment(taRightJustify);
  // The two show one value: the bar follows the edit's buttons and keys,
  // the edit follows the bar under the mouse.
  auto edit_to_bar = [this] { tkbBuffer->SetPosition(static_cast<int>(std::lround(edtBuffer->Value()))); };
  edtBuffer->OnUpClick = [edit_to_bar](TControl*) { edit_to_bar(); };
  edtBuffer->OnDownClick = [edit_to_bar](TControl*) { edit_to_bar(); };
  edtBuffer->OnKeyUp = [edit_to_bar](TControl*, int&, TShiftState) { edit_to_bar(); };
  edtBuffer->OnChange = [edit_to_bar](TControl*) { edit_to_bar(); };
  auto bar_to_edit = [this] {
    if (std::lround(edtBuffer->Value()) != tkbBuffer->Position()) edtBuffer->SetValue(tkbBuffer->Position());
  };
  tkbBuffer->OnMouseMove = [bar_to_edit](TControl*, TShiftState, int, int) { bar_to_edit(); };
  tkbBuffer->OnChange = [bar_to_edit](TControl*) { bar_to_edit(); };
  chkTip = Check(p, 12, 228, "Display Everyday Tips.");
  chkTip->SetChecked(true);
  chkDetect = Check(p, 12, 252, "Auto check the latest version. (Network support needed.)");
}

void TOptionForm::BuildBurning() {
  TSeCustomTabSheet* p = tsBurning;
  cJoliet = Check(p, 12, 12, "Joliet File System", 200);
  cJoliet->SetHint("Long File Name");
  cJoliet->SetChecked(true);
  cCloseDisc = Check(p, 12, 38, "Close Disc (Finalize)", 200);
  cCloseDisc->SetChecked(true);
  cImportSession = Check(p, 12, 64, "Import Session", 120);
  eSession = PlaceSkinned<TSeSkinEdit>(p, 136, 62, 60, 22);
  eSession->SetText("0");
  eSession->SetHint("Session Number to Import; for Last Session enter -1");
  cUnderrunProtection = Check(p, 12, 90, "Underrun Protection", 200);
  cUnderrunProtection->SetChecked(true);
  cTestWrite = Check(p, 12, 116, "Test Write", 200);
  cQuickSaveISO = Check(p, 12, 142, "Quick Save .ISO", 200);
  cBootable = Check(p, 240, 12, "Bootable", 200);
  labBootImage = PlaceSkinned<TSeSkinLabel>(p, 258, 34, 200, 16);
  labBootImage->SetAutoSize(false);
  cShowFiles = Check(p, 240, 64, "Show files before burning", 220);
  cArchiveOnly = Check(p, 240, 90, "Archive files only && Clear Archive Bit", 230);
  cOPC = Check(p, 240, 116, "Perform OPC", 200);
  cCloseTrack = Check(p, 240, 142, "CloseTrack", 200);
  cCloseTrack->SetChecked(true);
}

void TOptionForm::BuildSchedule() {
  TSeCustomTabSheet* p = tsSchedule;
  chkAutoExe = Check(p, 12, 12, "Start when I log in, to run the backup tasks. (Strongly recommended.)");
  chkAutoExe->SetChecked(true);
  chkLog = Check(p, 12, 38, "Record Log. (Recommended.)", 250);
  chkLog->SetChecked(true);
  btnShowLog = PlaceSkinned<TSeSkinButton>(p, 280, 34, 90, 25, "&Show Log");
  btnShowLog->OnClick = [](TControl*) {
    const QString log = AppStrings().UserDataPath("Schedule/Log.txt");
    if (QFileInfo::exists(log))
      Shell().Open(log);
    else
      MessageBox("No available LOG yet.", "Information", MB_OK | MB_ICONINFORMATION);
  };
  PlaceSkinned<TSeSkinLabel>(p, 12, 72, 80, 16, "Select Drive:");
  cmbDrive = PlaceSkinned<TSeSkinComboBox>(p, 100, 68, 300, 22);
  cmbDrive->SetComboStyle(kcsDropDownList);
  auto* running = PlaceSkinned<TSeSkinGroupBox>(p, 12, 102, 448, 96, "When the schedule task is running:");
  chkInform = Check(running, 12, 22, "Inform me when the schedule task starts.", 420);
  rdbShow = PlaceSkinned<TSeSkinRadioButton>(running, 12, 46, 300, 19, "Show burning window.");
  rdbHide = PlaceSkinned<TSeSkinRadioButton>(running, 12, 70, 300, 19, "Hide burning window.");
  rdbHide->SetChecked(true);
  auto* not_ready =
      PlaceSkinned<TSeSkinGroupBox>(p, 12, 208, 448, 74, "If the drive is not ready when the schedule task starts:");
  rdbQuery = PlaceSkinned<TSeSkinRadioButton>(not_ready, 12, 22, 300, 19, "Query. (Recommended.)");
  rdbQuery->SetChecked(true);
  rdbCancel = PlaceSkinned<TSeSkinRadioButton>(not_ready, 12, 46, 300, 19, "Cancel the task.");
}

void TOptionForm::BuildSound() {
  TSeCustomTabSheet* p = tsSound;
  struct SoundEvent {
    TSoundRow* row;
    const char* caption;
  } const events[] = {
      {&Burning, "Play sound when burning done."},
      {&Erasing, "Play sound when erasing done."},
      {&Copy, "Play sound when copy disc done."},
      {&ISO, "Play sound when build ISO done."},
      {&ScheduleStart, "Play sound when schedule task start."},
      {&ScheduleDone, "Play sound when schedule task done."},
  };
  int top = 6;
  int group = 1;
  for (const SoundEvent& event : events) {
    TSoundRow& row = *event.row;
    row.Check = Check(p, 12, top, event.caption, 300);
    // Each event's two radio buttons form a group of their own.
    row.Default = PlaceSkinned<TSeSkinRadioButton>(p, 32, top + 22, 70, 19, "Default");
    row.Custom = PlaceSkinned<TSeSkinRadioButton>(p, 108, top + 22, 70, 19, "Custom");
    row.Default->SetGroupIndex(group);
    row.Custom->SetGroupIndex(group);
    ++group;
    row.File = PlaceSkinned<TSeSkinEditButton>(p, 180, top + 20, 280, 22);
    row.File->SetGlyphKind(gkEllipsis);
    row.File->SetButtonHint("Select sound file");
    row.File->SetButtonShowHint(true);
    row.Check->SetChecked(true);
    row.Default->SetChecked(true);
    TSeSkinEditButton* edit = row.File;
    row.File->OnButtonClick = [this, edit](TControl*) {
      if (OpenDialog3->Execute()) edit->SetText(OpenDialog3->FileName);
    };
    top += 44;
  }
  ScheduleStart.Check->SetChecked(false);
  chkBurnDone = Burning.Check, rdbDB = Burning.Default, rdbCB = Burning.Custom, edtCB = Burning.File;
  chkEraseDone = Erasing.Check, rdbDE = Erasing.Default, rdbCE = Erasing.Custom, edtCE = Erasing.File;
  chkCopyDone = Copy.Check, rdbDC = Copy.Default, rdbCC = Copy.Custom, edtCC = Copy.File;
  chkISODone = ISO.Check, rdbDI = ISO.Default, rdbCI = ISO.Custom, edtCI = ISO.File;
  chkScheduleStart = ScheduleStart.Check, rdbDSS = ScheduleStart.Default, rdbCSS = ScheduleStart.Custom,
  edtCSS = ScheduleStart.File;
  chkScheduleDone = ScheduleDone.Check, rdbDSD = ScheduleDone.Default, rdbCSD = ScheduleDone.Custom,
  edtCSD = ScheduleDone.File;

  PlaceSkinned<TSeSkinLabel>(p, 12, top + 10, 70, 16, "Test Sound:");
  cmbSound = PlaceSkinned<TSeSkinComboBox>(p, 84, top + 6, 150, 22);
  cmbSound->SetComboStyle(kcsDropDownList);
  for (const char* item : {"Burning done", "Erasing done", "Copy disc done", "Build ISO done", "Schedule task start",
                           "Schedult task done"})
    cmbSound->Items()->Add(item);
  cmbSound->SetItemIndex(0);
  btnPlay = PlaceSkinned<TSeSkinButton>(p, 240, top + 4, 56, 25, "Play");
  btnPause = PlaceSkinned<TSeSkinButton>(p, 300, top + 4, 108, 25, "Pause \\ Resume");
  btnStop = PlaceSkinned<TSeSkinButton>(p, 412, top + 4, 52, 25, "Stop");
  btnPlay->OnClick = [this](TControl*) { PlayTest(); };
  btnPause->OnClick = [](TControl*) {
    if (!Sounds().Resume()) Sounds().Pause();
  };
  btnStop->OnClick = [](TControl*) {
    if (Sounds().Playing()) Sounds().Stop();
  };
}

void TOptionForm::BuildSkin() {
  TSeCustomTabSheet* p = tsSkin;
  auto* skins = PlaceSkinned<TSeSkinGroupBox>(p, 12, 8, 448, 150, "Select a skin");
  ltbSkin = PlaceSkinned<TSeSkinListBox>(skins, 12, 22, 280, 118);
  btnImport = PlaceSkinned<TSeSkinButton>(skins, 304, 22, 130, 25, "&Import Skins");
  btnExport = PlaceSkinned<TSeSkinButton>(skins, 304, 54, 130, 25, "&Export Skins");
  btnDelete = PlaceSkinned<TSeSkinButton>(skins, 304, 86, 130, 25, "&Delete Skins");
  btnImport->OnClick = [this](TControl*) {
    if (!OpenDialog1->Execute()) return;
    const QString target = AppStrings().UserDataPath("Skins/" + QFileInfo(OpenDialog1->FileName).fileName());
    QDir().mkpath(AppStrings().UserDataPath("Skins"));
    QFile::copy(OpenDialog1->FileName, target);  // an existing skin of that name is kept
    FillSkinList();
  };
  btnExport->OnClick = [this](TControl*) {
    const int index = ltbSkin->ItemIndex();
    if (index <= 0) return;  // "None" has no file
    const QString source = AppStrings().SkinFile(ltbSkin->Items()->Strings(index));
    if (!SaveDialog1->Execute()) return;
    QFile::copy(source, SaveDialog1->FileName);
  };
  btnDelete->OnClick = [this](TControl*) {
    const int index = ltbSkin->ItemIndex();
    if (index <= 0) return;
    const QString name = ltbSkin->Items()->Strings(index);
    const QString own = AppStrings().UserDataPath("Skins/" + name + ".mskn");
    if (!QFileInfo::exists(own)) {
      MessageBox("The skin \"" + name + "\" comes with the program and cannot be deleted.", "Information",
                 MB_OK | MB_ICONINFORMATION);
      return;
    }
    if (MessageBox("Are you sure to delete the skin?", "Information", MB_YESNO | MB_ICONINFORMATION) != IDYES)
      return;
    QFile::remove(own);
    // A shipped skin of the same name shows again.
    FillSkinList();
  };

  auto* back = PlaceSkinned<TSeSkinGroupBox>(p, 12, 168, 448, 150, "Backgound of start window");
  rdbColor = PlaceSkinned<TSeSkinRadioButton>(back, 12, 24, 120, 19, "Color");
  rdbGradient = PlaceSkinned<TSeSkinRadioButton>(back, 12, 58, 120, 19, "Color gradient");
  rdbImage = PlaceSkinned<TSeSkinRadioButton>(back, 12, 114, 80, 19, "Image");
  rdbColor->SetChecked(true);
  auto swatch = [back](int left, int top, TColor color) {
    auto* panel = Place<TPanel>(back, left, top, 40, 20);
    panel->SetBevelOuter(bvLowered);
    panel->SetColor(color);
    return panel;
  };
  auto colour_button = [this, back](int left, int top, TPanel* swatch) {
    auto* button = PlaceSkinned<TSeSkinButton>(back, left, top, 26, 22, "...");
    button->SetHint("Select color");
    button->SetShowHint(true);
    button->OnClick = [this, swatch](TControl*) {
      ColorDialog1->Color = swatch->Color();
      if (ColorDialog1->Execute()) swatch->SetColor(ColorDialog1->Color);
    };
    return button;
  };
  sctColor = swatch(150, 22, 14653050);
  btnColor = colour_button(194, 21, sctColor);
  PlaceSkinned<TSeSkinLabel>(back, 150, 60, 80, 16, "Top color:");
  sctTop = swatch(240, 56, 255);
  btnTop = colour_button(284, 55, sctTop);
  PlaceSkinned<TSeSkinLabel>(back, 150, 86, 80, 16, "Bottom color:");
  sctBottom = swatch(240, 82, 16711680);
  btnBottom = colour_button(284, 81, sctBottom);
  edtImage = PlaceSkinned<TSeSkinEditButton>(back, 100, 112, 330, 22);
  edtImage->SetGlyphKind(gkEllipsis);
  edtImage->SetButtonHint("Select image file");
  edtImage->SetButtonShowHint(true);
  edtImage->OnButtonClick = [this](TControl*) {
    if (OpenDialog2->Execute()) edtImage->SetText(OpenDialog2->FileName);
  };
}

void TOptionForm::BindKeys() {
  using K = TOptionKey;
  auto check = [](const char* section, const char* key, bool def, TSeSkinCheckBox* box) {
    return K{K::Bool, section, key, Bool(def), [box] { return Bool(box->Checked()); },
             [box](const std::string& v) { box->SetChecked(v == "1"); }, IsWholeNumber};
  };
  auto radio = [](const char* section, const char* key, bool def, TSeSkinRadioButton* button) {
    return K{K::Bool, section, key, Bool(def), [button] { return Bool(button->Checked()); },
             [button](const std::string& v) { button->SetChecked(v == "1"); }, IsWholeNumber};
  };
  auto edit = [](const char* section, const char* key, const std::string& def, TSeCustomEdit* e) {
    return K{K::Text, section, key, def, [e] { return e->Text().toStdString(); },
             [e](const std::string& v) { e->SetText(QString::fromStdString(v)); }};
  };
  auto colour = [](const char* section, const char* key, TColor def, TPanel* swatch) {
    return K{K::Integer, section, key, std::to_string(def), [swatch] { return std::to_string(swatch->Color()); },
             [swatch](const std::string& v) { swatch->SetColor(static_cast<TColor>(std::stol(v))); },
             IsColourNumber};
  };
  keys_ = {
      check("General", "Auto Eject_No Disc", false, chkEjectNoDisc),
      check("General", "Auto Eject_Burn Erase Done", true, chkEjectDone),
      check("General", "Exit Program", false, chkExit),
      check("General", "Close Computer", false, chkClose),
      check("General", "Display Tips", true, chkTip),
      check("General", "Detect New Version", false, chkDetect),
      K{K::Text, "General", "Buffer", "6", [this] { return edtBuffer->Text().toStdString(); },
        [this](const std::string& v) {
          // A size that is no number in the edit's range falls back to 6 MB.
          bool ok = false;
          int mb = QString::fromStdString(v).trimmed().toInt(&ok);
          if (!ok || mb < 1 || mb > 50) mb = 6;
          edtBuffer->SetValue(mb);
          tkbBuffer->SetPosition(mb);
        },
        [](const std::string& v) {
          bool ok = false;
          const int mb = QString::fromStdString(v).trimmed().toInt(&ok);
          return ok && mb >= 1 && mb <= 50;
        }},
      check("Burning", "ArchiveFiles", false, cArchiveOnly),
      check("Burning", "ImportSession", false, cImportSession),
      check("Burning", "CloseTrack", true, cCloseTrack),
      check("Burning", "CloseDisc", true, cCloseDisc),
      check("Burning", "Underrun Protection", true, cUnderrunProtection),
      check("Burning", "JolietFS", true, cJoliet),
      check("Burning", "Bootable", false, cBootable),
      check("Burning", "TestWrite", false, cTestWrite),
      check("Burning", "QuickSaveISO", false, cQuickSaveISO),
      check("Burning", "ShowFiles", false, cShowFiles),
      check("Burning", "PerformOPC", false, cOPC),
      K{K::Text, "Burning", "SessionNo", "0", [this] { return eSession->Text().toStdString(); },
        [this](const std::string& v) {
          eSession->SetText(SessionNumber(QString::fromStdString(v)) ? QString::fromStdString(v) : QString("0"));
        },
        [](const std::string& v) {
          const QString text = QString::fromStdString(v);
          return text.trimmed().isEmpty() || SessionNumber(text).has_value();
        }},
      K{K::Text, "Burning", "BootImage", "", [this] { return labBootImage->Caption().toStdString(); },
        [this](const std::string& v) { labBootImage->SetCaption(QString::fromStdString(v)); }},
      check("Schedule", "Auto Execute", true, chkAutoExe),
      check("Schedule", "Record Log", true, chkLog),
      K{K::Text, "Schedule", "Drive", "", [this] { return cmbDrive->Text().toStdString(); },
        [this](const std::string& v) {
          const QString drive = QString::fromStdString(v);
          const int index = cmbDrive->Items()->IndexOf(drive);
          if (index >= 0)
            cmbDrive->SetItemIndex(index);
          else
            cmbDrive->SetText(drive);
        }},
      check("Schedule", "Inform_Task Done", false, chkInform),
      radio("Schedule", "Diplay Window", false, rdbShow),
      radio("Schedule", "Hide Window", true, rdbHide),
      radio("Schedule", "Query", true, rdbQuery),
      radio("Schedule", "Cancel Task", false, rdbCancel),
  };
  struct SoundKeys {
    TSoundRow* row;
    const char *done, *d, *c;
    bool enabled;
  } const sounds[] = {{&Burning, "Burning Done", "DB", "CB", true},     {&Erasing, "Erasing Done", "DE", "CE", true},
                      {&Copy, "Copy Done", "DC", "CC", true},           {&ISO, "Build ISO Done", "DI", "CI", true},
                      {&ScheduleStart, "Schedule Start", "DSS", "CSS", false},
                      {&ScheduleDone, "Schedule Done", "DSD", "CSD", true}};
  for (const SoundKeys& s : sounds) {
    keys_.push_back(check("Sound", s.done, s.enabled, s.row->Check));
    keys_.push_back(radio("Sound", s.d, true, s.row->Default));
    keys_.push_back(radio("Sound", s.c, false, s.row->Custom));
  }
  const char* const files[] = {"Sound_B", "Sound_E", "Sound_C", "Sound_I", "Sound_SS", "Sound_SD"};
  for (int i = 0; i < 6; ++i) keys_.push_back(edit("Sound", files[i], "", sounds[i].row->File));
  keys_.push_back(radio("Interface", "Color", true, rdbColor));
  keys_.push_back(radio("Interface", "Gradian", false, rdbGradient));
  keys_.push_back(radio("Interface", "Image", false, rdbImage));
  keys_.push_back(colour("Interface", "BK_Color", 14653050, sctColor));
  keys_.push_back(colour("Interface", "BK_Start Color", 255, sctTop));
  keys_.push_back(colour("Interface", "BK_End Color", 16711680, sctBottom));
  keys_.push_back(edit("Interface", "BK_Image", "", edtImage));
}

void TOptionForm::LoadOptions() {
  TForm1* main = AppForms().Form1;
  const QString read_from = AppStrings().OptionFileToRead();
  const TIniFile ini(read_from.toStdString());
  QStringList reset;
  for (const TOptionKey& key : keys_) {
    std::string def = key.Default;
    if (std::string(key.Key) == "Drive" && main) def = main->cbDrives->Text().toStdString();
    if (key.Reads && ini.ValueExists(key.Section, key.Key)) {
      const std::string stored = ini.ReadString(key.Section, key.Key, def);
      if (!key.Reads(stored)) {
        reset << QString("[%1] %2=%3").arg(key.Section, key.Key, QString::fromStdString(stored));
        key.Set(def);
        continue;
      }
    }
    switch (key.Kind) {
      case TOptionKey::Bool:
        key.Set(Bool(ini.ReadBool(key.Section, key.Key, def == "1")));
        break;
      case TOptionKey::Integer:
        key.Set(std::to_string(ini.ReadInteger(key.Section, key.Key, std::stoi(def))));
        break;
      case TOptionKey::Text:
        key.Set(ini.ReadString(key.Section, key.Key, def));
        break;
    }
  }
  // This system is never the one release that starts in the plain look.
  const QString skin =
      QString::fromStdString(ini.ReadString("Interface", "Skin", kDefaultSkin.toStdString()));
  if (main) {
    main->SkinName = skin == "None" ? skin : ApplySkin(skin);
    const QString drive = cmbDrive->Text();
    cmbDrive->Items()->Assign(main->cbDrives->Items()->ToQStringList());
    const int index = cmbDrive->Items()->IndexOf(drive);
    if (index >= 0) cmbDrive->SetItemIndex(index);
  }
  ApplyToRecorder();
  ApplyProgramValues();
  ReportUnread(ini, read_from == FileName(), reset);
  if (!ApplyBackground())
    MessageBox("Can not open the background image. Please click Option to check it out.", "Information",
               MB_OK | MB_ICONINFORMATION);
}

void TOptionForm::ReportUnread(const TIniFile& ini, bool own_file, const QStringList& reset) {
  std::vector<int> unread = ini.UnreadLines();
  if (reset.isEmpty() && unread.empty()) return;
  const QString file = QString::fromStdString(ini.FileName());
  QString text = QString("Some of \"%1\" could not be read.").arg(file);
  if (!reset.isEmpty()) {
    text += "\n\nThese settings were set back to their defaults:";
    for (int i = 0; i < std::min<int>(reset.size(), kNamedAtMost); ++i) text += "\n" + reset[i];
    if (reset.size() > kNamedAtMost) text += QString("\n(and %1 more)").arg(reset.size() - kNamedAtMost);
  }
  if (!unread.empty()) {
    QStringList numbers;
    for (int i = 0; i < std::min<int>(int(unread.size()), kNamedAtMost); ++i) numbers << QString::number(unread[i]);
    if (int(unread.size()) > kNamedAtMost) numbers << "...";
    text += unread.size() == 1
                ? QString("\n\nOne of its lines holds no setting (line %1)").arg(numbers.join(", "))
                : QString("\n\n%1 of its lines hold no setting (lines %2)").arg(unread.size()).arg(numbers.join(", "));
    text += unread.size() == 1 ? " and is not kept when the options are saved."
                               : " and are not kept when the options are saved.";
  }
  // The file as it was stays beside it, for whoever wants to see what it held.
  if (own_file) {
    const QString copy = UnreadCopyName(file);
    QFile::remove(copy);
    if (QFile::copy(file, copy)) {
      text += QString("\n\nA copy of the file as it was is kept as \"%1\".").arg(copy);
      write_afresh_ = !unread.empty();
    } else {
      text += QString("\n\nNo copy of the file could be kept as \"%1\"; the lines that hold no setting stay in it.")
                  .arg(copy);
    }
  }
  SayOnStderr(text.toLocal8Bit().toStdString());
  MessageBox(text, "Options", MB_OK | MB_ICONWARNING);
}

namespace {

// While a work runs the recorder's Close Disc is the work's own (a copy
// always closes its disc, a burn closes as it started): the options keep
// the user's choice, which the recorder takes again once the work ends.
bool CloseDiscHeldByWork() {
  const TBurningForm* burn = AppForms().BurningForm;
  if (burn && burn->ForcesCloseDisc()) return true;
  const TForm1* main = AppForms().Form1;
  if (!main) return false;
  // Only a burn reads it, and only a burn's end puts the user's back.
  switch (main->RunningWork()) {
    case TRunningWork::DataBurn:
    case TRunningWork::CloseSession:
    case TRunningWork::Copy:
    case TRunningWork::ImageBurn:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string TOptionForm::Confirmed(std::string_view section, std::string_view key) const {
  const bool open = shown_values_.size() == keys_.size();
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].Section == section && keys_[i].Key == key) return open ? shown_values_[i] : keys_[i].Get();
  return {};
}

bool TOptionForm::ConfirmedBool(std::string_view section, std::string_view key) const {
  return Confirmed(section, key) == "1";
}

bool TOptionForm::CloseDiscChoice() const { return ConfirmedBool("Burning", "CloseDisc"); }

void TOptionForm::ApplyToRecorder() {
  TForm1* main = AppForms().Form1;
  if (!main) return;
  TQCDBurner& r = main->qcdb();
  r.SetJolietFileSystem(cJoliet->Checked());
  if (!CloseDiscHeldByWork()) r.SetFinalizeDisc(cCloseDisc->Checked());
  r.SetFinalizeTrack(cCloseTrack->Checked());
  r.SetUnderrunProtection(cUnderrunProtection->Checked());
  r.SetTestWrite(cTestWrite->Checked());
  r.SetPerformOPC(cOPC->Checked());
  r.SetCacheSize(tkbBuffer->Position() * 1048576);
  r.Bootable = cBootable->Checked();
  r.BootImage = labBootImage->Caption().toStdString();
}

void TOptionForm::ApplyProgramValues() {
  TProgramOptions& o = ProgramOptions();
  o.ArchiveOnly = cArchiveOnly->Checked();
  o.ShowFiles = cShowFiles->Checked();
  o.QuickSaveISO = cQuickSaveISO->Checked();
  const std::optional<int> session = SessionNumber(eSession->Text());
  if (!session && !eSession->Text().trimmed().isEmpty()) eSession->SetText("0");
  o.ImportSessionNo = cImportSession->Checked() ? session.value_or(0) : 0;
}

QString TOptionForm::ApplySkin(const QString& name) {
  TForm1* main = AppForms().Form1;
  if (!main) return name;
  // A skin chosen and gone is refused like one the loader refuses; only the
  // default skin may be missing without a word (a program folder without
  // skins wears the plain look).
  auto load = [main](const QString& skin, bool mustExist) {
    std::optional<std::string> refused;
    // A name no file can have is not looked for: a megabyte of name would
    // only be copied into paths that the system refuses anyway.
    if (skin.size() > kLongestSkinName || skin.toUtf8().size() > kLongestSkinName)
      return std::optional<std::string>(QString("The name is %1 characters long; a skin's file name holds at most %2 "
                                                "bytes before \".mskn\".")
                                            .arg(skin.size())
                                            .arg(kLongestSkinName)
                                            .toStdString());
    if (mustExist) refused = SkinFileMissing(SkinFilePath(skin));
    if (!refused) refused = SetSkinFile(main, main->SeSkinEngine1, SkinFilePath(skin));
    return refused;
  };
  const std::optional<std::string> refused = load(name, name != kDefaultSkin && name != "None");
  if (!refused) return name;
  // The default skin stands in for a refused one, the plain look for the
  // default skin; the user hears which skin went and why.
  QString text =
      QString("The skin \"%1\" could not be loaded:\n%2").arg(name, QString::fromStdString(*refused));
  QString shown = "None";
  if (name != kDefaultSkin) {
    const std::optional<std::string> also = load(kDefaultSkin, true);
    if (also)
      text += QString("\n\nNor could the default skin \"%1\":\n%2")
                  .arg(kDefaultSkin, QString::fromStdString(*also));
    else if (HoldsSkin(main->SeSkinEngine1))
      shown = kDefaultSkin;
  }
  if (shown == "None") SetSkinFile(main, main->SeSkinEngine1, "");
  text += shown == "None" ? QString("\n\nThe program goes on with its plain look.")
                          : QString("\n\nThe program goes on with the default skin \"%1\".").arg(shown);
  MessageBox(text, "Skin", MB_OK | MB_ICONWARNING);
  return shown;
}

bool TOptionForm::ApplyBackground() {
  TStartForm* start = AppForms().StartForm;
  if (!start || !start->QRXFill1) return true;
  const TStartBackground background{rdbColor->Checked()    ? TStartBackground::TKind::Colour
                                    : rdbGradient->Checked() ? TStartBackground::TKind::Gradient
                                    : rdbImage->Checked()    ? TStartBackground::TKind::Image
                                                             : TStartBackground::TKind::None,
                                    sctColor->Color(), sctTop->Color(), sctBottom->Color(), edtImage->Text()};
  return RestyleStartFill(start->QRXFill1, background);
}

void TOptionForm::SaveOptions() {
  QDir().mkpath(AppStrings().ConfigDir);
  // A file that held lines which are no settings is written afresh; the
  // copy kept at start holds what it was.
  if (write_afresh_ && QFile::remove(FileName())) write_afresh_ = false;
  TIniFile ini(FileName().toStdString());
  for (const TOptionKey& key : keys_) {
    if (key.Kind == TOptionKey::Bool)
      ini.WriteBool(key.Section, key.Key, key.Get() == "1");
    else
      ini.WriteString(key.Section, key.Key, key.Get());
    if (std::string(key.Key) == "BootImage" && AppForms().Form1)
      ini.WriteInteger("Burning", "CacheSize", AppForms().Form1->qcdb().CacheSize());
  }
  ini.WriteString("Interface", "Skin", AppForms().Form1 ? AppForms().Form1->SkinName.toStdString() : "None");
}

void TOptionForm::btnOKClick() {
  // Every box of OK's comes before any value is applied, and the values go
  // in force together after them: a box runs the program's events, and a
  // backup task that starts while one stands takes every option from
  // before this OK (the recorder's, the program's and the confirmed ones
  // alike), not some of each.
  const std::optional<int> session = SessionNumber(eSession->Text());
  if (cImportSession->Checked() && !eSession->Text().trimmed().isEmpty() && session.value_or(0) == 0)
    MessageBox(session ? "Session to import; Zero means not to import any session"
                       : "The session number must be a whole number from -128 to 127. No session will be imported.",
               "Information", MB_OK | MB_ICONINFORMATION);

  if (ltbSkin->ItemIndex() < 0 && ltbSkin->Items()->Count() > 0) ltbSkin->SetItemIndex(0);
  const QString skin = ltbSkin->ItemIndex() >= 0 ? ltbSkin->Items()->Strings(ltbSkin->ItemIndex()) : "None";
  const QString shown = ApplySkin(skin);
  if (AppForms().Form1) AppForms().Form1->SkinName = shown;

  if (!ApplyBackground())
    MessageBox("Can not open the background image. Please click Option to check it out.", "Information",
               MB_OK | MB_ICONINFORMATION);

  ApplyToRecorder();
  ApplyProgramValues();
  const int tasks = AppForms().StartForm ? AppForms().StartForm->ScheduledTaskCount() : 0;
  if (chkAutoExe->Checked() && tasks > 0) {
    if (!Autostart().RunValue(kScheduleRunValue))
      Autostart().SetRunValue(kScheduleRunValue, "\"" + Application().ExeName() + "\" -Schedule");
  } else if (Autostart().RunValue(kScheduleRunValue)) {
    Autostart().DeleteRunValue(kScheduleRunValue);
  }
  SaveOptions();
  shown_values_.clear();
  Close();
}

void TOptionForm::btnCancelClick() { Close(); }

void TOptionForm::FillSkinList() {
  ltbSkin->Items()->Clear();
  ltbSkin->Items()->Add("None");
  // Only skins that load are offered: a file is named by all of its name
  // before ".mskn", the name the engine is given back.
  QStringList names;
  for (const QString& folder : AppStrings().SkinFolders()) {
    const QFileInfoList files =
        QDir(folder).entryInfoList({"*.mskn"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
      if (!file.fileName().endsWith(".mskn")) continue;
      const QString name = file.fileName().chopped(5);
      if (name.isEmpty() || name.compare("None", Qt::CaseInsensitive) == 0 || names.contains(name)) continue;
      // The user's own skin of a shipped skin's name stands for both.
      if (AppStrings().SkinFile(name) != file.filePath() || !SkinFileLoads(file.filePath().toStdString()))
        continue;
      names << name;
    }
  }
  names.sort(Qt::CaseInsensitive);
  for (const QString& name : names) ltbSkin->Items()->Add(name);
  const QString current = AppForms().Form1 ? AppForms().Form1->SkinName : QString("None");
  int index = -1;
  for (int i = 0; i < ltbSkin->Items()->Count(); ++i)
    if (ltbSkin->Items()->Strings(i) == current) index = i;
  ltbSkin->SetItemIndex(index < 0 ? 0 : index);
  if (ltbSkin->CanFocus()) ltbSkin->SetFocus();
}

void TOptionForm::tsBurningShow() {
  TForm1* main = AppForms().Form1;
  const TProgramOptions& o = ProgramOptions();
  cQuickSaveISO->SetChecked(o.QuickSaveISO);
  cArchiveOnly->SetChecked(o.ArchiveOnly);
  // The edit keeps a number the user typed and has not confirmed yet only
  // while it says the same thing.
  if (SessionNumber(eSession->Text()).value_or(0) != o.ImportSessionNo || o.ImportSessionNo != 0)
    eSession->SetText(QString::number(o.ImportSessionNo));
  if (!main) return;
  TQCDBurner& r = main->qcdb();
  cJoliet->SetChecked(r.JolietFileSystem());
  if (!CloseDiscHeldByWork()) cCloseDisc->SetChecked(r.FinalizeDisc());
  cTestWrite->SetChecked(r.TestWrite());
  cOPC->SetChecked(r.PerformOPC());
  cBootable->SetChecked(r.Bootable);
  labBootImage->SetCaption(QString::fromStdString(r.BootImage));
  cUnderrunProtection->SetChecked(r.UnderrunProtection());
  cUnderrunProtection->SetEnabled((r.Capabilities & capUnderrunProtection) != 0);
}

void TOptionForm::ShowFromMain() {
  // The window opens on the values the user confirmed, which its controls
  // hold while it is closed: a click on one of the burn dialog's boxes
  // wrote the same box here at once, and what the dialog or the recorder
  // holds besides (a box ticked until the dialog is first shown, a task's
  // or a work's own values) is no choice of the user's.
  Show();
  pgcOption->SetActivePageIndex(0);
}

void TOptionForm::BlockOtherWindows() {
  const TAppForms& forms = AppForms();
  // Kept from input, and kept below this window: a click on one of them
  // brings the options back above it, with the keyboard.
  BlockWhileShown({forms.StartForm, forms.Form1, forms.AudioForm, forms.ScheduleForm});
}

void TOptionForm::DoShow() {
  shown_values_.clear();
  for (const TOptionKey& key : keys_) shown_values_.push_back(key.Get());
  BlockOtherWindows();
  FillSkinList();
  TForm::DoShow();
}

void TOptionForm::DoClose(TCloseAction& action) {
  // Closing without OK puts back every value the window showed when it
  // opened: the controls are the program's live preferences.
  if (shown_values_.size() == keys_.size())
    for (std::size_t i = 0; i < keys_.size(); ++i) keys_[i].Set(shown_values_[i]);
  shown_values_.clear();
  btnStop->Click();
  TForm::DoClose(action);
}

TOptionForm::TSoundRow* TOptionForm::RowOf(int index) {
  TSoundRow* rows[] = {&Burning, &Erasing, &Copy, &ISO, &ScheduleStart, &ScheduleDone};
  return index >= 0 && index < 6 ? rows[index] : nullptr;
}

void TOptionForm::PlayTest() {
  if (Sounds().Playing()) Sounds().Stop();
  TSoundRow* row = RowOf(cmbSound->ItemIndex());
  if (!row || !row->Custom->Checked()) return;
  const QString file = row->File->Text();
  if (!QFileInfo(file).isFile() || !Sounds().Play(file))
    MessageBox("Can not play the sound file. Please make sure the file is correct.", "Information",
               MB_OK | MB_ICONINFORMATION);
}

TDriverOptions TOptionForm::DriverOptions() const {
  TDriverOptions o;
  const TProgramOptions& p = ProgramOptions();
  o.CloseDisc = cCloseDisc->Checked();
  o.EjectDone = chkEjectDone->Checked();
  o.ExitWhenDone = chkExit->Checked();
  o.PowerOffWhenDone = chkClose->Checked();
  o.ArchiveOnly = p.ArchiveOnly;
  o.ShowFiles = p.ShowFiles;
  o.QuickSaveISO = p.QuickSaveISO;
  o.ScheduleLog = chkLog->Checked();
  o.ImportSessionNo = p.ImportSessionNo;
  auto sound = [](const TSoundRow& row) {
    return TCompletionSound{row.Check->Checked(), !row.Custom->Checked(), row.File->Text()};
  };
  o.BurnDone = sound(Burning);
  o.EraseDone = sound(Erasing);
  o.CopyDone = sound(Copy);
  o.ISODone = sound(ISO);
  o.ScheduleDone = sound(ScheduleDone);
  return o;
}

TCompletionSound TOptionForm::ConfirmedSound(const char* done, const char* custom, const char* file) const {
  return TCompletionSound{ConfirmedBool("Sound", done), !ConfirmedBool("Sound", custom),
                          QString::fromStdString(Confirmed("Sound", file))};
}

TScheduleOptions TOptionForm::ScheduleOptions() const {
  // Every path that starts a task reads the same values: the user's
  // confirmed ones (the last OK, or the file), never a tick the open window
  // shows and OK has not confirmed yet. Nobody may be there to confirm it.
  TScheduleOptions o;
  o.Inform = ConfirmedBool("Schedule", "Inform_Task Done");
  o.Drive = QString::fromStdString(Confirmed("Schedule", "Drive"));
  o.QueryNotReady = ConfirmedBool("Schedule", "Query");
  o.EjectNoDisc = ConfirmedBool("General", "Auto Eject_No Disc");
  o.ShowBurningWindow = ConfirmedBool("Schedule", "Diplay Window");
  o.Log = ConfirmedBool("Schedule", "Record Log");
  o.AutoExecute = ConfirmedBool("Schedule", "Auto Execute");
  o.StartSound = ConfirmedSound("Schedule Start", "CSS", "Sound_SS");
  o.CloseDisc = ConfirmedBool("Burning", "CloseDisc");
  o.TestWrite = ConfirmedBool("Burning", "TestWrite");
  o.EjectDone = ConfirmedBool("General", "Auto Eject_Burn Erase Done");
  o.Bootable = ConfirmedBool("Burning", "Bootable");
  o.ShowFiles = ConfirmedBool("Burning", "ShowFiles");
  o.ExitWhenDone = ConfirmedBool("General", "Exit Program");
  o.PowerOffWhenDone = ConfirmedBool("General", "Close Computer");
  o.DoneSound = ConfirmedSound("Schedule Done", "CSD", "Sound_SD");
  o.ArchiveOnly = ConfirmedBool("Burning", "ArchiveFiles");
  o.ImportSessionNo = ConfirmedBool("Burning", "ImportSession")
                          ? SessionNumber(QString::fromStdString(Confirmed("Burning", "SessionNo"))).value_or(0)
                          : 0;
  return o;
}

TOptionForm* CreateOptionForm() {
  auto* form = Create<TOptionForm>(nullptr);
  AppForms().OptionForm = form;
  form->LoadOptions();
  if (TForm1* main = AppForms().Form1) {
    main->ReadOptions = [form] { return form->DriverOptions(); };
    main->ShowOptions = [form] { form->ShowFromMain(); };
  }
  if (TScheduleForm* schedule = AppForms().ScheduleForm) {
    schedule->ReadOptions = [form] { return form->ScheduleOptions(); };
    // As the main window's Options, then on the schedule page.
    schedule->ShowScheduleOptions = [form] {
      form->ShowFromMain();
      form->pgcOption->SetActivePageIndex(2);
    };
  }
  return form;
}
