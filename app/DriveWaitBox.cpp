#include "app/DriveWaitBox.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>

#include "app/AppGlobals.h"
#include "app/DriveWaitInput.h"
#include "app/SkinFrame.h"
#include "platform/gui/StdCtrls.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_binding_views.h"

TDriveWaitBox::TDriveWaitBox(TComponent* owner, const QString& text, std::function<void()> abort)
    : TForm(owner), abort_(std::move(abort)) {
  SetCaption("Please wait");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poMainFormCenter);
  SeSkinForm1 = AddSkinFrame(this, kbiClose);
  SetClientWidth(420);
  SetClientHeight(112);
  lText = Create<TSeSkinLabel>(this);
  lText->SetSkinEngine(AppSkinEngine());
  lText->SetParent(this);
  lText->SetAutoSize(false);
  lText->SetWordWrap(true);
  lText->SetBounds(12, 12, 396, 56);
  lText->SetCaption(text);
  btnAbort = Create<TSeSkinButton>(this);
  btnAbort->SetSkinEngine(AppSkinEngine());
  btnAbort->SetParent(this);
  btnAbort->SetBounds(170, 76, 80, 26);
  btnAbort->SetCaption("&Abort");
  btnAbort->SetDefault(true);
  btnAbort->OnClick = [this](TControl*) { AbortOnce(); };
  // The box is what the wait leaves the user: all of it takes input. It
  // blocks no other window of its own, so the tray (and its quit) stays
  // reachable as in every other wait. Only under a modal window standing
  // already (the disc window, when the viewer waits), which blocks the
  // rest itself, is the box modal too: it stands above that window then,
  // which would otherwise keep the box below it and take its clicks.
  TakesInputWhileWorkWaits(this);
  // Escape is the box's Abort, wherever its focus is.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, this, [this] { AbortOnce(); });
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
    setWindowModality(Qt::ApplicationModal);
}

void TDriveWaitBox::KeyPress(QChar& key) {
  // Escape is the box's Abort (its shortcut above takes it wherever the
  // focus is; this, when it comes to the box itself).
  if (key == QChar(27)) {
    key = QChar(0);
    AbortOnce();
    return;
  }
  TForm::KeyPress(key);
}

void TDriveWaitBox::AbortOnce() {
  if (!abort_) return;
  const auto abort = std::move(abort_);
  abort_ = nullptr;
  btnAbort->SetEnabled(false);
  abort();
}

void TDriveWaitBox::TakeDown() {
  abort_ = nullptr;
  Hide();
}

void TDriveWaitBox::DoClose(TCloseAction& action) {
  AbortOnce();
  TForm::DoClose(action);
}
