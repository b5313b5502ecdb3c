#pragma once
// The box of an adding that takes a while (a folder of a whole file system
// counted for the compilation, a folder of many tracks): what is being
// added, how far it has come, and Abort (its close box and Escape do the
// same). It
// keeps the program's other windows from input while it stands, so nothing
// changes the list under the add. It comes up only when asked to, once the
// adding has gone on for a moment.

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class TForm;
class QLabel;

class TAddingBox {
 public:
  // `show_after`: how long the adding goes on before GoOn puts the box up.
  explicit TAddingBox(std::chrono::milliseconds show_after = std::chrono::milliseconds(300));
  ~TAddingBox();
  TAddingBox(const TAddingBox&) = delete;
  TAddingBox& operator=(const TAddingBox&) = delete;

  void Show(const QString& text);
  // The adding is done: the box goes, before anything the caller asks next.
  void Close();
  bool Shown() const { return form_ != nullptr; }
  bool Aborted() const { return aborted_; }
  void SetText(const QString& text);
  // For an adding made in its caller's own loop, asked at each step: serves
  // the program's events every few hundredths of a second (input only once
  // the box stands, so nothing changes under the adding), and puts the box
  // up with `text()` once the adding has gone on for a moment, keeping it
  // up to date. False once Abort, the box's close or the program's end
  // stopped the adding.
  bool GoOn(const std::function<QString()>& text);

 private:
  std::unique_ptr<TForm> form_;
  QLabel* label_ = nullptr;
  bool aborted_ = false;
  std::chrono::milliseconds show_after_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point served_{};
};

// Runs `work` on a thread of its own while the windows are served through
// `box` (its text from `text`), and `step` runs on this thread at each
// serving, to take in what the work has done so far. Nothing waits for the
// work once it is told to stop: a read held up in a slow file system holds
// neither Abort nor the program's end. So `work` owns all it uses and looks
// at `stop` between its steps. True when it ended; false when Abort, the
// box's close or the program's end stopped it.
bool RunWhileServing(TAddingBox& box, std::function<void(const std::atomic<bool>& stop)> work,
                     const std::function<QString()>& text, const std::function<void()>& step = {});

// "1 file", "12,345 files": a count as the adding boxes say it.
QString FilesText(std::int64_t count);
