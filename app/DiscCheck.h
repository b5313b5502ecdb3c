#pragma once
// What the user is told when a drive cannot do what was asked because of
// its tray or its disc, and the Eject button, which opens the tray or closes
// it again as a drive's own button does.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "recorder/xrCDBC.h"
#include "recorder/xrDrvLib.h"

// Empty when the selected drive holds a disc that is ready; else one
// sentence that names the drive and what stands in the way: its tray is
// open, it holds no disc, or why it is not ready. A window with words of
// its own for a drive without a disc gives them as `not_ready_text`; an
// open tray, a drive still busy with a blank, a format or a long write
// (DriveBusyText) and one not ready in a way that never passes by itself
// (DriveNotReadyYetText: its disc is in it) are always named. `state`,
// when given, receives what the drive said.
QString DiscProblem(TSCSIDevice& drive, const QString& not_ready_text = {}, TMediumState* state = nullptr);
// What the user is told of drive `letter` whose NOT READY answer `sense`
// names a long operation of its own: what it does, how far it has come when
// it says, and to try again once it is done. Empty for any other answer.
QString DriveBusyText(char letter, const std::uint8_t* sense);
// What the start says of a drive it leaves out because the audio burning
// process of an earlier run of this program holds it: `probe_error` is the
// probe's reason ("G: ... is in use by another program (process 4711,
// burner-encode)"). The drive is said to be still writing an audio CD, at
// track `track` (from 0) of `tracks` when the job's status tells (`track`
// below 0 when not), and to be the program's again at a start after that
// burn. Empty for any other reason.
QString AudioBurnLeftRunningText(const std::string& probe_error, int track = -1, int tracks = 0);
// The same words, with the track the exchange file says that process is at
// when the file names that drive.
QString AudioBurnStillRunning(const std::string& probe_error);
// The words for a drive the start left out because an earlier run's audio
// burning process held it, while that process still runs; empty when none
// does. Such a process reads and writes the one exchange file: no audio
// burn may start beside it.
QString EarlierAudioBurnRunning();
// The words `judge` makes of the disc in `drive`, unless one of the drive's
// answers to it asked to wait or was NOT READY that never passes by itself:
// then the words every window gives for such a drive
// (DriveNotReadyYetText), whatever `judge` made of the other answers. The checks below judge a disc only once its drive has
// answered every look they take.
QString JudgedOnceAnswered(TSCSIDevice& drive, const std::function<QString()>& judge);
// Empty when the disc in the selected drive can take a copy of `sectors`
// blocks as a new session: it is blank or appendable (or overwritable),
// the drive writes its kind, and it has that much free space. Else one sentence
// that names the drive, what stands in the way and what to do.
QString CopyDestinationProblem(TSCSIDevice& drive, std::int64_t sectors);
// Empty when the disc in the recorder's drive can take a burn of `bytes` of
// files as a new session; else one sentence that says why not: the disc is
// closed, or it has too little room (free space after its sessions, and in
// any case total space). The session is taken as small as those bytes can
// make it: the burn itself checks its exact size once it is laid out.
QString NewSessionProblem(TQCDBurner& recorder, std::int64_t bytes);
// Empty when the disc in the recorder's drive can take the image file
// `image`, of `bytes`, written as it is from the disc's first sector: a
// blank disc, or an overwritable one, with room for all of it. Else one
// sentence that says why not (closed, holding data, too small: with the
// image's size and the disc's room) and what to do.
QString ImageBurnProblem(TQCDBurner& recorder, const QString& image, std::int64_t bytes);
// DiscProblem shown in a message box, with the way to close an open tray
// from a window that has an Eject button; true when there was none.
bool ConfirmDiscReady(TSCSIDevice& drive);
// Closes the tray when it is open, else ejects the disc. A drive that does
// not move says why in a message box.
void ToggleTray(TSCSIDevice& drive);
// The log's words for a session the recorder read whole (ImportSession):
// which session of the disc in drive `letter`, and how many files and
// folders it holds; empty when there was none to read.
QString SessionReadText(const TQCDBurner& recorder, char letter);
// The words for a session that did not read whole: drive `letter`, and what
// did not read (TQCDBurner::ImportProblem), or the words for a drive not
// ready yet when the wait for it ran out.
QString SessionUnreadText(TQCDBurner& recorder, char letter);
// The words for an import the user stopped in its box ("" when it was not).
QString SessionReadStoppedText(const TQCDBurner& recorder, char letter);

// Reads a session of the disc in the recorder's drive whole (ImportWhole)
// into the compilation's root, waiting for a drive that asks to. A read
// that goes on for a moment (a disc of very many folders, or a hostile
// one) serves the windows and puts up a box with Abort after
// `box_after_ms`; Abort and the program's end stop it (Stopped, with
// ImportStopped set).
TDriveWaitResult ReadSessionWhole(TQCDBurner& recorder, int session_no, int box_after_ms);
// The same box (KeepImporting) for the imports of the caller's own while
// it stands.
class TSessionReadBox {
 public:
  TSessionReadBox(TQCDBurner& recorder, int box_after_ms);
  ~TSessionReadBox();
  TSessionReadBox(const TSessionReadBox&) = delete;
  TSessionReadBox& operator=(const TSessionReadBox&) = delete;

 private:
  TQCDBurner& recorder_;
  std::unique_ptr<class TAddingBox> box_;
};
