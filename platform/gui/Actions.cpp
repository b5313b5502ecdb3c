#include "platform/gui/Actions.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <algorithm>

#include "platform/gui/Application.h"
#include "platform/gui/ImgList.h"

namespace {

// Every assignment of an OnExecute gets a code of its own.
std::uint64_t NextExecuteCode() {
  static std::uint64_t last = 0;
  return ++last;
}

}  // namespace

// ---- TBasicActionLink -----------------------------------------------------

TBasicActionLink::~TBasicActionLink() { SetAction(nullptr); }

void TBasicActionLink::SetAction(TBasicAction* action) {
  if (action == action_) return;
  if (action_) action_->UnRegisterChanges(this);
  action_ = nullptr;
  if (action) action->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* client) {
  if (!action_) return false;
  TBasicAction* action = action_;
  action->SetActionComponent(client);
  struct Reset {
    TBasicAction* action;
    ~Reset() { action->SetActionComponent(nullptr); }
  } reset{action};
  return action->Execute();
}

bool TBasicActionLink::Update() { return action_ && action_->Update(); }

// ---- TBasicAction ---------------------------------------------------------

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction() {
  // Clients hear of the end through free notification; their links must
  // not reach back into this action meanwhile.
  for (TBasicActionLink* link : clients_) link->action_ = nullptr;
  clients_.clear();
}

bool TBasicAction::Execute() {
  if (!on_execute_) return false;
  on_execute_(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::SetOnExecute(TActionEvent handler) {
  const TActionExecuteHandler next{handler ? NextExecuteCode() : 0, handler};
  ForEachClient<TBasicActionLink>([&](TBasicActionLink& link) { link.SetOnExecute(next); });
  on_execute_ = std::move(handler);
  execute_code_ = next.code;
  Change();
}

void TBasicAction::RegisterChanges(TBasicActionLink* link) {
  if (!link) return;
  if (link->action_ && link->action_ != this) link->action_->UnRegisterChanges(link);
  link->action_ = this;
  if (std::find(clients_.begin(), clients_.end(), link) == clients_.end()) clients_.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), link), clients_.end());
  if (link && link->action_ == this) link->action_ = nullptr;
}

void TBasicAction::Change() {
  // A client may drop its link (or its action) while it hears of the change.
  const auto clients = clients_;
  for (TBasicActionLink* link : clients) {
    if (std::find(clients_.begin(), clients_.end(), link) == clients_.end()) continue;
    if (link->OnChange) link->OnChange(this);
  }
}

// ---- TContainedAction -----------------------------------------------------

TContainedAction::~TContainedAction() {
  if (action_list_) action_list_->Unlist(this);
}

void TContainedAction::SetActionList(TCustomActionList* list) {
  if (list == action_list_) return;
  if (list)
    list->AddAction(this);
  else
    action_list_->RemoveAction(this);
}

int TContainedAction::Index() const { return action_list_ ? action_list_->IndexOf(this) : -1; }

bool TContainedAction::Execute() {
  if (action_list_ && action_list_->ExecuteAction(this)) return true;
  return TBasicAction::Execute();
}

bool TContainedAction::Update() {
  if (action_list_ && action_list_->UpdateAction(this)) return true;
  return TBasicAction::Update();
}

// ---- TCustomAction --------------------------------------------------------

template <class T, class LinkSetter>
void TCustomAction::ChangeProperty(T& field, const T& value, LinkSetter tell) {
  if (field == value) return;
  // The links hear first, while they can still compare their client with
  // the old value.
  ForEachClient<TActionLink>([&](TActionLink& link) { (link.*tell)(value); });
  field = value;
  Change();
}

void TCustomAction::SetCaption(const QString& value) {
  ChangeProperty(caption_, value, &TActionLink::SetCaption);
}
void TCustomAction::SetChecked(bool value) { ChangeProperty(checked_, value, &TActionLink::SetChecked); }
void TCustomAction::SetEnabled(bool value) { ChangeProperty(enabled_, value, &TActionLink::SetEnabled); }
void TCustomAction::SetHelpContext(int value) {
  ChangeProperty(help_context_, value, &TActionLink::SetHelpContext);
}
void TCustomAction::SetHint(const QString& value) { ChangeProperty(hint_, value, &TActionLink::SetHint); }
void TCustomAction::SetImageIndex(int value) {
  ChangeProperty(image_index_, value, &TActionLink::SetImageIndex);
}
void TCustomAction::SetShortCut(TShortCut value) {
  ChangeProperty(shortcut_, value, &TActionLink::SetShortCut);
}
void TCustomAction::SetVisible(bool value) { ChangeProperty(visible_, value, &TActionLink::SetVisible); }

