// The burn dialog's autorun files: the program and icon a data disc or
// image starts with, the icon's picture in the dialog, and autorun.inf
// written to the temporary folder and added to the disc root.
#include <QFileInfo>

#include "app/AppGlobals.h"
#include "app/Burning.h"
#include "app/Unit1.h"
#include "platform/core/StringList.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Icon.h"
#include "shell/IconCtls.h"
#include "skin/se_binding_edits.h"

namespace {

bool IsIconName(const QString& name) {
  const QString lower = name.toLower();
  return lower.endsWith(".ico") || lower.endsWith(".icon");
}

TForm1* Main() { return AppForms().Form1; }

}  // namespace

bool TBurningForm::PrepareAutorun() {
  TForm1* main = Main();
  QStringList lines{"[AutoRun]"};
  QStringList files;
  if (chkAutoRun->Checked()) {
    const QFileInfo program(edtAutoRun->Text());
    if (!program.isFile()) {
      MessageBox("The Auto-Run Execute File you enter does not exists.", "Information", MB_OK | MB_ICONINFORMATION);
      if (edtAutoRun->CanFocus()) edtAutoRun->SetFocus();
      return false;
    }
    lines << "OPEN=" + program.fileName();
    files << program.absoluteFilePath();
  }
  if (rdbCustom->Checked()) {
    const QFileInfo picture(edtIcon->Text());
    if (!picture.isFile()) {
      MessageBox("The icon file you enter does not exists.", "Information", MB_OK | MB_ICONINFORMATION);
      if (edtIcon->CanFocus()) edtIcon->SetFocus();
      return false;
    }
    QString used = picture.absoluteFilePath();
    if (!IsIconName(used)) {
      // Any other picture becomes a real icon file, so the disc's icon
      // line names a file a shell can show.
      TIcon icon;
      icon.SetImage(imgIcon->Picture()->Graphic() ? [&] {
        TBitmap bitmap;
        bitmap.SetSize(32, 32);
        imgIcon->Picture()->Graphic()->Draw(bitmap.Canvas(), Rect(0, 0, 32, 32));
        return bitmap.ToQImage();
      }()
                                                  : QImage());
      if (icon.Empty()) {
        MessageBox("The icon file you enter does not exists.", "Information", MB_OK | MB_ICONINFORMATION);
        return false;
      }
      used = TempPath("icon.ico");
      icon.SaveToFile(used);
    }
    lines << "ICON=" + QFileInfo(used).fileName();
    files << used;
  } else if (rdbAutoIcon->Checked()) {
    lines << "ICON=" + QFileInfo(edtAutoRun->Text()).fileName() + ", 0";
  }
  if (lines.size() > 1) {
    TStringList list;
    for (const QString& line : lines) list.Add(line.toStdString());
    list.SaveToFile(TempPath("autorun.inf").toStdString());
    files << TempPath("autorun.inf");
  }
  (void)main;
  for (const QString& file : files) AddFileAtRoot(file);
  return true;
}

void TBurningForm::AddFileAtRoot(const QString& path) {
  if (TForm1* main = Main()) main->RootFiles << path;
}

void TBurningForm::LoadIconPicture(const QString& file) {
  try {
    if (IsIconName(file)) {
      imgIcon->Picture()->LoadFromFile(file);
      return;
    }
    TPicture picture;
    picture.LoadFromFile(file);
    TBitmap bitmap;
    bitmap.SetSize(32, 32);
    bitmap.Canvas().StretchDraw(Rect(0, 0, 32, 32), *picture.Graphic());
    imgIcon->Picture()->Bitmap().Assign(bitmap);
  } catch (const std::exception&) {
    // A file the picture cannot read leaves the picture as it was.
  }
}

void TBurningForm::ShowProgramIcon() {
  iconlist1->SetFileName(edtAutoRun->Text());
  if (iconlist1->Count() > 0)
    if (TIcon* icon = iconlist1->GetIcon(0)) {
      imgIcon->Picture()->SetGraphic(icon);
      return;
    }
  imgIcon->Picture()->SetGraphic(nullptr);
}
