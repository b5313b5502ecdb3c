#include "skin/se_menus_actions.h"

#include "platform/gui/ImgList.h"

// ---- TSeCustomItemActionLink ----------------------------------------------

bool TSeCustomItemActionLink::IsCaptionLinked() {
  return TActionLink::IsCaptionLinked() && client_->Caption() == CustomAction()->Caption();
}
bool TSeCustomItemActionLink::IsCheckedLinked() {
  return TActionLink::IsCheckedLinked() && client_->Checked() == CustomAction()->Checked();
}
bool TSeCustomItemActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && client_->Enabled() == CustomAction()->Enabled();
}
bool TSeCustomItemActionLink::IsHelpContextLinked() {
  return TActionLink::IsHelpContextLinked() && client_->HelpContext() == CustomAction()->HelpContext();
}
bool TSeCustomItemActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && client_->Hint() == CustomAction()->Hint();
}
bool TSeCustomItemActionLink::IsImageIndexLinked() {
  return TActionLink::IsImageIndexLinked() && client_->ImageIndex() == CustomAction()->ImageIndex();
}
bool TSeCustomItemActionLink::IsShortCutLinked() {
  return TActionLink::IsShortCutLinked() && client_->ShortCut() == CustomAction()->ShortCut();
}
bool TSeCustomItemActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && client_->Visible() == CustomAction()->Visible();
}
bool TSeCustomItemActionLink::IsOnExecuteLinked() {
  return Action() && Action()->IsExecuteHandler(client_->OnClick);
}

void TSeCustomItemActionLink::SetCaption(const QString& value) {
  if (IsCaptionLinked()) client_->SetCaption(value);
}
void TSeCustomItemActionLink::SetChecked(bool value) {
  if (IsCheckedLinked()) client_->SetChecked(value);
}
void TSeCustomItemActionLink::SetEnabled(bool value) {
  if (IsEnabledLinked()) client_->SetEnabled(value);
}
void TSeCustomItemActionLink::SetHelpContext(int value) {
  if (IsHelpContextLinked()) client_->SetHelpContext(value);
}
void TSeCustomItemActionLink::SetHint(const QString& value) {
  if (IsHintLinked()) client_->SetHint(value);
}
void TSeCustomItemActionLink::SetImageIndex(int value) {
  if (IsImageIndexLinked()) client_->SetImageIndex(value);
}
void TSeCustomItemActionLink::SetShortCut(TShortCut value) {
  if (IsShortCutLinked()) client_->SetShortCut(value);
}
void TSeCustomItemActionLink::SetVisible(bool value) {
  if (IsVisibleLinked()) client_->SetVisible(value);
}
void TSeCustomItemActionLink::SetOnExecute(const TActionExecuteHandler& handler) {
  if (IsOnExecuteLinked()) AssignExecuteHandler(client_->OnClick, handler);
}

// ---- TSeCustomItem: its action --------------------------------------------

TBasicAction* TSeCustomItem::Action() const { return action_link_ ? action_link_->Action() : nullptr; }

void TSeCustomItem::SetAction(TBasicAction* value) {
  SetClientAction(this, action_link_, value,
                  [this](TBasicAction* sender, bool checkDefaults) { ActionChange(sender, checkDefaults); });
}

void TSeCustomItem::InitiateAction() {
  if (action_link_) action_link_->Update();
}

void TSeCustomItem::ActionChange(TBasicAction* sender, bool checkDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action) return;
  if (!checkDefaults || Caption().isEmpty()) SetCaption(action->Caption());
  if (!checkDefaults || !Checked()) SetChecked(action->Checked());
  if (!checkDefaults || Enabled()) SetEnabled(action->Enabled());
  if (!checkDefaults || HelpContext() == 0) SetHelpContext(action->HelpContext());
  if (!checkDefaults || Hint().isEmpty()) SetHint(action->Hint());
  if (!checkDefaults || ImageIndex() == -1) SetImageIndex(action->ImageIndex());
  if (!checkDefaults || ShortCut() == 0) SetShortCut(action->ShortCut());
  if (!checkDefaults || Visible()) SetVisible(action->Visible());
  if (!checkDefaults || !OnClick) AssignExecuteHandler(OnClick, action->ExecuteHandler());
}

void TSeCustomItem::Loaded() {
  TComponent::Loaded();
  if (TBasicAction* action = Action()) ActionChange(action, true);
}

void TSeCustomItem::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  DropFreedAction(action_link_, component, operation);
  if (operation == TOperation::opRemove && component == images_) images_ = nullptr;
}