TImageList* TCustomAction::ShownImages() const {
  TImageList* images = ActionList() ? ActionList()->Images() : nullptr;
  if (!images || image_index_ < 0 || image_index_ >= images->Count()) return nullptr;
  return images;
}

bool TCustomAction::Execute() {
  Update();
  return enabled_ && TContainedAction::Execute();
}

// ---- TControlActionLink ---------------------------------------------------

bool TControlActionLink::IsCaptionLinked() {
  return TActionLink::IsCaptionLinked() && client_->Caption() == CustomAction()->Caption();
}
bool TControlActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && client_->Enabled() == CustomAction()->Enabled();
}
bool TControlActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && client_->Hint() == CustomAction()->Hint();
}
bool TControlActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && client_->Visible() == CustomAction()->Visible();
}
bool TControlActionLink::IsOnExecuteLinked() {
  return Action() && Action()->IsExecuteHandler(client_->OnClick);
}

void TControlActionLink::SetCaption(const QString& value) {
  if (IsCaptionLinked()) client_->SetCaption(value);
}
void TControlActionLink::SetEnabled(bool value) {
  if (IsEnabledLinked()) client_->SetEnabled(value);
}
void TControlActionLink::SetHint(const QString& value) {
  if (IsHintLinked()) client_->SetHint(value);
}
void TControlActionLink::SetVisible(bool value) {
  if (IsVisibleLinked()) client_->SetVisible(value);
}
void TControlActionLink::SetOnExecute(const TActionExecuteHandler& handler) {
  if (IsOnExecuteLinked()) AssignExecuteHandler(client_->OnClick, handler);
}

std::unique_ptr<QObject> WhenIdle(std::function<void()> idle) {
  auto* dispatcher = QAbstractEventDispatcher::instance(
      QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr);
  if (!dispatcher) return nullptr;
  auto guard = std::make_unique<QObject>();
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, guard.get(), std::move(idle));
  return guard;
}

// ---- TCustomActionList ----------------------------------------------------

TCustomActionList::TCustomActionList(TComponent* owner) : TComponent(owner) { WatchIdle(); }

TCustomActionList::~TCustomActionList() {
  idle_guard_.reset();
  for (TContainedAction* action : actions_) action->action_list_ = nullptr;
  actions_.clear();
  DestroyComponents();
  if (images_) images_->RemoveFreeNotification(this);
}

void TCustomActionList::WatchIdle() {
  idle_guard_ = WhenIdle([this] {
    if (!Loading() && !Designing() && !Destroying()) UpdateActions();
  });
}

int TCustomActionList::IndexOf(const TContainedAction* action) const {
  const auto at = std::find(actions_.begin(), actions_.end(), action);
  return at == actions_.end() ? -1 : static_cast<int>(at - actions_.begin());
}

void TCustomActionList::AddAction(TContainedAction* action) {
  if (!action || action->action_list_ == this) return;
  if (action->action_list_) action->action_list_->Unlist(action);
  InsertComponent(action);
  actions_.push_back(action);
  action->action_list_ = this;
}

void TCustomActionList::RemoveAction(TContainedAction* action) {
  if (!action || action->action_list_ != this) return;
  Unlist(action);
  RemoveComponent(action);
}

void TCustomActionList::Unlist(TContainedAction* action) {
  actions_.erase(std::remove(actions_.begin(), actions_.end(), action), actions_.end());
  action->action_list_ = nullptr;
}

void TCustomActionList::SetImages(TImageList* images) {
  if (images == images_) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = images;
  if (images_) images_->FreeNotification(this);
}

void TCustomActionList::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == images_) images_ = nullptr;
}

void TCustomActionList::UpdateActions() {
  // An update that runs the event loop (a message box) must not start
  // another pass over the same actions.
  if (updating_) return;
  updating_ = true;
  const auto actions = actions_;
  for (TContainedAction* action : actions)
    if (IndexOf(action) >= 0) CallGuarded(action, [action] { action->Update(); });
  updating_ = false;
}

bool TCustomActionList::ExecuteAction(TBasicAction* action) {
  bool handled = false;
  if (OnExecute) OnExecute(action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
  bool handled = false;
  if (OnUpdate) OnUpdate(action, handled);
  return handled;
}
