/*
 * Runs the macro editor page of a mouse. It fills a name list and an event list from the mouse's
 * macro library, and it turns clicks, selections and focus changes on the page into edits of
 * events_, the working copy of the selected macro's events. Nearly every edit follows the same
 * order: read the rows' delay edits into events_, change events_, store it, then rebuild the rows,
 * so row i always shows events_[i]. Recording takes key and button input in one of two ways:
 * through an application event filter for this window, or through a system capture of every
 * keyboard and mouse, whose callbacks are queued onto the UI thread and kept alive by a heartbeat
 * timer. Library failures are shown as message boxes through the injected dialogs.
 */
#include "editors/macro_control_ui.h"

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <array>
#include <filesystem>

#include "devices/mouse_device.h"
#include "devices/mouse_keys.h"
#include "platform/folders.h"
#include "profiles/profile_paths.h"
#include "ui/find_control.h"
#include "ui/message_box.h"
#include "ui/resource_manager.h"

namespace nimbel {
namespace {

using namespace macro_control;

// Resource text ids handed to the message box for the questions asked before a change and the
// failures reported after one.
constexpr const char* kAskNew = "message_text_28";
constexpr const char* kAskDelete = "message_text_4";
constexpr const char* kAskDeleteBound = "message_text_2";
constexpr const char* kNameInUse = "message_text_5";
constexpr const char* kNameBlank = "message_text_5_1";
constexpr const char* kNameStartsWithSpace = "message_text_5_2";
constexpr const char* kCannot = "message_text_32";
constexpr const char* kMacroFull = "message_text_17";
constexpr const char* kFixedDelayRaised = "message_text_31";
constexpr const char* kCaptureRefused = "macro_capture_refused_text";
// Items of the recording source: this window, or every keyboard and mouse.
constexpr int kSystemSource = 1;
// The beat that keeps a system capture alive while recording; the constructor explains its length.
constexpr int kHeartbeatMs = 250;
// The left button's bit in the mouse-button table, used to strip the click on Stop from a system
// recording.
constexpr int kLeftButtonBit = 0x01;
constexpr const char* kNotWritten = "macro_not_written_text";

// Why a macro change could not be kept, in words the user can act on.
const char* NotWrittenText(WriteFailure failure) {
  // Any other failure, including one the library left unclassified, falls back to the general
  // text.
  switch (failure) {
    case WriteFailure::kReadOnlyFile:
      return "macro_write_read_only_text";
    case WriteFailure::kLinkLeavesFolder:
      return "macro_write_link_text";
    case WriteFailure::kNotAFile:
      return "macro_write_not_a_file_text";
    case WriteFailure::kDiskFull:
      return "macro_write_disk_full_text";
    default:
      return kNotWritten;
  }
}
// The file filter and dialog titles used by the desktop import and export dialogs.
constexpr FileFilter kFileFilter{"macro_file_filter_text", "*.mac"};
constexpr const char* kImportTitle = "macro_import_text";
constexpr const char* kExportTitle = "macro_export_text";

// The delay an inserted event waits, and the bounds the fixed delay is held to.
constexpr std::uint16_t kDefaultFixedDelay = 50;
// A typed fixed delay below 10 is raised to 10 and the user is told. 65535 is the largest value 16
// bits hold, which takes five digits.
constexpr int kMinFixedDelay = 10;
constexpr int kMaxDelay = 65535;
constexpr int kMaxDelayDigits = 5;
// A move's distance is held to 1..255 before it is inserted.
constexpr int kMaxMoveDistance = 255;
// Tall enough for the delay edit with its frame.
constexpr int kRowHeight = 36;
// What a line edit keeps inside its frame beside the text: a margin on each side and the cursor.
constexpr int kLineEditTextSlack = 2 * 2 + 1;

// Row looks.
constexpr const char* kKeyStyle = "macroKey";
constexpr const char* kMouseStyle = "macroMouse";
constexpr const char* kDownStyle = "macroDown";
constexpr const char* kUpStyle = "macroUp";
constexpr const char* kDistanceStyle = "macroDistance";
constexpr const char* kStyleClassProperty = "styleClass";

// Pairs a button's bit with the text id of its name.
struct MouseButtonName {
  int bit;
  const char* textId;
};
// Holds one single-bit entry for each button. The order is the order of the Insert menu, so
// forward comes before back even though back's bit is lower. A mouse-button event's button field
// holds one of these bits.
constexpr std::array<MouseButtonName, 5> kMouseButtons{{
    {0x01, "mouse_key_left"},
    {0x02, "mouse_key_right"},
    {0x04, "mouse_key_middle"},
    {0x10, "mouse_key_forward"},
    {0x08, "mouse_key_back"},
}};

// The mouse-button table's bit of a Qt button; 0 for a button it has none for.
int MouseButtonBit(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return 0x01;
    case Qt::RightButton:
      return 0x02;
    case Qt::MiddleButton:
      return 0x04;
    case Qt::BackButton:
      return 0x08;
    case Qt::ForwardButton:
      return 0x10;
    default:
      return 0;
  }
}

// Looks the id up in the resource manager's current language.
QString Text(const char* id) {
  return CResourceManager::Instance().Text(QLatin1String(id));
}

// Builds the id from data and size, so the view need not end in a terminator.
QString IdText(std::string_view id) {
  return CResourceManager::Instance().Text(QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size())));
}

