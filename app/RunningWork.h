#pragma once
// The work the program may be doing with its drives at a given moment, and
// the windows of work the user may have open. A backup task that falls due
// meanwhile waits for either: it would take over the one recorder, burn
// dialog and compilation that work or window is using.

#include <string>

enum class TRunningWork {
  None,
  DataBurn,
  // A data burn closing the session a stopped burn left unfinished, before
  // it writes its own.
  CloseSession,
  ImageBurn,
  ImageBuild,
  Copy,
  Erase,
  AudioBurn,
  // The session viewer reads the files of a session into its tree.
  SessionImport,
  // The disc information window reads what the disc holds. Like the
  // viewer's, it only reads: nothing is written, nor was to be.
  DiscRead,
};

// The work as a sentence names it: "a data burn", "an erase".
inline std::string RunningWorkText(TRunningWork work) {
  switch (work) {
    case TRunningWork::None:
      return "nothing";
    case TRunningWork::DataBurn:
      return "a data burn";
    case TRunningWork::CloseSession:
      return "a data burn closing an unfinished session";
    case TRunningWork::ImageBurn:
      return "an image burn";
    case TRunningWork::ImageBuild:
      return "an image build";
    case TRunningWork::Copy:
      return "a disc copy";
    case TRunningWork::Erase:
      return "an erase";
    case TRunningWork::AudioBurn:
      return "an audio burn";
    case TRunningWork::SessionImport:
      return "a session import";
    case TRunningWork::DiscRead:
      return "a read of the disc's information";
  }
  return "nothing";
}

// Work that only reads a disc: it writes nothing, and has nothing to write.
inline bool OnlyReads(TRunningWork work) {
  return work == TRunningWork::SessionImport || work == TRunningWork::DiscRead;
}

// A window of work that the user has open and has not started (set up, or
// back in its set-up after a refusal): nothing runs yet, but a task would
// take the window, its drive or its compilation from the user.
enum class TWorkWindow { None, Burn, Copy, ImageBurn, ImageBuild, Erase, Audio };

// The window as its caption names it.
inline std::string WorkWindowCaption(TWorkWindow window) {
  switch (window) {
    case TWorkWindow::None:
      return {};
    case TWorkWindow::Burn:
      return "Burn data disc";
    case TWorkWindow::Copy:
      return "Make a copy of the disc";
    case TWorkWindow::ImageBurn:
      return "Burn .ISO to CD \\ DVD";
    case TWorkWindow::ImageBuild:
      return "Build .ISO";
    case TWorkWindow::Erase:
      return "Erase Disc";
    case TWorkWindow::Audio:
      return "Burn Audio CD";
  }
  return {};
}

// What keeps a due backup task from starting: work under way, else a wait
// for a drive that a window serves outside any work (a look at a disc still
// going in: the program's events run inside it), else a window of work the
// user has open.
struct TTaskHold {
  TTaskHold() = default;
  TTaskHold(TRunningWork running) : work(running) {}
  TTaskHold(TWorkWindow open) : window(open) {}
  static TTaskHold DriveWait() {
    TTaskHold hold;
    hold.drive_wait = true;
    return hold;
  }
  TRunningWork work = TRunningWork::None;
  TWorkWindow window = TWorkWindow::None;
  bool drive_wait = false;

  bool Holds() const { return work != TRunningWork::None || window != TWorkWindow::None || drive_wait; }
  bool operator==(const TTaskHold&) const = default;
};
