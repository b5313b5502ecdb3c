#pragma once
// The action link of a skinned menu item: the item shows its action's
// caption, check mark, enablement, help context, hint, image, shortcut and
// visibility, and its click runs the action. A property follows the
// action only while the item still shows the action's value, so a value
// the program gave the item itself stays.

#include "platform/gui/Actions.h"
#include "skin/se_menus.h"

class TSeCustomItemActionLink : public TActionLink {
 public:
  explicit TSeCustomItemActionLink(TSeCustomItem* client) : client_(client) {}
  TSeCustomItem* Client() const { return client_; }

  bool IsCaptionLinked() override;
  bool IsCheckedLinked() override;
  bool IsEnabledLinked() override;
  bool IsHelpContextLinked() override;
  bool IsHintLinked() override;
  bool IsImageIndexLinked() override;
  bool IsShortCutLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;

  void SetCaption(const QString& value) override;
  void SetChecked(bool value) override;
  void SetEnabled(bool value) override;
  void SetHelpContext(int value) override;
  void SetHint(const QString& value) override;
  void SetImageIndex(int value) override;
  void SetShortCut(TShortCut value) override;
  void SetVisible(bool value) override;
  void SetOnExecute(const TActionExecuteHandler& handler) override;

 private:
  TSeCustomItem* client_;
};