// What the row of an event says: its key or button, and which way.
QString EventName(const MacroEvent& event) {
  switch (event.type) {
    case macro_event_type::kKey:
    case macro_event_type::kModifier: {
      const bool modifier = event.type == macro_event_type::kModifier;
      // A modifier is matched by a table row with its code in p1 and a zero p2, a plain key by a
      // row with a zero p1 and its code in p2. A code with no matching row shows as its number.
      for (const KeyCodeRow& row : KeyCodeTable()) {
        if (row.code.type != assignment_type::kKeyboard) continue;
        const bool match = modifier ? row.code.p1 == event.button && row.code.p2 == 0
                                    : row.code.p1 == 0 && row.code.p2 == event.button;
        if (match) return IdText(row.nameId);
      }
      return QString::number(event.button);
    }
    case macro_event_type::kMouseButton:
      for (const MouseButtonName& button : kMouseButtons) {
        if (button.bit == event.button) return Text(button.textId);
      }
      return QString::number(event.button);
    // For a horizontal move, down means left. The default case below takes vertical moves, where
    // down means up; the move buttons in HandleNotification use the same convention.
    case macro_event_type::kHorizontalMove:
      return Text(event.down ? "mouse_move_to_left_text" : "mouse_move_to_right_text");
    default:
      return Text(event.down ? "mouse_move_to_up_text" : "mouse_move_to_down_text");
  }
}

bool IsMove(const MacroEvent& event) {
  return event.type == macro_event_type::kHorizontalMove || event.type == macro_event_type::kVerticalMove;
}

QLabel* StyledLabel(const QString& text, const char* style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setProperty(kStyleClassProperty, QLatin1String(style));
  return label;
}

// As wide as the longest delay needs in the edit's own font, padding and frame, whatever the theme.
int DelayEditWidth(QLineEdit* delay) {
  delay->ensurePolished();
  QStyleOptionFrame option;
  option.initFrom(delay);
  option.lineWidth = delay->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, delay);
  const QMargins margins = delay->textMargins();
  const QSize text(delay->fontMetrics().horizontalAdvance(QString::number(kMaxDelay)) + kLineEditTextSlack +
                       margins.left() + margins.right(),
                   delay->fontMetrics().height());
  return delay->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, delay).width();
}

// Each row shows the name, then either the distance (for a move) or down/up, then an editable
// delay. The name takes the spare width.
QWidget* EventRow(const MacroEvent& event, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("macro_action"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 2, 8, 2);
  layout->setSpacing(8);
  const bool key = event.type == macro_event_type::kKey || event.type == macro_event_type::kModifier;
  QLabel* name = StyledLabel(EventName(event), key ? kKeyStyle : kMouseStyle, row);
  // A long name gives way to the direction and the delay.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(name, 1);
  if (IsMove(event)) {
    layout->addWidget(StyledLabel(QString::number(event.button), kDistanceStyle, row));
  } else {
    layout->addWidget(StyledLabel(Text(event.down ? "macro_down_text" : "macro_up_text"),
                                  event.down ? kDownStyle : kUpStyle, row));
  }
  auto* delay = new QLineEdit(QString::number(event.delay), row);
  // DelayEditOf finds the edit by this name, and its kill-focus notification arrives under this
  // name, which saves the macro.
  delay->setObjectName(QLatin1String(kDelayEdit));
  delay->setProperty(kStyleClassProperty, QStringLiteral("number"));
  delay->setMaxLength(kMaxDelayDigits + 1);
  delay->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), delay));
  delay->setFixedWidth(DelayEditWidth(delay));
  delay->setToolTip(Text("macro_delay_tip"));
  layout->addWidget(delay);
  return row;
}

// Every profile file of the kind: a removed macro renumbers the keys of each.
std::vector<std::string> ProfileFilesOfKind(const std::string& kindName) {
  std::vector<std::string> paths;
  std::error_code error;
  for (const auto& file : std::filesystem::directory_iterator(DeviceDataFolder(kindName), error)) {
    if (file.is_regular_file(error) && file.path().extension() == kProfileExtension)
      paths.push_back(file.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

// The import and export dialogs use the macro file filter and these titles.
MacroDialogs DesktopMacroDialogs() {
  return DesktopFileDialogs(kFileFilter, kImportTitle, kExportTitle);
}

// Holds the mouse by reference for the lifetime of this object; the dialogs and the system input
// source are moved in.
CMacroControlUI::CMacroControlUI(CVelquorMouseDevice& mouse, MacroDialogs dialogs,
                                 SystemInputSource systemInput)
    : mouse_(mouse), dialogs_(std::move(dialogs)), systemInput_(std::move(systemInput)) {
  // Well inside the capture's watchdog period, so that only a UI thread that stopped answering lets the
  // keyboards go.
  heartbeat_.setInterval(kHeartbeatMs);
  connect(&heartbeat_, &QTimer::timeout, this, [this] {
    if (capture_) capture_->Heartbeat();
  });
}

// Meant to run once the page's controls exist: it sets validators on the fixed-delay and
// move-distance edits, builds the Insert menu, checks access to the system input, and then loads
// the library.
void CMacroControlUI::Bind() {
  if (QListWidget* list = EventList()) list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (auto* fixed = FindControl<QLineEdit>(mouse_.Page(), QLatin1String(kFixedDelayEdit))) {
    fixed->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), fixed));
    // An empty fixed delay starts at the default of 50.
    if (fixed->text().isEmpty()) fixed->setText(QString::number(kDefaultFixedDelay));
  }
  for (const char* name : {kMoveLeftEdit, kMoveRightEdit, kMoveUpEdit, kMoveDownEdit}) {
    if (auto* edit = FindControl<QLineEdit>(mouse_.Page(), QLatin1String(name)))
      edit->setValidator(
          new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edit));
  }
  FillInsertMenu();
  // Whether this user may read any keyboard or mouse; nothing stays open.
  std::vector<InputNode> nodes = systemInput_.open();
  systemInputReadable_ = !nodes.empty();
  for (const InputNode& node : nodes) close(node.fd);
  ShowRecordSource();
  // Comes last, because it selects a macro and enables controls that the steps above have
  // prepared.
  LoadLibrary();
}

