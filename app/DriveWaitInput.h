#pragma once
// What the user can reach while a work waits for its drive. The wait runs
// the program's events (its windows paint, Abort and the end act), but no
// other window may act on the recorder meanwhile: pick another drive, start
// a second work, change the options the work started with or read a disc
// into the compilation the work is using. So while one lives, user input
// reaches only the controls marked to take it (the work's Abort, the start
// page's Close), the frames of the windows (moved, minimised, closed: a
// close asks before it ends anything) and the boxes put up during the wait
// (the quit question); everything else is dropped.

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

// Lets `control` (and what it holds) take input while a work waits for
// its drive.
void TakesInputWhileWorkWaits(QWidget* control);

class TDriveWaitInput : public QObject {
 public:
  TDriveWaitInput();
  ~TDriveWaitInput() override;
  TDriveWaitInput(const TDriveWaitInput&) = delete;
  TDriveWaitInput& operator=(const TDriveWaitInput&) = delete;

  // Whether input `type` sent to `widget` is dropped while this lives.
  bool Drops(const QWidget* widget, int type) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The windows that stood when the wait began; a window made since is a
  // box the wait itself put up.
  std::vector<QPointer<QWidget>> windows_;
};
