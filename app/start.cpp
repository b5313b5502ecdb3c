/*
 * Builds the program's start page in code and runs it: a frameless launcher window whose buttons
 * open the other windows, plus the tray icon that keeps the program within reach while the page is
 * hidden. DoCreate fills the program's strings, takes the run lock and builds page and tray;
 * FinishStartUp then turns on the tray icon for a scheduled start and lets the schedule window
 * make its first check. Buttons and menu items mostly go through hooks that other modules set, or
 * through Form1. Ending the program passes through ConfirmEnd, while the Close button only hides
 * the page as long as tasks are scheduled.
 */
#include "app/start.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "app/AppGlobals.h"
#include "app/DriveWaitInput.h"
#include "app/ProgramEnd.h"
#include "app/StartArtwork.h"
#include "app/Unit1.h"
#include "app/schedule.h"
#include "effects/QRXPanels.h"
#include "effects/QRXShapeButton.h"
#include "effects/QRXTrayIcon.h"
#include "platform/core/RunLock.h"
#include "platform/core/StderrLines.h"
#include "platform/gui/Application.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Shell.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Timer.h"
#include "shell/EwFileExplorer28List.h"

namespace {

// One list for the whole process, made on first use, so that SetCommandLine can fill it before any
// start form exists.
QStringList& CommandLine() {
  static QStringList arguments;
  return arguments;
}

constexpr int kWidth = 573, kHeight = 473, kBarHeight = 50;
constexpr TColor kFillColour = 14653050;    // the page's blue-grey
constexpr TColor kBevelColour = 33023;      // orange edge of the buttons
constexpr TColor kFaceColour = 0xF7F9FC;    // the launcher buttons' face
constexpr TColor kShadowColour = 0x7A4A33;  // their shadow on the page
constexpr TColor kCaptionColour = 0x602814;

// A TColor keeps red in its lowest byte, the reverse of the usual web order. kBevelColour 33023 is
// 0x0080FF, which reads as red 255, green 128, blue 0: orange.
QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Format_RGB32 carries no transparency, so a picture with clear parts must already be painted over
// the colour it will lie on. That is why the callers below pass a background colour or a piece of
// the title bar.
TBitmap ToBitmap(const QImage& image) {
  TBitmap bitmap;
  bitmap.AssignQImage(image.convertToFormat(QImage::Format_RGB32));
  return bitmap;
}

// Each window's module sets the hook that opens it; a test may make only
// some of the windows.
void RunIfSet(const std::function<void()>& open) {
  if (open) open();
}

}  // namespace

// The file is looked for only after opening has failed, to tell the user which of the two causes
// it was: a file that exists lacks a program to show it, any other is missing.
void OpenHelpFile() {
  const QString file = AppStrings().HelpFile();
  if (Shell().Open(file)) return;
  const QString reason = QFileInfo::exists(file)
                             ? "No program to show web pages is set up on this computer."
                             : "The help file is missing; installing the program again puts it back.";
  MessageBox("The help cannot be opened:\n" + file + "\n\n" + reason, "Help", MB_OK | MB_ICONEXCLAMATION);
}

TStartForm::TStartForm(TComponent* owner) : TForm(owner) {}
TStartForm::~TStartForm() = default;

void TStartForm::SetCommandLine(const QStringList& arguments) { CommandLine() = arguments; }

// Only the first argument counts, compared exactly and with case. The list must therefore hold the
// arguments without the program's own path in front, and "-schedule" is an ordinary start.
bool TStartForm::StartedForSchedule() {
  const QStringList& args = CommandLine();
  return !args.isEmpty() && args.first() == "-Schedule";
}