// With system input readable and the source combo on item 1, the label tells of recording the
// whole system. If readable but on item 0, it tells of this window. If not readable, the combo and
// its title are hidden and the label says only this window can be recorded.
void CMacroControlUI::ShowRecordSource() {
  QWidget* page = mouse_.Page();
  auto* sources = FindControl<QComboBox>(page, QLatin1String(kRecordSourceCombo));
  // Every keyboard and mouse is offered only to a user who may read them; the label says why not.
  if (sources != nullptr) sources->setVisible(systemInputReadable_);
  if (QWidget* title = FindControl(page, QLatin1String(kRecordSourceTitle)))
    title->setVisible(systemInputReadable_);
  const bool system = systemInputReadable_ && sources != nullptr && sources->currentIndex() == kSystemSource;
  const char* textId = system                 ? "macro_record_system_text"
                       : systemInputReadable_ ? "macro_record_window_text"
                                              : "macro_record_window_only_text";
  if (auto* label = FindControl<QLabel>(page, QLatin1String(kRecordSourceLabel)))
    CResourceManager::Instance().SetTextId(label, QLatin1String(textId));
}

// The input nodes are opened again for each recording and handed to the capture. Its input and
// stop callbacks may run off the UI thread, so each one is queued onto this object, and the
// QPointer drops the call if the editor is gone by then.
bool CMacroControlUI::StartSystemCapture() {
  std::vector<InputNode> nodes = systemInput_.open();
  if (nodes.empty()) return false;
  QPointer<CMacroControlUI> self(this);
  capture_ = std::make_unique<SystemInputCapture>(
      std::move(nodes),
      [self](const CapturedInput& input) {
        QMetaObject::invokeMethod(
            self,
            [self, input] {
              if (self) self->TakeSystemInput(input);
            },
            Qt::QueuedConnection);
      },
      [self] {
        QMetaObject::invokeMethod(
            self,
            [self] {
              if (self) self->StopRecording();
            },
            Qt::QueuedConnection);
      },
      systemInput_.grab);
  // If the capture fails to start, it is released before returning, and the caller then drops the
  // recorder.
  if (!capture_->Start()) {
    capture_.reset();
    return false;
  }
  // The heartbeat starts only once the capture is running and is stopped in ReleaseInput.
  heartbeat_.start();
  return true;
}

// Arrives queued from the capture, so the recording may have ended in the meantime, and the check
// drops such input.
void CMacroControlUI::TakeSystemInput(const CapturedInput& input) {
  if (!IsRecording()) return;
  if (input.kind == CapturedInput::Kind::kMouseButton) {
    // Maps the kernel's button codes to the table's bits; any other button is not recorded. The
    // codes are distinct, so at most one entry matches.
    constexpr std::array<std::pair<std::uint16_t, int>, 5> kButtons{
        {{BTN_LEFT, 0x01}, {BTN_RIGHT, 0x02}, {BTN_MIDDLE, 0x04}, {BTN_SIDE, 0x08}, {BTN_EXTRA, 0x10}}};
    for (const auto& [code, bit] : kButtons) {
      if (code == input.code) Recorded(recorder_->RecordMouseButton(bit, input.down, input.timeMs));
    }
    return;
  }
  // A key with no PC scan code is not recorded.
  if (const std::optional<PcKey> key = PcKeyOfEvdev(input.code))
    Recorded(recorder_->RecordKey(key->scan, input.down, input.timeMs));
}

// The menu is parented to the button, so it goes with it. Each mouse button gets a submenu with
// click, down and up entries.
void CMacroControlUI::FillInsertMenu() {
  auto* button = FindControl<QPushButton>(mouse_.Page(), QLatin1String(kInsertButton));
  if (button == nullptr) return;
  auto* menu = new QMenu(button);
  // Made on every opening, so that it speaks the language chosen since.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    for (const MouseButtonName& mouseButton : kMouseButtons) {
      QMenu* events = menu->addMenu(Text(mouseButton.textId));
      const std::array<std::pair<const char*, MouseButtonEvent>, 3> kinds{{
          {"macro_insert_click_text", MouseButtonEvent::kClick},
          {"macro_insert_down_text", MouseButtonEvent::kDown},
          {"macro_insert_up_text", MouseButtonEvent::kUp},
      }};
      for (const auto& [textId, kind] : kinds) {
        connect(events->addAction(Text(textId)), &QAction::triggered, this,
                [this, bit = mouseButton.bit, event = kind] { InsertMouseEvent(bit, event); });
      }
    }
  });
  button->setMenu(menu);
}

QComboBox* CMacroControlUI::NameList() const {
  return FindControl<QComboBox>(mouse_.Page(), QLatin1String(kNameList));
}

QListWidget* CMacroControlUI::EventList() const {
  return FindControl<QListWidget>(mouse_.Page(), QLatin1String(kEventList));
}

// Reloads the library from disk and rebuilds the name list with each macro's guid as item data.
// Signals are blocked while the list changes, and SelectMacro is called once at the end. The old
// index is kept if it is still in range; otherwise the first macro is chosen, or none when the
// list is empty. For example, a kept index of 3 with two macros left selects 0.
void CMacroControlUI::LoadLibrary() {
  MacroLibrary& library = mouse_.Macros();
  library.Load();
  if (QComboBox* names = NameList()) {
    const ScopedNotifyBlocker quiet;
    const int kept = names->currentIndex();
    names->clear();
    for (const MacroEntry& entry : library.Entries())
      names->addItem(QString::fromStdString(entry.name), QString::fromStdString(entry.guid));
    names->setCurrentIndex(kept >= 0 && kept < names->count() ? kept : (names->count() > 0 ? 0 : -1));
  }
  SelectMacro(GetSelectedMacroIndex());
}

