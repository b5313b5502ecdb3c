#include "app/DriveWaitBox.h"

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
  // The box is what the wait leaves the user: all of it takes input, and
  // it stands above every window, the disc window (modal itself) too,
  // which would otherwise keep the box below it and take its clicks.
  TakesInputWhileWorkWaits(this);
  setWindowModality(Qt::ApplicationModal);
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