// Makes every control of the page at fixed pixel positions. DoCreate sets the captions afterwards,
// as the labels and the tray icon they go to are made here.
void TStartForm::BuildLayout() {
  SetBorderStyle(bsNone);
  SetClientWidth(kWidth);
  SetClientHeight(kHeight);
  SetPosition(poScreenCenter);
  SetColor(clBlack);

  QRXFill1 = Create<TQRXFill>(this);
  QRXFill1->SetParent(this);
  // The fill takes what the two bars leave: 473 - 2 * 50 = 373 pixels, from y 50 down to the lower
  // bar at y 423.
  QRXFill1->SetBounds(0, kBarHeight, kWidth, kHeight - 2 * kBarHeight);
  TQRXFillObject& fill = QRXFill1->FillObject();
  fill.Brush().SetColor(kFillColour);
  fill.Gradient().SetColor(clRed);
  fill.Gradient().SetEndColor(clBlue);
  fill.Gradient().SetColorCount(50);
  fill.SetStyle(TQRXFillStyle::sfBrush);

  const QImage title_bar = TitleBar(kWidth, kBarHeight);
  auto bar = [this](int top, const QImage& picture) {
    auto* image = Create<TQRXNImage>(this);
    image->SetParent(this);
    image->SetBounds(0, top, kWidth, kBarHeight);
    image->SetBitmap(ToBitmap(picture));
    image->TransparentStyle().SetColor(clWhite);
    image->TransparentStyle().SetMode(TQRXTransparentMode::tpTransparentColor);
    return image;
  };
  QRXNImage1 = bar(0, title_bar);
  QRXNImage2 = bar(kHeight - kBarHeight, LinkBar(kWidth, kBarHeight));

  // With bsNone the window has no frame of its own, so these black panels, one pixel wide at x 0
  // and x 572, draw its sides between the bars.
  auto border = [this](int left) {
    auto* panel = Create<TPanel>(this);
    panel->SetParent(this);
    panel->SetBounds(left, kBarHeight, 1, kHeight - 2 * kBarHeight);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clBlack);
    return panel;
  };
  Panel1 = border(0);
  Panel2 = border(kWidth - 1);

  Image2 = Create<TImage>(this);
  Image2->SetParent(this);
  Image2->SetBounds(9, 9, 32, 32);
  // The icon is painted onto the patch of title bar that lies beneath it. The copied rectangle
  // equals the image's bounds because the bar starts at 0,0; move one and the other must follow,
  // or the patch shows as a square.
  Image2->Picture()->Bitmap().Assign(ToBitmap(ProductIcon(title_bar.copy(9, 9, 32, 32))));

  labTitle = Create<TQRXSimpleLabel>(this);
  labTitle->SetParent(this);
  labTitle->SetBounds(50, 10, 370, 30);
  // Impact where the machine has it; the font table gives a bold sans
  // face in its place everywhere else.
  labTitle->Font()->SetName("Impact");
  labTitle->Font()->SetHeight(-21);
  labTitle->Font()->SetColor(clWhite);
  labTitle->Font3D().SetStyle(TQRXThreeDStyle::tdSunken);
  labTitle->Font3D().SetShadowColor(0x401808);
  labTitle->Font3D().SetLightColor(0xC08060);

  auto label = [this](int x, int y, int w, TColor colour) {
    auto* l = Create<TLabel>(this);
    l->SetParent(this);
    l->SetBounds(x, y, w, 16);
    l->SetTransparent(true);
    l->Font()->SetName("Tahoma");
    l->Font()->SetColor(colour);
    return l;
  };
  labVersion = label(424, 27, 60, 0xF0D8C8);
  labVersion->Font()->SetStyle(TFontStyles(fsBold));
  labSite = label(14, kHeight - kBarHeight + 10, 300, clBlue);
  labSite->Font()->SetStyle(TFontStyles(fsUnderline));
  labSite->SetCursor(crHandPoint);
  labCompany = label(14, kHeight - kBarHeight + 28, 300, 0x604020);
  labCompany->SetCursor(crHandPoint);
  labSite->OnClick = [](TControl*) { Shell().Open(AppStrings().ProductURL); };
  labCompany->OnClick = [](TControl*) { Shell().Open(AppStrings().CompanyURL); };

  // Makes one launcher button, with its glyph painted on the face colour since the bitmap has no
  // transparency. The action is copied into OnClick, as the parameter is gone by the time of a
  // click.
  auto button = [this](int x, int y, const QString& caption, TLaunchGlyph glyph, std::function<void()> action) {
    auto* b = Create<TQRXShapeButton>(this);
    b->SetParent(this);
    b->SetBounds(x, y, 190, 53);
    b->Shape().SetShape(TQRXShapeType::stRoundRect);
    b->Shape().Bevel().SetColor(kBevelColour);
    b->Shape().Bevel().SetWidth(0);
    b->Shape().Shadow().SetDepth(3);
    b->Shape().Shadow().SetColor(kShadowColour);
    // One face colour in every state: the face sinks into its shadow when
    // pressed, and hovering needs no repaint.
    for (int state = 0; state < 5; ++state) b->Colors().SetColor(state, kFaceColour);
    b->SetAllowMouseOver(true);
    b->SetAllowTransparency(true);
    b->SetTransparent(true);
    const TBitmap picture = ToBitmap(LaunchGlyph(glyph, 32, ToQColor(kFaceColour)));
    b->SetGlyph(&picture);
    b->ButtonLayout().SetAlignment(TQRXAlignment::agCenterLeft);
    b->ButtonLayout().SetOffsetX(14);
    b->ButtonLayout().SetSpacing(10);
    b->Font()->SetName("Tahoma");
    b->Font()->SetHeight(-14);
    b->Font()->SetStyle(TFontStyles(fsBold));
    b->Font()->SetColor(kCaptionColour);
    b->SetCaption(caption);
    b->SetCursor(crHandPoint);
    b->OnClick = [action](TControl*) { action(); };
    return b;
  };
  using enum TLaunchGlyph;
  // Rows stand 70 pixels apart in two columns; the last ends at 352 + 53 = 405, clear of the lower
  // bar at 423. The lambdas read their hooks at the click, not here, so a module may set its hook
  // after the page is built.
  btnBurn = button(63, 72, "&Data CD/DVD", Data, [this] { btnBurnClick(); });
  btnAudioCD = button(63, 142, "&Audio CD", Audio, [this] { RunIfSet(OpenAudio); });
  btnMP3CD = button(63, 212, "&MP3 CD/DVD", Mp3, [this] { btnMP3CDClick(); });
  btnClone = button(63, 282, "&Copy CD/DVD", Copy, [this] { RunIfSet(OpenClone); });
  btnISO = button(63, 352, "&ISO Image", Iso, [this] { btnISOClick(); });
  btnBackup = button(328, 72, "&Backup", Backup, [this] { RunIfSet(OpenBackup); });
  btnEraser = button(328, 142, "&Erase Disc", Erase, [this] { RunIfSet(OpenEraser); });
  btnOption = button(328, 212, "&Options", Options, [this] { btnOptionClick(); });
  btnHelp = button(328, 282, "&Help", Help, [] { OpenHelpFile(); });

  // The glyph's background is the title bar's own colour at the button's left edge and about half
  // its height (y 15 of 4 to 26), so it blends in. title_bar is captured by reference, which holds
  // because this helper is called only within BuildLayout.
  auto small = [this, &title_bar](int x, bool close, std::function<void()> action) {
    auto* b = Create<TSpeedButton>(this);
    b->SetParent(this);
    b->SetBounds(x, 4, 23, 22);
    b->SetFlat(true);
    b->SetGlyph(ToBitmap(WindowGlyph(close, 12, title_bar.pixelColor(x, 15))));
    b->OnClick = [action](TControl*) { action(); };
    return b;
  };
  btnMin = small(kWidth - 53, false, [] { Application().Minimize(); });
  btnClose = small(kWidth - 28, true, [this] { btnCloseClick(); });
  // The program's end is always within reach, also while a work waits.
  TakesInputWhileWorkWaits(btnClose);
  TakesInputWhileWorkWaits(btnMin);

  // Without a system title bar, these controls drag the window. The coordinates are relative to
  // the control, which travels with the window: grabbed at x 100 and moved to 105, the window
  // shifts by 5 and the pointer is at 100 again. So the start point stays fixed during a drag, and
  // updating it would make the window lag.
  for (TControl* c : std::initializer_list<TControl*>{QRXFill1, QRXNImage1, QRXNImage2, Image2, labVersion,
                                                      labCompany, labTitle}) {
    c->OnMouseDown = [this](TControl*, TMouseButton, TShiftState, int x, int y) {
      DragFlag = true;
      DragStartX = x;
      DragStartY = y;
    };
    c->OnMouseMove = [this](TControl*, TShiftState shift, int x, int y) {
      if (!(shift & ssLeft) || !DragFlag) return;
      SetBounds(Left() + x - DragStartX, Top() + y - DragStartY, Width(), Height());
    };
  }

  Timer1 = Create<TTimer>(this);
  // Off until DoShow starts it, so the two seconds count from the page's appearance and not from
  // its creation.
  Timer1->SetEnabled(false);
  Timer1->SetInterval(2000);
  Timer1->OnTimer = [this](TTimer* t) {
    // Switched off before the check, so the timer fires once for each start and cannot tick again
    // while the check is still running.
    t->SetEnabled(false);
    if (CheckLatestVersion) CheckLatestVersion();
  };
  BuildTray();
}

