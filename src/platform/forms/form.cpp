/*
 * Runs the headless forms. ShowModal puts a form on top of a stack shared by all forms, and
 * RunModalLoop describes it to the UI backend again and again, passing the actions of the reply to
 * Perform, which finds the component by name and clicks it or gives it a value. The loop ends once
 * a handler, a button or a refusal has set modal_result_. The top of the stack is the form in
 * front; it loses the activation while another window is over it and gets it back when a modal
 * form or dialog leaves.
 */
#include "platform/forms/form.h"

#include <algorithm>
#include <exception>

#include "platform/forms/controls.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/ui.h"
#include "platform/ui_batch.h"

namespace platform::forms {

namespace {

// The modal forms, innermost last.
std::vector<Form*>& ModalStack() {
  static std::vector<Form*> stack;
  return stack;
}

// Another window (a message, a dialog) takes the activation from the form in front while it is up.
void InstallActivationObserver() {
  // The initialiser of a local static runs once, so the observer is installed by the first form
  // constructed and not again. It captures no form but looks up the one in front at each call, so
  // it does not depend on the life of the form that installed it.
  static const bool installed = [] {
    ui::SetActivationObserver([](bool opening) {
      Form* front = Form::Active();
      if (front == nullptr) return;
      if (opening) {
        front->Deactivate();
      } else {
        front->Activate();
      }
    });
    return true;
  }();
  (void)installed;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

Component::Component(Form& form, std::string name) : form_(&form), name_(std::move(name)) {}

bool Component::Showing() const { return visible && (parent == nullptr || parent->Showing()); }

void Component::Click() {
  if (on_click) on_click();
}

void Component::DoubleClick() {
  if (on_double_click) on_double_click();
}

bool Component::SetUserValue(std::string_view) { return false; }

// ---------------------------------------------------------------------------------------------------

Form::Form(std::string class_name) : class_name_(std::move(class_name)) { InstallActivationObserver(); }

Form::~Form() {
  auto& stack = ModalStack();
  // The stack holds plain pointers, so a form destroyed while on it must take itself off. For a
  // form not on the stack this does nothing.
  stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

void Form::Register(std::unique_ptr<Component> component) {
  const std::string& name = component->name();
  // Checked before either container changes, so a duplicate leaves the form as it was. The name is
  // held inside the component on the heap, so the reference stays valid when the unique_ptr is
  // moved.
  if (by_name_.contains(name)) throw std::logic_error("component " + name + " added twice to " + class_name_);
  by_name_.emplace(name, component.get());
  components_.push_back(std::move(component));
}

Component& Form::Find(std::string_view name) const {
  auto it = by_name_.find(name);
  if (it == by_name_.end())
    throw std::logic_error("no component " + std::string(name) + " on " + class_name_);
  return *it->second;
}

bool Form::Has(std::string_view name) const { return by_name_.find(name) != by_name_.end(); }

Form* Form::Active() {
  auto& stack = ModalStack();
  return stack.empty() ? nullptr : stack.back();
}

// A form outside a modal show stays inactive, so Deactivate does not run the handler for it.
void Form::Activate() { active_ = in_modal_; }

void Form::Deactivate() {
  if (!active_) return;
  // Cleared before the handler runs: a message the handler shows leads back here through the
  // observer, and the check above then stops a second run.
  active_ = false;
  if (on_deactivate) on_deactivate();
}

void Form::SetInputField(std::string field, std::string prompt, bool secret) {
  input_field_ = std::move(field);
  input_prompt_ = std::move(prompt);
  input_secret_ = secret;
}

void Form::KeyDown(std::string_view key) {
  if (on_key_down) on_key_down(key);
  // A key handler that already closed the form keeps its result; no button is clicked on top of
  // it.
  if (modal_result_ != ModalResult::kNone) return;
  const std::string& button = key == "Esc"     ? cancel_button_
                              : key == "Enter" ? default_button_
                                               : std::string();
  if (!button.empty() && Has(button)) Find(button).Click();
}

void Form::Perform(std::string_view action) {
  if (action.empty()) return;
  if (action.starts_with("key:")) return KeyDown(action.substr(4));
  const bool double_click = action.starts_with("dbl:");
  if (double_click) action.remove_prefix(4);
  // The first equals sign splits the action: "Edit1=a=b" gives the name "Edit1" and the value
  // "a=b". Without one, npos makes the whole action the name. A double click takes no value, so it
  // is not split.
  const std::size_t equals = double_click ? std::string_view::npos : action.find('=');
  const std::string_view name = action.substr(0, equals);
  // Find would throw std::logic_error, which the modal loop treats as a handler's failure. A wrong
  // name from the user has to be a BadAction to be asked again.
  if (!Has(name)) throw BadAction("no component " + std::string(name) + " on " + class_name_);
  Component& component = Find(name);
  if (!component.Showing() || !component.enabled) {
    throw BadAction(std::string(name) + " on " + class_name_ + " is hidden or disabled");
  }
  if (double_click) {
    component.DoubleClick();
  } else if (equals != std::string_view::npos) {
    if (!component.SetUserValue(action.substr(equals + 1))) {
      throw BadAction(std::string(name) + " on " + class_name_ + " does not take the value " +
                      std::string(action.substr(equals + 1)));
    }
  } else {
    component.Click();
  }
}

bool Form::AskAsInput() {
  Component& field = Find(input_field_);
  ui::Prompt prompt;
  prompt.kind = ui::PromptKind::kInput;
  prompt.caption = caption;
  prompt.text = input_prompt_;
  prompt.value = field.ViewText().value_or("");
  prompt.secret = input_secret_;
  prompt.history = field.Choices();
  const ui::Reply reply = ui::CurrentBackend().Ask(prompt);
  if (reply.accepted) {
    field.SetUserValue(reply.value);
    // The form closes here only if the button's click sets a result. If it does not, as when a
    // handler rejects the value, the modal loop puts the question again.
    if (!default_button_.empty()) return Find(default_button_).Click(), true;
    SetModalResult(ModalResult::kOk);
  } else if (!cancel_button_.empty()) {
    Find(cancel_button_).Click();
  }
  // A refusal ends the show even when there is no cancel button or its click set no result, unlike
  // an accepted answer.
  if (modal_result_ == ModalResult::kNone && !reply.accepted) SetModalResult(ModalResult::kCancel);
  return true;
}

void Form::RunModalLoop() {
  // The prompt is rebuilt on each pass because the last actions may have hidden, disabled or
  // changed components. The input field is looked at anew too, so a handler can switch between the
  // question and the full form.
  while (modal_result_ == ModalResult::kNone) {
    if (!input_field_.empty()) {
      AskAsInput();
      continue;
    }
    ui::Prompt prompt;
    prompt.kind = ui::PromptKind::kForm;
    prompt.text = class_name_;
    prompt.caption = caption;
    for (const auto& component : components_) {
      // The same test as in Perform, so the backend is not offered a component that Perform would
      // refuse.
      if (!component->Showing() || !component->enabled) continue;
      if (component->Clickable()) {
        prompt.buttons_in_view.push_back(component->name());
        prompt.button_captions.push_back(component->caption);
      }
      if (auto text = component->ViewText()) prompt.fields_in_view.push_back(component->name() + "=" + *text);
      if (const auto* label = dynamic_cast<const Label*>(component.get()); label && !label->caption.empty())
        prompt.texts_in_view.push_back(label->belongs_to ? label->belongs_to->caption + " " + label->caption
                                                         : label->caption);
      // A panel shows its caption (a tab sheet's is its tab's, listed with the tabs).
      if (dynamic_cast<const Panel*>(component.get()) && !dynamic_cast<const TabSheet*>(component.get()) &&
          !component->caption.empty())
        prompt.texts_in_view.push_back(component->caption);
    }
    const ui::Reply reply = ui::CurrentBackend().Ask(prompt);
    // An accepted reply without actions also cancels; asking again could go on without end.
    if (!reply.accepted || reply.actions.empty()) {
      SetModalResult(ModalResult::kCancel);
      break;
    }
    for (const std::string& action : reply.actions) {
      try {
        Perform(action);
      } catch (const BadAction& bad) {
        // A person who mistyped is told and asked again, the rest of the reply not taken.
        if (!ui::CurrentBackend().AskAgainAfterBadAction(bad.what())) throw;
        // Leaves the loop over the actions, not the show: actions already carried out stay done,
        // and the form is described afresh if it has no result yet.
        break;
      } catch (const ui::UnansweredQuestion& e) {
        // A question the batch could not answer ends the command, as any error of a handler does,
        // and stays recorded by the backend.
        ui::ShowMessage(e.what());
      } catch (const std::exception& e) {
        // The platform's handler of a modal window: the message is shown, the command ends, the window
        // stays.
        ui::ShowMessage(FailureText(e));
      }
      // Actions that follow the one that closed the form are dropped.
      if (modal_result_ != ModalResult::kNone) break;
    }
  }
}

ModalResult Form::ShowModal() {
  // Must come before the push, while Active() still returns the form behind.
  if (Form* front = Active()) front->Deactivate();
  ModalStack().push_back(this);
  active_ = true;
  in_modal_ = true;
  visible = true;
  // Clears the result of an earlier show, so the same form can be shown again. If on_show sets a
  // result, the loop ends without asking the backend.
  modal_result_ = ModalResult::kNone;
  // Whatever ends the show, the form leaves the stack and the form behind gets the activation back.
  struct Leave {
    Form* form;
    ~Leave() {
      auto& stack = ModalStack();
      stack.erase(std::remove(stack.begin(), stack.end(), form), stack.end());
      form->in_modal_ = false;
      form->active_ = false;
      form->visible = false;
      // The form is already off the stack here, so Active() gives the one behind it.
      if (Form* front = Active()) front->Activate();
    }
  } leave{this};
  if (on_show) on_show();
  RunModalLoop();
  // The form is still visible and on the stack while this runs, and the result is read afterwards,
  // so the handler can still change it. An exception leaving the loop skips this handler, but
  // Leave still cleans up.
  if (on_close) on_close();
  return modal_result_;
}

void Form::Close() {
  if (in_modal_) {
    // Sets the result and no more: ShowModal runs on_close and hides the form once the loop ends.
    // A result set earlier is kept.
    if (modal_result_ == ModalResult::kNone) modal_result_ = ModalResult::kCancel;
    return;
  }
  // Closing a modeless form twice runs its close handler once.
  if (!visible) return;
  visible = false;
  if (on_close) on_close();
}

void Form::Show() {
  // The modeless form does not go on the stack, so Active() still returns the modal form behind
  // it.
  if (Form* front = Active()) front->Deactivate();
  visible = true;
  if (on_show) on_show();
}

}  // namespace platform::forms
