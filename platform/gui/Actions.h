#pragma once
// Actions: one command (its caption, check mark, enablement, help context,
// hint, image, shortcut and visibility, and what it does) shared by every
// menu item and button that shows it. A client holds an action link; the
// action tells its links before each change (so a link can tell whether
// its client still showed the old value) and after it (the client takes
// the action's values again). Action lists own actions, give them their
// images, may take their execute and update first, and update every
// action when the program goes idle.
//
// A client's click handler that came from its action is an
// TActionExecuteHandler: the client can tell later whether its OnClick is
// still the action's (a handler of its own wins over the action).

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Component.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Menus.h"

class QObject;
class TBasicAction;
class TCustomActionList;
class TImageList;

using TActionEvent = std::function<void(TComponent* sender)>;

// An action's OnExecute as a client's OnClick holds it. `code` names one
// assignment of the action's OnExecute (0: none), so two handlers are the
// same code exactly when they came from the same assignment.
struct TActionExecuteHandler {
  std::uint64_t code = 0;
  TActionEvent run;
  void operator()(TComponent* sender) const {
    if (run) run(sender);
  }
};

// The code of a client's click event: the action handler's code, 0 for
// none, and for a handler of the client's own a code no action has.
template <class Event>
std::uint64_t EventCode(const Event& event) {
  if (!event) return 0;
  if (const auto* handler = event.template target<TActionExecuteHandler>()) return handler->code;
  return UINT64_MAX;
}

// Makes a client's click event the action's handler (empty for none).
template <class Event>
void AssignExecuteHandler(Event& event, const TActionExecuteHandler& handler) {
  if (handler.code)
    event = handler;
  else
    event = nullptr;
}

// What a client of an action holds. It registers with the action, hears of
// its changes through OnChange and runs it.
class TBasicActionLink {
 public:
  TBasicActionLink() = default;
  virtual ~TBasicActionLink();
  TBasicActionLink(const TBasicActionLink&) = delete;
  TBasicActionLink& operator=(const TBasicActionLink&) = delete;

  TBasicAction* Action() const { return action_; }
  void SetAction(TBasicAction* action);

  // Runs the action for `client` (its ActionComponent meanwhile); false
  // when there is no action or nothing handled it.
  virtual bool Execute(TComponent* client = nullptr);
  // The action's update; false when nothing handled it.
  virtual bool Update();

  // Whether the client's click still is the action's OnExecute.
  virtual bool IsOnExecuteLinked() { return true; }
  // The action's OnExecute is about to become `handler`.
  virtual void SetOnExecute(const TActionExecuteHandler& handler) { (void)handler; }

  // After every change of the action (Sender: the action).
  std::function<void(TBasicAction* sender)> OnChange;

 private:
  friend class TBasicAction;
  TBasicAction* action_ = nullptr;
};

class TBasicAction : public TComponent {
 public:
  explicit TBasicAction(TComponent* owner = nullptr);
  ~TBasicAction() override;

  // Runs OnExecute (Sender: the action); false when it has none.
  virtual bool Execute();
  // Runs OnUpdate (Sender: the action); false when it has none.
  virtual bool Update();

  // Set through SetOnExecute, so that clients whose click is the action's
  // follow the new handler.
  const TActionEvent& OnExecute() const { return on_execute_; }
  void SetOnExecute(TActionEvent handler);
  // What a client's OnClick takes from this action.
  TActionExecuteHandler ExecuteHandler() const { return {on_execute_ ? execute_code_ : 0, on_execute_}; }
  // Whether a client's click event is this action's OnExecute (both
  // empty counts as the same).
  template <class Event>
  bool IsExecuteHandler(const Event& event) const {
    return EventCode(event) == ExecuteHandler().code;
  }
  TActionEvent OnUpdate;

  // The client the action runs for while a link executes it, else null.
  TComponent* ActionComponent() const { return action_component_; }
  void SetActionComponent(TComponent* component) { action_component_ = component; }