void TStartForm::BuildTray() {
  PopupMenu1 = Create<TPopupMenu>(this);
  // Adds one entry to the tray menu. Separators pass an empty action, and calling an empty
  // std::function throws, hence the test.
  auto item = [this](const QString& caption, std::function<void()> action) {
    TMenuItem* i = NewItem(this, caption, 0, [action](TComponent*) {
      if (action) action();
    });
    PopupMenu1->Items()->Add(i);
  };
  item("&Main Window", [this] { Show(); });
  // The schedule is no owner of the tray icon, which restores the program
  // only as it shows the start page: shown from the tray, the schedule
  // brings the program back from minimised first (no window of it stays
  // iconified, and the minimise buttons work again).
  const auto open_backup = [this] {
    Application().Restore();
    if (OpenBackup) OpenBackup();
  };
  item("&Schedule List", open_backup);
  item("-", {});
  item("&Options", [this] { btnOptionClick(); });
  item("-", {});
  // Unlike the page's Close button, this ends the program even when tasks are scheduled, once
  // ConfirmEnd agrees.
  item("&Exit", [this] { CloseProgram(TQuitWay::TrayExit); });

  TrayIcon = Create<TQRXTrayIcon>(this);
  // Inactive as designed: the icon shows only once something activates it.
  TrayIcon->SetActive(false);
  // A clear background here, where the page's icon uses a piece of the title bar: the tray's
  // colour is not known, and the image is handed over with its alpha channel.
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  TrayIcon->Icon().SetImage(ProductIcon(icon));
  TrayIcon->SetPopupMenu(PopupMenu1);
  // The lambda is copied into the handler, as the local one ends with this method.
  TrayIcon->OnDblClick = [open_backup](TComponent*) { open_backup(); };
}

