#pragma once
// A wait for a drive that no window of work shows: the disc window and the
// session viewer wait so for a drive still taking in a disc just put in.
// The box stands from the wait's first pause to its end, says which drive
// is waited for and for how long at most, and its Abort (or its close)
// stops the wait (Escape too): nothing of the disc is shown then. It blocks
// no window: the tray reaches the quit question meanwhile. Under a modal
// window standing already (the disc window) it is modal too, above it.

#include <QString>
#include <functional>

#include "platform/gui/Forms.h"

class TSeSkinButton;
class TSeSkinForm;
class TSeSkinLabel;

class TDriveWaitBox : public TForm {
 public:
  // `abort` runs once, at the first of Abort and a close.
  TDriveWaitBox(TComponent* owner, const QString& text, std::function<void()> abort);

  TSeSkinForm* SeSkinForm1 = nullptr;
  TSeSkinLabel* lText = nullptr;
  TSeSkinButton* btnAbort = nullptr;

  // The wait has ended: the box goes without stopping anything.
  void TakeDown();

 protected:
  void DoClose(TCloseAction& action) override;
  void KeyPress(QChar& key) override;

 private:
  void AbortOnce();
  std::function<void()> abort_;
};
