/*
 * Routes the mouse page's notifications to its key slots and to the key assignment panel, and
 * keeps the panel and the mouse object's slot assignments in step. A click on a slot button
 * selects that slot and opens its stored assignment, which is remembered in `undoCode_`. Field
 * changes and captured keys call Save, which writes the panel's built code to the slot only when
 * the choice is complete and differs from what is stored. Undo writes `undoCode_` back, and
 * ShowButtons enables Save and Undo by comparing what is shown and stored with that remembered
 * code.
 */
#include "editors/mouse_keys_editor.h"

#include <algorithm>

#include "devices/mouse_device.h"
#include "devices/mouse_keys_page.h"
#include "profiles/text.h"

namespace nimbel {
namespace {

using namespace key_set_control;

constexpr const char* kRestoreDefaultsButton = "default_btn";
constexpr const char* kAskRestoreDefaults = "message_text_22";

// The panel's drop-downs and number fields: a change is stored at once.
constexpr const char* kStoredOnChange[] = {
    kMouseButtonCombo, kSwingCombo,     kWheelCombo,     kSensitivityCombo, kMediaCombo,
    kSystemCombo,      kMacroCombo,     kPatternCombo,   kCombinationCombo, kSwingCountEdit,
    kSwingDelayEdit,   kSwingSpeedEdit, kWheelCountEdit, kWheelDelayEdit,   kWheelSpeedEdit,
    kFireIntervalEdit, kFireCountEdit,  kMacroCountEdit,
};

// Control names match their ids without regard to case.
bool IsNamed(const QString& name, const char* wanted) {
  return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

// The number of `name` when it is `prefix` followed by decimal digits.
std::optional<int> IndexAfter(const QString& name, const char* prefix) {
  // SplitIndexedName does the split; here only its prefix is compared, ignoring case, so a name
  // with another prefix, or with no trailing number, gives nullopt.
  const std::optional<IndexedName> split = SplitIndexedName(name.toStdString());
  if (!split || !IsNamed(QString::fromStdString(split->prefix), prefix)) return std::nullopt;
  return split->number;
}

}  // namespace

MouseKeysEditor::MouseKeysEditor(CVelquorMouseDevice& mouse, Confirm confirm)
    : mouse_(mouse), confirm_(std::move(confirm)) {
  // A captured keyboard key is stored at once, as a changed field is.
  QObject::connect(&panel_, &CKeySetControlUI::KeyCaptured, this, [this] { Save(); });
}

void MouseKeysEditor::Bind() {
  panel_.BindControls(mouse_.Page());
}

bool MouseKeysEditor::HandleNotification(const TNotifyUI& msg) {
  QWidget* page = mouse_.Page();
  // Only senders inside the mouse page are handled; returning false leaves every other
  // notification to other handlers.
  if (page == nullptr || msg.pSender == nullptr || !page->isAncestorOf(msg.pSender)) return false;
  if (msg.sType == notify::kClick) return HandleClick(msg.senderName);
  return HandleFieldChange(msg);
}

bool MouseKeysEditor::HandleClick(const QString& name) {
  // Slot buttons carry a trailing number, so they are matched by prefix before the fixed button
  // names.
  if (const std::optional<int> slot = IndexAfter(name, mouse_keys_control::kKeyButton)) {
    SelectKey(*slot);
    return true;
  }
  if (IsNamed(name, kSaveButton)) {
    Save();
  } else if (IsNamed(name, kDefaultButton)) {
    ShowDefault();
  } else if (IsNamed(name, kCancelButton)) {
    Undo();
  } else if (IsNamed(name, kWriteAllButton)) {
    mouse_.WriteMacrosAndKeys();
  } else if (IsNamed(name, kRestoreDefaultsButton)) {
    RestoreDefaults();
  } else {
    return false;
  }
  return true;
}

bool MouseKeysEditor::HandleFieldChange(const TNotifyUI& msg) {
  const QString& name = msg.senderName;
  if (msg.sType == notify::kSelectChanged) {
    const std::optional<int> option = IndexAfter(name, kModifierOption);
    if (!option) return false;
    // A nonzero `wParam` means the modifier option is now checked.
    panel_.ToggleModifier(*option, msg.wParam != 0);
    Save();
    return true;
  }
  if (msg.sType == notify::kItemSelect && IsNamed(name, kFunctionCombo)) {
    panel_.CategoryChosen();
    Save();
    return true;
  }
  if (msg.sType == notify::kItemSelect && IsNamed(name, kMacroRepeatCombo)) {
    panel_.RepeatModeChosen();
    Save();
    return true;
  }
  // The listed fields are stored when an item is picked or when they lose the focus; other
  // notification types and unlisted names return false.
  if (msg.sType != notify::kItemSelect && msg.sType != notify::kKillFocus) return false;
  const bool stored = std::any_of(std::begin(kStoredOnChange), std::end(kStoredOnChange),
                                  [&name](const char* field) { return IsNamed(name, field); });
  if (stored) Save();
  return stored;
}

void MouseKeysEditor::ProfileApplied() {
  panel_.ResetFields();
  OpenStoredKey();
}

void MouseKeysEditor::MacrosChanged(const QStringList& names) {
  panel_.FillMacroList(names);
  const std::optional<KeyAssignment> entry = mouse_.SlotAssignment(mouse_.SelectedKey());
  // The key is reopened only while the editor is shown and the stored code no longer equals the
  // panel's, so an unchanged key keeps what the user is editing.
  if (entry && panel_.IsEditorShown() && entry->current != panel_.Assignment().current) OpenStoredKey();
}

void MouseKeysEditor::OpenStoredKey() {
  const std::optional<KeyAssignment> entry = mouse_.SlotAssignment(mouse_.SelectedKey());
  if (!entry) return;
  // Set before the editor opens, so a later Undo returns to exactly this code.
  undoCode_ = entry->current;
  panel_.OpenKeyEditor(*entry);
  // Just opened: nothing to save, and Undo stays off because the stored code still equals
  // `undoCode_`.
  ShowButtons(false, false);
}

void MouseKeysEditor::LanguageChanged() {
  mouse_.ShowKeys();
  panel_.Retranslate();
}

void MouseKeysEditor::SelectKey(int slot) {
  const std::optional<KeyAssignment> entry = mouse_.SlotAssignment(slot);
  // Slots without a button on this mouse are ignored, and the selection stays where it was.
  if (!entry || !mouse_.SlotHasButton(slot)) return;
  mouse_.SelectKey(slot);
  OpenStoredKey();
}

void MouseKeysEditor::Save() {
  const int slot = mouse_.SelectedKey();
  const std::optional<KeyAssignment> entry = mouse_.SlotAssignment(slot);
  if (!entry || !panel_.IsEditorShown()) return;
  panel_.ShowClampedFields();
  const KeyAssignment built = panel_.BuildAssignment();
  // A field left without a change, or a keyboard key not pressed yet, sends nothing to the mouse.
  const bool complete = panel_.IsCompleteChoice();
  // An unchanged code is not written again, so the mouse gets nothing when the user picks what the
  // key already holds.
  if (complete && built.current != entry->current) mouse_.SetSlotAssignment(slot, built.current);
  // What is complete is stored now: nothing is left to save, and the change can be undone.
  ShowButtons(false, !complete);
}

void MouseKeysEditor::Undo() {
  const int slot = mouse_.SelectedKey();
  const std::optional<KeyAssignment> entry = mouse_.SlotAssignment(slot);
  if (!entry) return;
  // Writes only when the key moved away from its opening code; either way the editor is reopened
  // on the stored value.
  if (entry->current != undoCode_) mouse_.SetSlotAssignment(slot, undoCode_);
  OpenStoredKey();
}

void MouseKeysEditor::ShowDefault() {
  panel_.ShowDefault();
  const std::optional<KeyAssignment> entry = mouse_.SlotAssignment(mouse_.SelectedKey());
  // The factory function is shown for the user to save, unless the key has it already.
  ShowButtons(entry && entry->current != entry->factory, false);
}

void MouseKeysEditor::ShowButtons(bool savable, bool shownDiffers) {
  const std::optional<KeyAssignment> entry = mouse_.SlotAssignment(mouse_.SelectedKey());
  // A stored change counts as something to undo even when the panel shows nothing unsaved.
  const bool changed = entry && entry->current != undoCode_;
  panel_.EnableSaveButtons(savable, shownDiffers || changed);
}

void MouseKeysEditor::RestoreDefaults() {
  // Without a confirm function, nothing is restored.
  if (!confirm_ ||
      !confirm_(mouse_.Page(),
                {QString::fromLatin1(kAskRestoreDefaults), {}, MessageBoxButtons::kConfirmCancel})) {
    return;
  }
  mouse_.RestoreDefaultKeys();
  OpenStoredKey();
}

}  // namespace nimbel
