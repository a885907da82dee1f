// The headless window model: a form owns named components (buttons, labels, edits, trees, grids...);
// handlers are plain functions; showing a form modally hands it to the UI backend, which says what the
// user does on it (click a button, type into a field) until the form closes.
//
// Concrete windows derive from Form and add their components by name in their constructor:
//   class TPubProgress : public Form {
//    public:
//     TPubProgress() : Form("TPubProgress"), BitBtn1(Add<Button>("BitBtn1")) {...}
//     Button& BitBtn1;
//   };
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/forms/graphics.h"

namespace platform::forms {

class Form;

enum class ModalResult { kNone, kOk, kCancel, kYes, kNo, kAbort, kClose };

// An action the user cannot take on the form (no such component, hidden or disabled, not a field):
// a fault of the script or the answer given, never of the system.
class BadAction : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A named part of a form.
class Component {
 public:
  Component(Form& form, std::string name);
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const std::string& name() const { return name_; }
  Form& form() const { return *form_; }

  // The component that contains this one (a panel, a tab sheet); null for the form itself.
  Component* parent = nullptr;
  std::string caption;
  std::string hint;
  bool visible = true;
  bool enabled = true;
  Font font;

  std::function<void()> on_click;
  std::function<void()> on_change;
  std::function<void()> on_double_click;

  // Visible with all its containers.
  virtual bool Showing() const;
  // What a click does: runs on_click (buttons also set the form's modal result).
  virtual void Click();
  void DoubleClick();
  // A field takes a value from the user ("Edit1=text"); false for components that are no fields.
  virtual bool SetUserValue(std::string_view value);
  // The text a field shows, for the backend's view of the form; nullopt for components that are no
  // fields. Masked fields show "***".
  virtual std::optional<std::string> ViewText() const { return std::nullopt; }
  // True for components the user clicks (buttons, check boxes).
  virtual bool Clickable() const { return false; }
  // The entries a field offers in its drop-down list (combo boxes).
  virtual std::vector<std::string> Choices() const { return {}; }

 private:
  Form* form_;
  std::string name_;
};

class Form {
 public:
  // `class_name` names the window to the backend ("TPubInputWin"); scripts match on it or the caption.
  explicit Form(std::string class_name);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& class_name() const { return class_name_; }

  std::string caption;
  int width = 0;
  int height = 0;
  Font font;
  bool visible = false;

  std::function<void()> on_show;
  // Runs when the form closes (end of a modal show, or Close of a modeless form).
  std::function<void()> on_close;
  // Runs when another window (a dialog, a message box, another form) takes the activation from it.
  std::function<void()> on_deactivate;
  // A key pressed on the form ("Esc", "Enter"), seen by the form before its controls; afterwards Esc
  // clicks the cancel button and Enter the default button, when the form has them.
  std::function<void(std::string_view key)> on_key_down;
  void KeyDown(std::string_view key);

  // Adds a component; its name must be new on the form (std::logic_error otherwise).
  template <class T, class... Args>
  T& Add(std::string name, Args&&... args) {
    auto component = std::make_unique<T>(*this, std::move(name), std::forward<Args>(args)...);
    T& added = *component;
    Register(std::move(component));
    return added;
  }
  // The component of that name and kind; std::logic_error when there is none.
  template <class T>
  T& Get(std::string_view name) const {
    T* found = dynamic_cast<T*>(&Find(name));
    if (found == nullptr)
      throw std::logic_error("component " + std::string(name) + " is no " + typeid(T).name());
    return *found;
  }
  Component& Find(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Components in the order added.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Shows the form modally: the UI backend acts on it until the modal result is set, then the close
  // handler runs and the result is returned. A backend that gives no action closes it (kCancel).
  // A form with an input field (SetInputField) is put to the backend as an input question.
  // Throws BadAction for an action the form cannot take.
  ModalResult ShowModal();
  // Ends the modal show with `result` once the running handler returns.
  void SetModalResult(ModalResult result) { modal_result_ = result; }
  ModalResult modal_result() const { return modal_result_; }
  bool showing_modal() const { return in_modal_; }
  // Closes the form: a modal form ends with kCancel (when no result is set) once the running handler
  // returns; a modeless form is hidden and its close handler runs.
  void Close();
  // Modeless show (wait and progress windows); takes the activation from the form in front.
  void Show();

  // Runs one user action as described in ui::Reply::actions, and "key:Esc"/"key:Enter". Throws
  // BadAction.
  void Perform(std::string_view action);

  // The buttons that confirm and cancel the form (Enter and Esc).
  void SetDefaultButton(std::string name) { default_button_ = std::move(name); }
  void SetCancelButton(std::string name) { cancel_button_ = std::move(name); }
  // Makes the modal show an input question: `prompt` is asked, the field's text is the value shown;
  // a confirmed answer is put into the field and the default button clicked, a refusal clicks the
  // cancel button. `secret` keeps the typed text out of transcripts and off the screen.
  void SetInputField(std::string field, std::string prompt, bool secret = false);
  void ClearInputField() { input_field_.clear(); }

  // The form in front (the innermost modal form), or null.
  static Form* Active();
  // Another window takes the activation: the deactivate handler runs once until the form gets the
  // activation back (Activate, when that window is gone).
  void Deactivate();
  void Activate();

 private:
  void Register(std::unique_ptr<Component> component);
  void RunModalLoop();
  bool AskAsInput();

  std::string class_name_;
  std::vector<std::unique_ptr<Component>> components_;
  std::map<std::string, Component*, std::less<>> by_name_;
  ModalResult modal_result_ = ModalResult::kNone;
  bool in_modal_ = false;
  bool active_ = false;
  std::string default_button_;
  std::string cancel_button_;
  std::string input_field_;
  std::string input_prompt_;
  bool input_secret_ = false;
};

}  // namespace platform::forms