namespace {

// Every copy of the program holds the run lock in its cache folder for its
// whole run. A copy that died (killed, crashed) could not remove the copy
// window's scratch copy of a source disc: the first copy to start after it,
// finding no other running, does.
void HoldRunLock() {
  // Static, so the lock lives until the process ends; a further call finds it held and changes
  // nothing.
  static std::unique_ptr<TRunLock> held;
  if (held) return;
  const TAppStrings& s = AppStrings();
  held = std::make_unique<TRunLock>((s.CacheDir + "/running.lock").toStdString(), [&s] {
    QDir left(s.TempPath("copy"));
    if (!left.exists()) return;
    // removeRecursively goes on past entries it cannot delete and then returns false, so part of
    // the folder may remain; the message tells the two results apart.
    const bool removed = left.removeRecursively();
    SayOnStderr(("an earlier run of this program ended before it could remove its scratch copy of a disc in " +
                 left.path() + (removed ? "; it is removed now" : "; it could not all be removed"))
                    .toStdString());
  });
}

}  // namespace

// The order matters: SetProgramStrings comes before the lock, whose path uses CacheDir, and before
// the titles; BuildLayout comes before the captions and the tray hint, which need its controls.
// The base class's DoCreate runs last, on a finished page.
void TStartForm::DoCreate() {
  AppForms().StartForm = this;
  SetProgramStrings(Application().ExeName());
  HoldRunLock();
  const TAppStrings& s = AppStrings();
  Application().SetTitle(s.ProductName);
  SetCaption(s.ProductName);
  BuildLayout();
  labTitle->SetCaption(s.ProductName);
  labVersion->SetCaption("V" + s.ProductVersion);
  labSite->SetCaption(s.ProductURL);
  labCompany->SetCaption("Powered by " + s.CompanyName);
  TrayIcon->SetHint(s.ProductName);
  TForm::DoCreate();
}