int CMacroControlUI::GetSelectedMacroIndex() const {
  const QComboBox* names = NameList();
  return names != nullptr ? names->currentIndex() : -1;
}

QStringList CMacroControlUI::MacroNames() const {
  QStringList names;
  for (const MacroEntry& entry : mouse_.Macros().Entries()) names.append(QString::fromStdString(entry.name));
  return names;
}

// An index that is out of range, such as -1, disables the macro controls and empties both the
// events and the name. events_ is read again from the library, so delays typed but not saved are
// dropped; Cancel relies on this through ReloadMacro.
void CMacroControlUI::SelectMacro(int index) {
  const bool selected = index >= 0 && static_cast<std::size_t>(index) < mouse_.Macros().Count();
  if (QComboBox* names = NameList(); names != nullptr && selected) {
    const ScopedNotifyBlocker quiet;
    names->setCurrentIndex(index);
  }
  EnableMacroControls(selected);
  events_ =
      selected ? mouse_.Macros().ReadEvents(static_cast<std::size_t>(index)) : std::vector<MacroEvent>{};
  if (auto* name = FindControl<QLineEdit>(mouse_.Page(), QLatin1String(kNameEdit))) {
    const ScopedNotifyBlocker quiet;
    name->setText(
        selected ? QString::fromStdString(mouse_.Macros().Entries()[static_cast<std::size_t>(index)].name)
                 : QString());
  }
  ShowEvents();
}

void CMacroControlUI::EnableMacroControls(bool enabled) {
  for (const char* name :
       {kActionLayout, kMoveLayout, kExportButton, kDeleteButton, kRenameButton, kRecordButton}) {
    if (QWidget* control = FindControl(mouse_.Page(), QLatin1String(name))) control->setEnabled(enabled);
  }
}

// Rebuilds every row from events_. The old selection is clamped to the new count: with row 7
// selected and 5 events, row 4 is selected. With no events the row is -1, which SelectRow ignores.
void CMacroControlUI::ShowEvents() {
  QListWidget* list = EventList();
  if (list == nullptr) return;
  // The rows' edits lose the focus while the rows are taken down: the events already hold what they
  // showed, and a save from there would read rows that are half gone.
  const ScopedNotifyBlocker quiet;
  const int selected = list->currentRow();
  const int focusedRow = FocusedDelayRow(list);
  list->clear();
  for (const MacroEvent& event : events_) {
    auto* item = new QListWidgetItem(list);
    QWidget* row = EventRow(event, list);
    // The row takes the list's width; only its height is its own.
    item->setSizeHint(QSize(1, std::max(row->sizeHint().height(), kRowHeight)));
    list->setItemWidget(item, row);
  }
  // Keeps the old selection, clamped to the last row.
  SelectRow(std::min(selected, static_cast<int>(events_.size()) - 1));
  // The delay the user moved to (Tab from the row above) keeps the focus in its new row.
  if (QLineEdit* edit = DelayEditOf(list, focusedRow)) edit->setFocus(Qt::OtherFocusReason);
}

// Returns null for a negative row, a missing item or a row with no delay edit.
QLineEdit* CMacroControlUI::DelayEditOf(QListWidget* list, int row) {
  QListWidgetItem* item = row >= 0 ? list->item(row) : nullptr;
  QWidget* rowWidget = item != nullptr ? list->itemWidget(item) : nullptr;
  return rowWidget != nullptr ? rowWidget->findChild<QLineEdit*>(QLatin1String(kDelayEdit)) : nullptr;
}

// Returns -1 when the focus is outside the list or on something other than a delay edit.
int CMacroControlUI::FocusedDelayRow(QListWidget* list) {
  const QWidget* focused = QApplication::focusWidget();
  if (focused == nullptr || !list->isAncestorOf(focused)) return -1;
  for (int row = 0; row < list->count(); ++row) {
    if (DelayEditOf(list, row) == focused) return row;
  }
  return -1;
}

// Rows out of range are ignored; a chosen row is also scrolled into view.
void CMacroControlUI::SelectRow(int row) {
  if (QListWidget* list = EventList(); list != nullptr && row >= 0 && row < list->count()) {
    list->setCurrentRow(row);
    list->scrollToItem(list->item(row));
  }
}

int CMacroControlUI::SelectedRow() const {
  const QListWidget* list = EventList();
  return list != nullptr ? list->currentRow() : -1;
}

// Stops at the shorter of the rows and events_, relying on row i showing events_[i]. This must run
// before events_ is reordered or resized, so that typed delays stay with their events.
void CMacroControlUI::ReadDelays() {
  QListWidget* list = EventList();
  if (list == nullptr) return;
  for (int row = 0; row < list->count() && static_cast<std::size_t>(row) < events_.size(); ++row) {
    const QLineEdit* edit = DelayEditOf(list, row);
    if (edit == nullptr) continue;
    // An emptied delay waits 0; the edit takes digits only, and the mouse stores 16 bits.
    const int delay = std::clamp(edit->text().toInt(), 0, kMaxDelay);
    events_[static_cast<std::size_t>(row)].delay = static_cast<std::uint16_t>(delay);
  }
}

// Also runs when a delay edit loses the focus.
void CMacroControlUI::SaveMacro() {
  ReadDelays();
  StoreEvents();
}