  int ClientCount() const { return static_cast<int>(clients_.size()); }
  TBasicActionLink* Clients(int index) const { return clients_.at(static_cast<std::size_t>(index)); }
  void RegisterChanges(TBasicActionLink* link);
  void UnRegisterChanges(TBasicActionLink* link);

 protected:
  // Tells every client link (OnChange) that the action changed.
  void Change();
  // Calls `tell` with every client link of type Link (the links are told
  // before the action stores a new value).
  template <class Link, class F>
  void ForEachClient(F&& tell) const {
    const auto clients = clients_;
    for (TBasicActionLink* client : clients)
      if (auto* link = dynamic_cast<Link*>(client)) tell(*link);
  }

 private:
  TActionEvent on_execute_;
  std::uint64_t execute_code_ = 0;
  TComponent* action_component_ = nullptr;
  std::vector<TBasicActionLink*> clients_;
};

// An action that belongs to an action list, which may take its execute and
// update first.
class TContainedAction : public TBasicAction {
 public:
  using TBasicAction::TBasicAction;
  ~TContainedAction() override;

  TCustomActionList* ActionList() const { return action_list_; }
  // The list takes the action (and owns it); null takes it out of its list.
  void SetActionList(TCustomActionList* list);
  int Index() const;
  const QString& Category() const { return category_; }
  void SetCategory(const QString& category) { category_ = category; }

  bool Execute() override;
  bool Update() override;

 private:
  friend class TCustomActionList;
  TCustomActionList* action_list_ = nullptr;
  QString category_;
};

// The action menu items and buttons show.
class TCustomAction : public TContainedAction {
 public:
  using TContainedAction::TContainedAction;

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& value);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  int HelpContext() const { return help_context_; }
  void SetHelpContext(int value);
  const QString& Hint() const { return hint_; }
  void SetHint(const QString& value);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int value);
  TShortCut ShortCut() const { return shortcut_; }
  void SetShortCut(TShortCut value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);

  // The list's images when the action's ImageIndex lies within them, else
  // null.
  TImageList* ShownImages() const;

  // Updates first; a disabled action does not run.
  bool Execute() override;

 private:
  template <class T, class LinkSetter>
  void ChangeProperty(T& field, const T& value, LinkSetter tell);

  QString caption_;
  bool checked_ = false;
  bool enabled_ = true;
  int help_context_ = 0;
  QString hint_;
  int image_index_ = -1;
  TShortCut shortcut_ = 0;
  bool visible_ = true;
};

class TAction final : public TCustomAction {
 public:
  using TCustomAction::TCustomAction;
};

// A link that knows the properties of a TCustomAction. Each IsXLinked
// holds while the action is a custom action (a client compares its own
// value too); each SetX is the action's property about to change.
class TActionLink : public TBasicActionLink {
 public:
  TCustomAction* CustomAction() const { return dynamic_cast<TCustomAction*>(Action()); }

  virtual bool IsCaptionLinked() { return CustomAction() != nullptr; }
  virtual bool IsCheckedLinked() { return CustomAction() != nullptr; }
  virtual bool IsEnabledLinked() { return CustomAction() != nullptr; }
  virtual bool IsHelpContextLinked() { return CustomAction() != nullptr; }
  virtual bool IsHintLinked() { return CustomAction() != nullptr; }
  virtual bool IsImageIndexLinked() { return CustomAction() != nullptr; }
  virtual bool IsShortCutLinked() { return CustomAction() != nullptr; }
  virtual bool IsVisibleLinked() { return CustomAction() != nullptr; }

  virtual void SetCaption(const QString& value) { (void)value; }
  virtual void SetChecked(bool value) { (void)value; }
  virtual void SetEnabled(bool value) { (void)value; }
  virtual void SetHelpContext(int value) { (void)value; }
  virtual void SetHint(const QString& value) { (void)value; }
  virtual void SetImageIndex(int value) { (void)value; }
  virtual void SetShortCut(TShortCut value) { (void)value; }
  virtual void SetVisible(bool value) { (void)value; }
};

