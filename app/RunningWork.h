#pragma once
// The work the program may be doing with its drives at a given moment. A
// backup task that falls due meanwhile waits for it to end: it would take
// over the one recorder, burn dialog and compilation that work is using.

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
  SessionImport,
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
  }
  return "nothing";
}