// Does nothing when no macro is selected. On failure the result is reported, and events_ keeps the
// change unsaved with the rows not rebuilt. On success the rows are rebuilt and LibraryChanged is
// emitted.
void CMacroControlUI::StoreEvents() {
  const int index = GetSelectedMacroIndex();
  if (index < 0) return;
  const MacroResult result = mouse_.Macros().SaveEvents(static_cast<std::size_t>(index), events_);
  if (result != MacroResult::kDone) {
    Report(result);
    return;
  }
  ShowEvents();
  emit LibraryChanged();
}

void CMacroControlUI::ReloadMacro() {
  SelectMacro(GetSelectedMacroIndex());
}

void CMacroControlUI::MoveUp() {
  const int row = SelectedRow();
  // Row 0, no selection, or a row past the events does nothing.
  if (row <= 0 || static_cast<std::size_t>(row) >= events_.size()) return;
  ReadDelays();
  // For example, with row 2 selected it swaps with row 1, and the selection follows to row 1.
  std::swap(events_[static_cast<std::size_t>(row)], events_[static_cast<std::size_t>(row - 1)]);
  StoreEvents();
  SelectRow(row - 1);
}

void CMacroControlUI::MoveDown() {
  const int row = SelectedRow();
  if (row < 0 || static_cast<std::size_t>(row) + 1 >= events_.size()) return;
  ReadDelays();
  std::swap(events_[static_cast<std::size_t>(row)], events_[static_cast<std::size_t>(row + 1)]);
  StoreEvents();
  SelectRow(row + 1);
}

void CMacroControlUI::MoveToTop() {
  const int row = SelectedRow();
  if (row <= 0 || static_cast<std::size_t>(row) >= events_.size()) return;
  ReadDelays();
  // For example, A B C D with row 2 selected becomes C A B D.
  std::rotate(events_.begin(), events_.begin() + row, events_.begin() + row + 1);
  StoreEvents();
  SelectRow(0);
}

void CMacroControlUI::MoveToBottom() {
  const int row = SelectedRow();
  if (row < 0 || static_cast<std::size_t>(row) + 1 >= events_.size()) return;
  ReadDelays();
  // For example, A B C D with row 1 selected becomes A C D B, and the last row is selected.
  std::rotate(events_.begin() + row, events_.begin() + row + 1, events_.end());
  StoreEvents();
  SelectRow(static_cast<int>(events_.size()) - 1);
}

// The selection stays at the same index, clamped by ShowEvents to the shorter list.
void CMacroControlUI::DeleteEvent() {
  const int row = SelectedRow();
  if (row < 0 || static_cast<std::size_t>(row) >= events_.size()) return;
  ReadDelays();
  events_.erase(events_.begin() + row);
  StoreEvents();
}

void CMacroControlUI::DeleteAllEvents() {
  // Every event goes, so no typed delay needs reading first.
  events_.clear();
  StoreEvents();
}

// Typing 5 gives 10, rewrites the edit and shows the notice. An empty edit counts as 0, so it also
// becomes 10 with the notice. Typing 70000 gives 65535 and rewrites the edit without a notice.
// With no edit the default of 50 is used.
std::uint16_t CMacroControlUI::FixedDelay() {
  auto* edit = FindControl<QLineEdit>(mouse_.Page(), QLatin1String(kFixedDelayEdit));
  if (edit == nullptr) return kDefaultFixedDelay;
  const int typed = edit->text().toInt();
  const int delay = std::clamp(typed, kMinFixedDelay, kMaxDelay);
  // The user sees the delay that was used, and is told when it is more than was typed.
  if (delay != typed || edit->text().isEmpty()) edit->setText(QString::number(delay));
  if (typed < kMinFixedDelay && dialogs_.showMessage)
    dialogs_.showMessage(mouse_.Page(), {QLatin1String(kFixedDelayRaised), {}, MessageBoxButtons::kConfirm});
  return static_cast<std::uint16_t>(delay);
}

// Checks the size limit before anything changes and returns false with events_ untouched. The new
// events go after the selected row, or at the front when none is selected. For example, with 4
// events and row 1 selected, two inserted events land at 2 and 3, and row 3 is selected.
bool CMacroControlUI::Insert(std::vector<MacroEvent> inserted) {
  if (GetSelectedMacroIndex() < 0) return false;
  if (events_.size() + inserted.size() > kMaxMacroEvents) {
    Report(MacroResult::kNotAMacro);
    return false;
  }
  ReadDelays();
  const int selected = SelectedRow();
  const auto at = selected >= 0 ? events_.begin() + selected + 1 : events_.begin();
  const auto position = at - events_.begin();
  events_.insert(at, inserted.begin(), inserted.end());
  StoreEvents();
  SelectRow(static_cast<int>(position + static_cast<std::ptrdiff_t>(inserted.size())) - 1);
  return true;
}

void CMacroControlUI::InsertMouseEvent(int buttonBit, MouseButtonEvent event) {
  // Read once, so a click's down and up share the delay and raise at most one notice.
  const std::uint16_t delay = FixedDelay();
  const MacroEvent down{macro_event_type::kMouseButton, buttonBit, true, delay};
  const MacroEvent up{macro_event_type::kMouseButton, buttonBit, false, delay};
  switch (event) {
    case MouseButtonEvent::kDown:
      Insert({down});
      break;
    case MouseButtonEvent::kUp:
      Insert({up});
      break;
    case MouseButtonEvent::kClick:
      Insert({down, up});
      break;
  }
}