// The link of a control: caption, enablement, hint, visibility and click.
class TControlActionLink : public TActionLink {
 public:
  explicit TControlActionLink(TControl* client) : client_(client) {}
  TControl* Client() const { return client_; }

  bool IsCaptionLinked() override;
  bool IsEnabledLinked() override;
  bool IsHintLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetCaption(const QString& value) override;
  void SetEnabled(bool value) override;
  void SetHint(const QString& value) override;
  void SetVisible(bool value) override;
  void SetOnExecute(const TActionExecuteHandler& handler) override;

 private:
  TControl* client_;
};

// The click of an action client: its own OnClick when that is not the
// action's, else the action through the link (not while designing), else
// OnClick.
template <class Client, class Event>
void DispatchActionClick(Client* client, const Event& onClick, TBasicActionLink* link) {
  TBasicAction* action = link ? link->Action() : nullptr;
  if (onClick && action && !action->IsExecuteHandler(onClick))
    onClick(client);
  else if (!client->Designing() && action)
    link->Execute(client);
  else if (onClick)
    onClick(client);
}

// Points a client's link at `action` (null drops the link). The client
// takes the action's values now (only into its defaults while the action
// is loading) and after every change through `actionChange` (Sender,
// CheckDefaults), and hears of the action's end by free notification.
template <class Link, class Client, class ActionChange>
void SetClientAction(Client* client, std::unique_ptr<Link>& link, TBasicAction* action,
                     ActionChange actionChange) {
  TBasicAction* old = link ? link->Action() : nullptr;
  if (action == old) return;
  if (old) old->RemoveFreeNotification(client);
  if (!action) {
    link.reset();
    return;
  }
  if (!link) link = std::make_unique<Link>(client);
  link->SetAction(action);
  link->OnChange = [current = link.get(), actionChange](TBasicAction* sender) {
    if (sender == current->Action()) actionChange(sender, false);
  };
  actionChange(action, action->Loading());
  action->FreeNotification(client);
}

// A client's free notice: the link goes with its action (a freed action
// has let go of its links before the notice comes).
template <class Link>
void DropFreedAction(std::unique_ptr<Link>& link, TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && link && (component == link->Action() || !link->Action()))
    link.reset();
}

// Runs `idle` each time the program is about to wait for events, for as
// long as the returned object lives; nothing (and null) while there is no
// application yet.
std::unique_ptr<QObject> WhenIdle(std::function<void()> idle);

// Owns actions. Its OnExecute and OnUpdate see each action's execute and
// update first and may take them (Handled). While it exists it updates
// every action each time the program goes idle.
class TCustomActionList : public TComponent {
 public:
  explicit TCustomActionList(TComponent* owner = nullptr);
  ~TCustomActionList() override;

  int ActionCount() const { return static_cast<int>(actions_.size()); }
  TContainedAction* Actions(int index) const { return actions_.at(static_cast<std::size_t>(index)); }
  int IndexOf(const TContainedAction* action) const;
  // The list owns the action from now on (it leaves any other list).
  void AddAction(TContainedAction* action);
  // The action leaves the list and its ownership: the caller frees it.
  void RemoveAction(TContainedAction* action);

  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);

  // Runs each action's Update.
  void UpdateActions();
  // OnExecute / OnUpdate for one action; true when the list handled it.
  virtual bool ExecuteAction(TBasicAction* action);
  virtual bool UpdateAction(TBasicAction* action);

  std::function<void(TBasicAction* action, bool& handled)> OnExecute;
  std::function<void(TBasicAction* action, bool& handled)> OnUpdate;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TContainedAction;
  void Unlist(TContainedAction* action);
  void WatchIdle();

  std::vector<TContainedAction*> actions_;
  TImageList* images_ = nullptr;
  bool updating_ = false;
  std::unique_ptr<QObject> idle_guard_;
};

class TActionList final : public TCustomActionList {
 public:
  using TCustomActionList::TCustomActionList;
};
