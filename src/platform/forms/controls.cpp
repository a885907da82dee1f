/*
 * Carries out what a user does to the controls of a headless form. Clicks and typed values arrive
 * through the virtual Click and SetUserValue, and ViewText reports the resulting state back for
 * the backend's view. Check boxes and radio buttons turn a typed value into a Click, so on_click
 * runs either way. The form owns the tab sheets; a page control keeps plain pointers to them in
 * page order.
 */
#include "platform/forms/controls.h"

#include <algorithm>
#include <stdexcept>

#include "platform/text.h"

namespace platform::forms {

void Button::Click() {
  Component::Click();
  // Set after the handler has run, so a button with a result of its own replaces what the handler
  // chose, while kNone leaves the handler's choice standing.
  if (modal_result != ModalResult::kNone) form().SetModalResult(modal_result);
}

bool Edit::SetUserValue(std::string_view value) {
  if (read_only) return false;
  // Retyping the same text is accepted but raises no change event.
  if (text == value) return true;
  text = std::string(value);
  if (on_change) on_change();
  return true;
}

std::optional<std::string> Edit::ViewText() const {
  // Masks by UTF-16 unit rather than by UTF-8 byte, so a three-byte Chinese character shows as one
  // mask character.
  if (password_char != '\0') return std::string(Utf8ToUtf16(text).size(), password_char);
  return text;
}

std::string Memo::Text() const {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

void Memo::SetText(std::string_view text) {
  lines.clear();
  // Without this return the loop would store one empty line for an empty text.
  if (text.empty()) return;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // The piece after the last LF is kept even when empty: "a\r\nb\n" gives "a", "b" and "", so
    // Text() returns the final line break too.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

bool Memo::SetUserValue(std::string_view value) {
  if (read_only) return false;
  SetText(value);
  if (on_change) on_change();
  return true;
}

void CheckBox::Click() {
  checked = !checked;
  Component::Click();
}

void RadioButton::Click() {
  for (const auto& component : form().components()) {
    auto* other = dynamic_cast<RadioButton*>(component.get());
    // Buttons with a null parent match each other as well and form one group. Those unticked here
    // do not run their on_click.
    if (other && other != this && other->parent == parent) other->checked = false;
  }
  checked = true;
  Component::Click();
}

bool RadioButton::SetUserValue(std::string_view value) {
  if (value != "1" && value != "true") return false;
  if (!checked) Click();
  return true;
}

bool CheckBox::SetUserValue(std::string_view value) {
  bool wanted;
  if (value == "1" || value == "true") {
    wanted = true;
  } else if (value == "0" || value == "false") {
    wanted = false;
  } else {
    return false;
  }
  // Click toggles, so it may run only when the state differs; otherwise it would leave the
  // opposite of what was asked.
  if (wanted != checked) Click();
  return true;
}

TabSheet::TabSheet(Form& form, std::string name, PageControl& control)
    : Panel(form, std::move(name)), control_(&control) {
  parent = &control;
}

// Components on the page reach this through their parent chain, which is how those of an inactive
// page come to be hidden.
bool TabSheet::Showing() const { return control_->active_page() == this && Panel::Showing(); }

TabSheet& PageControl::AddPage(std::string name, std::string page_caption) {
  TabSheet& page = form().Add<TabSheet>(std::move(name), *this);
  page.caption = std::move(page_caption);
  pages_.push_back(&page);
  // The first page added becomes active without a change event.
  if (active_ == nullptr) active_ = &page;
  return page;
}

void PageControl::SetActivePage(TabSheet& page) {
  if (active_ == &page) return;
  active_ = &page;
  if (page.tab_visible && on_change) on_change();
}

void PageControl::SetActivePage(std::string_view page_name) {
  SetActivePage(form().Get<TabSheet>(page_name));
}

void PageControl::MovePage(TabSheet& page, std::size_t index) {
  const auto found = std::find(pages_.begin(), pages_.end(), &page);
  if (found == pages_.end()) throw std::logic_error("page " + page.name() + " is not on " + name());
  pages_.erase(found);
  // The index counts the pages left after the removal: of A, B, C, moving A to 1 gives B, A, C,
  // and an index of 5 puts it last.
  pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(std::min(index, pages_.size())), &page);
}

bool PageControl::SetUserValue(std::string_view value) {
  for (TabSheet* page : pages_) {
    if (page->tab_visible && page->visible && (page->name() == value || page->caption == value)) {
      SetActivePage(*page);
      return true;
    }
  }
  return false;
}

std::optional<std::string> PageControl::ViewText() const {
  return active_ == nullptr ? std::string() : active_->name();
}

}  // namespace platform::forms

namespace platform::forms {

void CheckListBox::SetItems(std::vector<std::string> new_items) {
  items = std::move(new_items);
  // Resizes the flags with the items, keeping one flag for each.
  checked.assign(items.size(), false);
}

void CheckListBox::CheckAll(bool state) { checked.assign(items.size(), state); }

}  // namespace platform::forms