// Empty or 0 becomes 1 and 300 becomes 255, with the edit rewritten to match. The distance is
// stored in the event's button field.
void CMacroControlUI::InsertMove(int type, bool down, const char* distanceEdit) {
  auto* edit = FindControl<QLineEdit>(mouse_.Page(), QLatin1String(distanceEdit));
  if (edit == nullptr) return;
  const int typed = edit->text().toInt();
  const int distance = std::clamp(typed, 1, kMaxMoveDistance);
  if (distance != typed) edit->setText(QString::number(distance));
  Insert({{type, distance, down, FixedDelay()}});
}

void CMacroControlUI::NewMacro() {
  // Nothing is made unless the user confirms.
  if (!Ask(kAskNew)) return;
  ShowAddedMacro(mouse_.Macros().NewMacro());
}

// Shared by new and import: on success it reloads the library, selects its last entry and emits
// LibraryChanged.
void CMacroControlUI::ShowAddedMacro(MacroResult result) {
  if (result != MacroResult::kDone) {
    Report(result);
    return;
  }
  LoadLibrary();
  SelectMacro(static_cast<int>(mouse_.Macros().Count()) - 1);
  emit LibraryChanged();
}

// The new name is whatever the name edit holds; the library checks whether it is blank, in use or
// starts with a space.
void CMacroControlUI::RenameMacro() {
  const int index = GetSelectedMacroIndex();
  auto* edit = FindControl<QLineEdit>(mouse_.Page(), QLatin1String(kNameEdit));
  if (index < 0 || edit == nullptr) return;
  const MacroResult result =
      mouse_.Macros().RenameMacro(static_cast<std::size_t>(index), edit->text().toStdString());
  if (result != MacroResult::kDone) {
    Report(result);
    // The edit shows the name the macro keeps.
    edit->setText(QString::fromStdString(mouse_.Macros().Entries()[static_cast<std::size_t>(index)].name));
    return;
  }
  LoadLibrary();
  emit LibraryChanged();
}

// Asks first. If a key's current assignment is a macro whose middle value equals this index, it
// asks a second time. The library then deletes the macro and is given every profile file of this
// mouse's kind.
void CMacroControlUI::DeleteMacro() {
  const int index = GetSelectedMacroIndex();
  if (index < 0 || !Ask(kAskDelete)) return;
  const bool bound =
      std::any_of(mouse_.KeyList().begin(), mouse_.KeyList().end(), [index](const KeyAssignment& key) {
        return IsMacroCode(CodeOf(key.current)) && key.current.middle == index;
      });
  if (bound && !Ask(kAskDeleteBound)) return;
  const MacroResult result =
      mouse_.Macros().DeleteMacro(static_cast<std::size_t>(index), ProfileFilesOfKind(mouse_.KindName()));
  if (result != MacroResult::kDone) Report(result);
  // Whatever part was done, the keys and the list show the files as they now are.
  mouse_.ReloadKeysAfterMacroRemoval();
  if (QComboBox* names = NameList()) {
    const ScopedNotifyBlocker quiet;
    // The first macro is selected before reloading, so LoadLibrary keeps index 0 whenever a macro
    // is left.
    names->setCurrentIndex(0);
  }
  LoadLibrary();
  emit LibraryChanged();
}

void CMacroControlUI::ImportMacro() {
  if (!dialogs_.chooseImportFile) return;
  const QString path = dialogs_.chooseImportFile(mouse_.Page());
  // A cancelled dialog gives an empty path and nothing happens.
  if (path.isEmpty()) return;
  ShowAddedMacro(mouse_.Macros().ImportMacro(QDir::toNativeSeparators(path).toStdString()));
}

void CMacroControlUI::ExportMacro() {
  const int index = GetSelectedMacroIndex();
  // Needs a selected macro and an export dialog.
  if (index < 0 || !dialogs_.chooseExportFile) return;
  const QString name =
      QString::fromStdString(mouse_.Macros().Entries()[static_cast<std::size_t>(index)].name);
  // The suggested file name is the macro's name plus the macro extension.
  const QString path = dialogs_.chooseExportFile(mouse_.Page(), name + QLatin1String(kMacroExtension));
  if (path.isEmpty()) return;
  // Report shows nothing when the export succeeds.
  Report(mouse_.Macros().ExportMacro(static_cast<std::size_t>(index), path.toStdString()));
}

// The combos' item indexes map to the arrays below. A negative index counts as 0 and a large one
// as the last entry: for example, place item 3 is Replace, which forces no delay whatever the
// delay combo says.
void CMacroControlUI::StartRecording() {
  if (GetSelectedMacroIndex() < 0 || IsRecording()) return;
  ReadDelays();
  const auto* delayCombo = FindControl<QComboBox>(mouse_.Page(), QLatin1String(kRecordDelayCombo));
  const auto* placeCombo = FindControl<QComboBox>(mouse_.Page(), QLatin1String(kRecordPlaceCombo));
  const int delayItem = delayCombo != nullptr ? std::max(delayCombo->currentIndex(), 0) : 0;
  const int placeItem = placeCombo != nullptr ? std::max(placeCombo->currentIndex(), 0) : 0;
  constexpr std::array<RecordDelay, 3> kDelays{RecordDelay::kMeasured, RecordDelay::kFixed,
                                               RecordDelay::kNone};
  constexpr std::array<RecordPlacement, 4> kPlaces{RecordPlacement::kAppend, RecordPlacement::kBefore,
                                                   RecordPlacement::kAfter, RecordPlacement::kReplace};
  // Replacing an event takes the new one's place and keeps the old delay.
  const RecordPlacement place = kPlaces[static_cast<std::size_t>(std::min(placeItem, 3))];
  const RecordDelay delay = place == RecordPlacement::kReplace
                                ? RecordDelay::kNone
                                : kDelays[static_cast<std::size_t>(std::min(delayItem, 2))];
  const auto* sources = FindControl<QComboBox>(mouse_.Page(), QLatin1String(kRecordSourceCombo));
  const bool system = systemInputReadable_ && sources != nullptr && sources->currentIndex() == kSystemSource;
  // Only a recording with the fixed delay reads it, and raises it when it is too short.
  const std::uint16_t fixedDelay = delay == RecordDelay::kFixed ? FixedDelay() : kDefaultFixedDelay;
  // The kernel stamps input with the wall clock; this window's input is timed by the program's own.
  const auto wallClockMs = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
  // This window's input is timed from 0 by this clock; the recorder gets a wall-clock start only
  // for a system recording and 0 otherwise.
  recordClock_.start();
  recorder_.emplace(events_, SelectedRow(), delay, place, fixedDelay, system ? wallClockMs : 0);
  // If the capture cannot start, the recorder is dropped, the user is told, and the editor never
  // enters the recording look.
  if (system && !StartSystemCapture()) {
    recorder_.reset();
    if (dialogs_.showMessage)
      dialogs_.showMessage(mouse_.Page(), {QLatin1String(kCaptureRefused), {}, MessageBoxButtons::kConfirm});
    return;
  }
  ShowRecording(true);
  // This window's input is taken here in either case: with the whole computer recorded, it is already in
  // the capture and must do nothing else.
  qApp->installEventFilter(this);
}

