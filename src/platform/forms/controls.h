// The plain components of the headless forms: buttons, labels, edits, combo boxes, memos, check boxes,
// panels, progress bars and page controls. Setting a value from code raises no change event; a value
// the user gives (Form::Perform) does, as on screen.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/form.h"

namespace platform::forms {

class Button : public Component {
 public:
  using Component::Component;
  // The form's modal result after a click, as the button's ModalResult property.
  ModalResult modal_result = ModalResult::kNone;
  void Click() override;
  bool Clickable() const override { return true; }
};

class Label : public Component {
 public:
  using Component::Component;
  int top = 0;
  // The component the label stands beside and speaks of (a count beside its button): the view of the
  // form a backend shows puts that component's caption before the label's, as the eye joins them on
  // screen. None for a label that speaks for itself.
  const Component* belongs_to = nullptr;
};

// A one-line edit; `password_char` set shows every character as that one.
class Edit : public Component {
 public:
  using Component::Component;
  std::string text;
  bool read_only = false;
  char password_char = '\0';
  int top = 0;
  Color color = colors::kWindow;  // background
  bool SetUserValue(std::string_view value) override;
  std::optional<std::string> ViewText() const override;
};

// An edit with a drop-down list of items.
class ComboBox : public Edit {
 public:
  using Edit::Edit;
  std::vector<std::string> items;
  std::vector<std::string> Choices() const override { return items; }
};

class Memo : public Component {
 public:
  using Component::Component;
  std::vector<std::string> lines;
  bool read_only = false;
  // The lines joined by CR LF, as the memo's text.
  std::string Text() const;
  void SetText(std::string_view text);
  bool SetUserValue(std::string_view value) override;
  std::optional<std::string> ViewText() const override { return Text(); }
};

class CheckBox : public Component {
 public:
  using Component::Component;
  bool checked = false;
  // A click toggles the box, then runs on_click.
  void Click() override;
  bool Clickable() const override { return true; }
  // "1"/"0" (also "true"/"false"): a click when the state changes.
  bool SetUserValue(std::string_view value) override;
  std::optional<std::string> ViewText() const override { return checked ? "1" : "0"; }
};

// A radio button: a click ticks it and unticks the other radio buttons of the same parent (one
// group per container), then runs on_click.
class RadioButton : public Component {
 public:
  using Component::Component;
  bool checked = false;
  void Click() override;
  bool Clickable() const override { return true; }
  // "1" clicks it when it is not ticked; "0" is refused (a radio button is unticked by another one).
  bool SetUserValue(std::string_view value) override;
  std::optional<std::string> ViewText() const override { return checked ? "1" : "0"; }
};

// A container: components whose parent it is are hidden with it.
class Panel : public Component {
 public:
  using Component::Component;
  Color color = colors::kWindow;
};

class ProgressBar : public Component {
 public:
  using Component::Component;
  int min = 0;
  int max = 100;
  int position = 0;
};

class PageControl;

// A page of a page control; its components are showing only while it is the active page.
class TabSheet : public Panel {
 public:
  TabSheet(Form& form, std::string name, PageControl& control);
  PageControl& control() const { return *control_; }
  // The page's tab is shown; a page whose tab is hidden can still be made active from code.
  bool tab_visible = true;
  bool Showing() const override;

 private:
  PageControl* control_;
};

class PageControl : public Component {
 public:
  using Component::Component;
  // Adds a page at the end (a TabSheet component of the form).
  TabSheet& AddPage(std::string name, std::string caption);
  const std::vector<TabSheet*>& pages() const { return pages_; }
  TabSheet* active_page() const { return active_; }
  // Makes a page active. The change event runs when the page really changes to a page whose tab is
  // shown, as for a click on its tab; making the active page active again raises nothing.
  void SetActivePage(TabSheet& page);
  void SetActivePage(std::string_view page_name);
  // Moves a page of this control to a position among all its pages (its page index): it is taken out
  // and put back before the page that then stands at `index` (at the end past the last).
  void MovePage(TabSheet& page, std::size_t index);
  // The user clicks the tab of a page (by name or caption); false when there is no shown tab of it.
  bool SetUserValue(std::string_view value) override;
  std::optional<std::string> ViewText() const override;

 private:
  std::vector<TabSheet*> pages_;
  TabSheet* active_ = nullptr;
};

// A list of items, each with a tick box.
class CheckListBox : public Component {
 public:
  using Component::Component;
  std::vector<std::string> items;
  std::vector<bool> checked;  // one flag per item
  int item_height = 0;
  // Replaces the items, none ticked.
  void SetItems(std::vector<std::string> new_items);
  // Ticks or unticks every item.
  void CheckAll(bool state);
};

}  // namespace platform::forms
