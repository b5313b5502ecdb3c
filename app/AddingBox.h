#pragma once
// The box of an adding that takes a while (a folder of a whole file system
// counted for the compilation, a folder of many tracks): what is being
// added, how far it has come, and Abort (its close box does the same). It
// keeps the program's other windows from input while it stands, so nothing
// changes the list under the add. It comes up only when asked to, once the
// adding has gone on for a moment.

#include <QString>
#include <memory>

class TForm;
class QLabel;

class TAddingBox {
 public:
  TAddingBox();
  ~TAddingBox();
  TAddingBox(const TAddingBox&) = delete;
  TAddingBox& operator=(const TAddingBox&) = delete;

  void Show(const QString& text);
  bool Shown() const { return form_ != nullptr; }
  bool Aborted() const { return aborted_; }
  void SetText(const QString& text);

 private:
  std::unique_ptr<TForm> form_;
  QLabel* label_ = nullptr;
  bool aborted_ = false;
};