// The order matters: input is released first, then the Stop click is dropped using the recorder's
// last row. The overflow flag is read before KeepRecording resets the recorder, and then events_
// is stored.
void CMacroControlUI::StopRecording() {
  if (!IsRecording()) return;
  // The click on Stop came through the capture too: its press and release are not part of the macro.
  const bool stopClickCaptured = capture_ != nullptr;
  ReleaseInput();
  if (stopClickCaptured) DropTrailingLeftClick();
  const bool overflowed = recorder_->Overflowed();
  KeepRecording();
  if (overflowed && dialogs_.showMessage)
    dialogs_.showMessage(mouse_.Page(), {QLatin1String(kMacroFull), {}, MessageBoxButtons::kConfirm});
}

// Unlike StopRecording, this neither strips a trailing click nor tells of an overflow.
void CMacroControlUI::EndRecordingOnLeave() {
  if (!IsRecording()) return;
  // No box here: the window is changing under the user, and a modal loop would run inside that change.
  ReleaseInput();
  KeepRecording();
}

// Removes the event filter, stops the heartbeat and releases the capture; with no capture running,
// the last step does nothing.
void CMacroControlUI::ReleaseInput() {
  qApp->removeEventFilter(this);
  heartbeat_.stop();
  // Lets every keyboard go before anything else happens.
  capture_.reset();
}

// Stores events_ as the recording left it and restores the normal look of the editor.
void CMacroControlUI::KeepRecording() {
  recorder_.reset();
  ShowRecording(false);
  StoreEvents();
}

// Record and Stop swap places.
void CMacroControlUI::ShowRecording(bool recording) {
  QWidget* page = mouse_.Page();
  if (QWidget* record = FindControl(page, QLatin1String(kRecordButton))) record->setVisible(!recording);
  if (QWidget* stop = FindControl(page, QLatin1String(kStopButton))) stop->setVisible(recording);
  // While recording, only Stop takes a click: the rest of the editor would change what is being recorded.
  for (const char* name :
       {kNameList, kNameEdit, kAddButton, kDeleteButton, kRenameButton, kExportButton, kImportButton,
        kRecordDelayCombo, kRecordPlaceCombo, kRecordSourceCombo, kActionLayout}) {
    if (QWidget* control = FindControl(page, QLatin1String(name))) control->setEnabled(!recording);
  }
}

// Installed on the application, so it sees every object's events. Returning true keeps an event
// from its target.
bool CMacroControlUI::eventFilter(QObject* watched, QEvent* event) {
  if (IsRecording() && RecordInput(watched, event)) return true;
  return QObject::eventFilter(watched, event);
}

// Every key and mouse-button event for this window is swallowed while recording, recorded or not,
// so typing cannot edit the page. The only exception is a left click on Stop.
bool CMacroControlUI::RecordInput(QObject* watched, QEvent* event) {
  auto* target = qobject_cast<QWidget*>(watched);
  QWidget* page = mouse_.Page();
  // Only what is meant for this program's window, which has the focus; other windows keep their input.
  if (target == nullptr || page == nullptr || target->window() != page->window()) return false;
  // Milliseconds since StartRecording.
  const auto now = static_cast<std::uint64_t>(recordClock_.elapsed());
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // A held key's repeats are one press.
      if (!key->isAutoRepeat() && key->nativeScanCode() >= kEvdevToNativeScanCode) {
        // The native scan code is the evdev code plus the offset; codes below the offset are not
        // recorded.
        const auto evdev = static_cast<std::uint16_t>(key->nativeScanCode() - kEvdevToNativeScanCode);
        if (const std::optional<PcKey> pcKey = PcKeyOfEvdev(evdev))
          Recorded(recorder_->RecordKey(pcKey->scan, event->type() == QEvent::KeyPress, now));
      }
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // The click that ends the recording is not part of it.
      if (target == FindControl(page, QLatin1String(kStopButton)) && mouse->button() == Qt::LeftButton)
        return false;
      // A double click comes as press, release, double click, release: the double click is the second press.
      if (const int bit = MouseButtonBit(mouse->button()); bit != 0)
        Recorded(recorder_->RecordMouseButton(bit, event->type() != QEvent::MouseButtonRelease, now));
      return true;
    }
    default:
      return false;
  }
}