// Either window may be absent, and its step is then skipped. The tray icon is dealt with first, so
// on a scheduled start it is already active when the schedule makes its check.
void FinishStartUp() {
  if (TStartForm* start = AppForms().StartForm) start->WaitInTrayIfScheduled();
  if (TScheduleForm* schedule = AppForms().ScheduleForm) schedule->CheckAtStart();
}

// Only activates the icon that BuildTray left inactive; it does not hide the page itself.
void TStartForm::WaitInTrayIfScheduled() {
  if (StartedForSchedule()) TrayIcon->SetActive(true);
}

void TStartForm::DoShow() {
  // Runs at each showing, so coming back to the page starts the two seconds anew. Without a check
  // hook the timer stays off.
  if (CheckLatestVersion) Timer1->SetEnabled(true);
  TForm::DoShow();
}

void TStartForm::SetTrayHint(const QString& hint) { TrayIcon->SetHint(hint); }

// Shared by the data, MP3 and ISO buttons, which differ in caption, file mask and tool bar.
// Without Form1 it returns before Hide, so the user is not left with no window. An empty suffix
// leaves Form1's caption as it stands.
void TStartForm::OpenDataWindow(const QString& caption_suffix, const QString& mask, bool iso) {
  TForm1* form = AppForms().Form1;
  if (!form) return;
  Hide();
  const TAppStrings& s = AppStrings();
  if (!caption_suffix.isEmpty()) form->SetCaption(s.ProductName + " V" + s.ProductVersion + caption_suffix);
  form->lbFiles->SetMask(mask);
  form->tbBurn->SetVisible(!iso);
  form->tbISO->SetVisible(iso);
  auto* tools = iso ? form->tbISO : form->tbBurn;
  // The visible one of the two tool bars goes right after the drive bar, and help right after
  // that. With the drive bar at 100 and 50 wide, the tools start at 150; if they are 80 wide, help
  // starts at 230. The tools must be placed first, as help reads their position.
  tools->SetLeft(form->tbDrive->Left() + form->tbDrive->Width());
  form->tbHelp->SetLeft(tools->Left() + tools->Width());
  // Minimised before (the start page came back from the tray meanwhile),
  // it comes back on the screen.
  form->ShowOnScreen();
  form->btnNewClick();
}

void TStartForm::btnBurnClick() { OpenDataWindow(" - Burn Data CD/DVD", "*.*", false); }
void TStartForm::btnMP3CDClick() { OpenDataWindow(" - Burn MP3 Data CD/DVD", "*.mp3", false); }
void TStartForm::btnISOClick() { OpenDataWindow("", "*.*", true); }

void TStartForm::btnOptionClick() {
  if (AppForms().Form1 && AppForms().Form1->ShowOptions) AppForms().Form1->ShowOptions();
}

void TStartForm::btnCloseClick() {
  // Scheduled tasks need the running program, so Close then only hides the page. The icon is
  // activated before Hide, leaving the user a way back and the menu's Exit.
  if (ScheduledTaskCount() > 0) {
    TrayIcon->SetActive(true);
    Hide();
    return;
  }
  CloseProgram(TQuitWay::StartPageClose);
}

bool TStartForm::CloseQuery() {
  // The window manager's close ends the program as Close does.
  return TForm::CloseQuery() && ConfirmEnd(TQuitWay::StartPageClose);
}

void TStartForm::CloseProgram(TQuitWay way) {
  // Asked before any window closes: kept working, everything stays.
  if (!ConfirmEnd(way)) return;
  try {
    // Form1 closes ahead of the start page, which goes last.
    if (AppForms().Form1) AppForms().Form1->Close();
    Close();
  } catch (...) {
  }
}
