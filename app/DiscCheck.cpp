#include "app/DiscCheck.h"

#include "platform/gui/Dialogs.h"

namespace {

// "drive E:", for the middle of a sentence.
QString DriveName(TSCSIDevice& drive) {
  const char letter = drive.GetDriveLetter();
  return letter >= 'A' && letter <= 'Z' ? QString("drive %1:").arg(QChar(letter)) : QString("the drive");
}

QString Capitalized(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

}  // namespace

QString DiscProblem(TSCSIDevice& drive, const QString& not_ready_text, TMediumState* told) {
  const TMediumState state = drive.GetMediumState();
  if (told) *told = state;
  if (state == TMediumState::Ready) return {};
  if (state == TMediumState::TrayOpen) return "The tray of " + DriveName(drive) + " is open.";
  if (!not_ready_text.isEmpty()) return not_ready_text;
  if (state == TMediumState::NoDisc)
    return "There is no disc in " + DriveName(drive) + ". Please insert a disc and try again.";
  return Capitalized(DriveName(drive)) + " is not ready: " + QString::fromStdString(drive.LastError());
}

bool ConfirmDiscReady(TSCSIDevice& drive) {
  TMediumState state = TMediumState::Ready;
  QString problem = DiscProblem(drive, {}, &state);
  if (problem.isEmpty()) return true;
  if (state == TMediumState::TrayOpen)
    problem += " The Eject button closes it; put a disc in first if there is none.";
  MessageBox(problem, "Information", MB_OK | MB_ICONINFORMATION);
  return false;
}

void ToggleTray(TSCSIDevice& drive) {
  const bool open = drive.TrayOpen();
  if (open ? drive.LoadMedium() : drive.EjectMedium()) return;
  MessageBox(
      QString("The tray of %1 cannot be %2: %3")
          .arg(DriveName(drive), open ? "closed" : "opened", QString::fromStdString(drive.LastError())),
      "Information", MB_OK | MB_ICONINFORMATION);
}