// For example, if the last recorded row 9 is a left release and row 8 a left press, both are
// erased. If only the press was captured, just that press at row 9 goes.
void CMacroControlUI::DropTrailingLeftClick() {
  int row = recorder_->LastRecordedRow();
  const auto isLeft = [this](int at, bool down) {
    if (at < 0 || static_cast<std::size_t>(at) >= events_.size()) return false;
    const MacroEvent& event = events_[static_cast<std::size_t>(at)];
    return event.type == macro_event_type::kMouseButton && event.button == kLeftButtonBit &&
           event.down == down;
  };
  // The release when it came before the click was handled, then the press.
  if (isLeft(row, false)) events_.erase(events_.begin() + row--);
  if (isLeft(row, true)) events_.erase(events_.begin() + row);
}

// At most one refresh is queued at a time, however many events arrive before it runs. Input that
// was not added leaves the rows as they are.
void CMacroControlUI::Recorded(bool added) {
  if (!added || rowsRefreshQueued_) return;
  // The rows are made again once the input event is done with: the event may be on its way to one of
  // them.
  rowsRefreshQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    rowsRefreshQueued_ = false;
    // If the recording has ended by then, the current selection is kept.
    const int last = recorder_ ? recorder_->LastRecordedRow() : SelectedRow();
    ShowEvents();
    SelectRow(last);
  });
}

// Without a message function this returns false, so every action that asks first does nothing.
bool CMacroControlUI::Ask(const char* textId) {
  return dialogs_.showMessage &&
         dialogs_.showMessage(mouse_.Page(), {QLatin1String(textId), {}, MessageBoxButtons::kConfirmCancel});
}

// Shows nothing for kDone. A write failure is worded from the library's last write failure, and
// any result not listed gets the general text.
void CMacroControlUI::Report(MacroResult result) {
  const char* textId = nullptr;
  switch (result) {
    case MacroResult::kDone:
      return;
    case MacroResult::kNameInUse:
      textId = kNameInUse;
      break;
    case MacroResult::kNameBlank:
      textId = kNameBlank;
      break;
    case MacroResult::kNameStartsWithSpace:
      textId = kNameStartsWithSpace;
      break;
    case MacroResult::kWriteFailed:
      textId = NotWrittenText(mouse_.Macros().LastWriteFailure());
      break;
    default:
      textId = kCannot;
      break;
  }
  if (dialogs_.showMessage)
    dialogs_.showMessage(mouse_.Page(), {QLatin1String(textId), {}, MessageBoxButtons::kConfirm});
}

// Handles only notifications from controls inside the page, matching names case-insensitively, and
// returns true when it handled one. Selections and the delay's focus loss are handled first, then
// clicks. Stop is handled even while recording.
bool CMacroControlUI::HandleNotification(const TNotifyUI& msg) {
  QWidget* page = mouse_.Page();
  if (page == nullptr || msg.pSender == nullptr || !page->isAncestorOf(msg.pSender)) return false;
  const QString& name = msg.senderName;
  const auto is = [&name](const char* wanted) {
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
  };
  if (msg.sType == notify::kItemSelect && is(kNameList)) {
    SelectMacro(GetSelectedMacroIndex());
    return true;
  }
  if (msg.sType == notify::kItemSelect && is(kRecordSourceCombo)) {
    ShowRecordSource();
    return true;
  }
  if (msg.sType == notify::kKillFocus && is(kDelayEdit)) {
    SaveMacro();
    return true;
  }
  if (msg.sType != notify::kClick) return false;
  if (is(kStopButton)) {
    StopRecording();
    return true;
  }
  // A click that reaches the editor while recording came before the recording held the input.
  if (IsRecording()) return false;
  using Handler = void (CMacroControlUI::*)();
  // Maps each button name to the method it runs; the first name that matches wins.
  const struct {
    const char* name;
    Handler handler;
  } kClicks[] = {
      {kAddButton, &CMacroControlUI::NewMacro},
      {kDeleteButton, &CMacroControlUI::DeleteMacro},
      {kRenameButton, &CMacroControlUI::RenameMacro},
      {kExportButton, &CMacroControlUI::ExportMacro},
      {kImportButton, &CMacroControlUI::ImportMacro},
      {kSaveButton, &CMacroControlUI::SaveMacro},
      {kCancelButton, &CMacroControlUI::ReloadMacro},
      {kUpButton, &CMacroControlUI::MoveUp},
      {kDownButton, &CMacroControlUI::MoveDown},
      {kTopButton, &CMacroControlUI::MoveToTop},
      {kBottomButton, &CMacroControlUI::MoveToBottom},
      {kDeleteEventButton, &CMacroControlUI::DeleteEvent},
      {kDeleteAllButton, &CMacroControlUI::DeleteAllEvents},
      {kRecordButton, &CMacroControlUI::StartRecording},
  };
  for (const auto& click : kClicks) {
    if (is(click.name)) {
      (this->*click.handler)();
      return true;
    }
  }
  // Each move button pairs an axis and direction with the edit that holds its distance.
  const struct {
    const char* button;
    int type;
    bool down;
    const char* edit;
  } kMoves[] = {
      {kMoveLeftButton, macro_event_type::kHorizontalMove, true, kMoveLeftEdit},
      {kMoveRightButton, macro_event_type::kHorizontalMove, false, kMoveRightEdit},
      {kMoveUpButton, macro_event_type::kVerticalMove, true, kMoveUpEdit},
      {kMoveDownButton, macro_event_type::kVerticalMove, false, kMoveDownEdit},
  };
  for (const auto& move : kMoves) {
    if (is(move.button)) {
      InsertMove(move.type, move.down, move.edit);
      return true;
    }
  }
  return false;
}

}  // namespace nimbel
