/*
 * Drives a device page's profile bar: a combo listing the profiles of one folder, a name field,
 * and buttons to add, delete, copy, import, export, reset and rename, all backed by a
 * CProfileList. Each operation goes through the list, refills the combo and reports any result
 * that has a text through the bar's dialog callbacks. On success it tells the other live bars that
 * share the same list folder, which reload and keep their profile by id or fall back to the list's
 * selection. A choice made in the combo is applied to the device through the apply target only
 * after a timer fires. File notices raised anywhere are queued to the event loop and shown by the
 * first live bar.
 */
#include "editors/device_profile_ui.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QSignalBlocker>
#include <algorithm>
#include <cstddef>
#include <vector>

#include "editors/function_tabs.h"
#include "platform/folders.h"
#include "profiles/profile_paths.h"
#include "ui/control_factory.h"
#include "ui/find_control.h"
#include "ui/message_box.h"
#include "ui/notify_pump.h"
#include "ui/resource_manager.h"

namespace nimbel {
namespace {

// These are the object names the page skin gives the bar's own controls; the cached lookups below
// find them by these names.
constexpr const char* kComboName = "device_profile_combo";
constexpr const char* kNameFieldName = "device_profile_name_edit";
constexpr const char* kMenuName = "profile_menu_layout";

// Button names that the click table in HandleNotification maps to handlers.
constexpr const char* kAddButton = "device_add_btn";
constexpr const char* kDeleteButton = "device_sub_btn";
constexpr const char* kCopyButton = "device_copy_btn";
constexpr const char* kExportButton = "device_export_btn";
constexpr const char* kImportButton = "device_import_btn";
constexpr const char* kResetButton = "device_reset_btn";
constexpr const char* kRenameButton = "device_profile_edit_save_btn";
constexpr const char* kSpreadButton = "profile_fun_spread_btn";

// Language text ids for the confirmation prompts and the titles of the file dialogs.
constexpr const char* kAskAdd = "message_text_27";
constexpr const char* kAskDelete = "profile_delete_named_text";
constexpr const char* kLastProfile = "profile_delete_last_text";
constexpr const char* kAskCopy = "message_text_26";
constexpr const char* kAskReset = "message_text_22";
constexpr const char* kImportTitle = "device_import_text";
constexpr const char* kExportTitle = "device_export_text";

// A language text for each value of an enum that the user is told about.
template <typename Key>
struct KeyText {
  Key key;
  const char* textId;
};

// The text of `key` in `table`, or nullptr when the table has none.
template <typename Key, std::size_t N>
const char* TextIdOf(const KeyText<Key> (&table)[N], Key key) {
  // This is a linear search, so when a key is listed twice its earlier text wins.
  for (const KeyText<Key>& text : table) {
    if (text.key == key) return text.textId;
  }
  return nullptr;
}

// What the user is told when an operation did not do what was asked; success says nothing.
constexpr KeyText<ProfileListResult> kResultTexts[] = {
    {ProfileListResult::kDoneWithDefaults, "profile_import_defaults_text"},
    {ProfileListResult::kFull, "message_text_32"},
    {ProfileListResult::kNameInUse, "message_text_5"},
    {ProfileListResult::kNameBlank, "message_text_5_2"},
    {ProfileListResult::kNameTooLong, "profile_name_too_long_text"},
    {ProfileListResult::kNotAProfile, "profile_import_invalid_text"},
    {ProfileListResult::kOtherKind, "profile_import_other_kind_text"},
    {ProfileListResult::kTooLarge, "profile_import_too_large_text"},
    {ProfileListResult::kLastProfile, kLastProfile},
    {ProfileListResult::kSourceUnreadable, "profile_unreadable_text"},
    {ProfileListResult::kWriteFailed, "profile_write_failed_text"},
    {ProfileListResult::kExportFailed, "profile_export_failed_text"},
};

// Causes of a failed write that have their own text; every other cause falls back to
// kWriteFailedText.
constexpr KeyText<WriteFailure> kFailureTexts[] = {
    {WriteFailure::kReadOnlyFile, "profile_write_read_only_text"},
    {WriteFailure::kLinkLeavesFolder, "profile_write_link_text"},
    {WriteFailure::kNotAFile, "profile_write_not_a_file_text"},
    {WriteFailure::kDiskFull, "profile_write_disk_full_text"},
};
constexpr const char* kWriteFailedText = "profile_write_failed_text";

// One text per kind of file notice; ShowFileNotice shows nothing for a kind missing from this
// table. Each text is filled with %1 the file, %2 where it was kept and %3 the count.
constexpr KeyText<FileNoticeKind> kNoticeTexts[] = {
    {FileNoticeKind::kProfileRestored, "profile_damaged_restored_text"},
    {FileNoticeKind::kProfileReplaced, "profile_damaged_replaced_text"},
    {FileNoticeKind::kListRebuilt, "profile_list_rebuilt_text"},
    {FileNoticeKind::kStylesRestored, "audio_styles_restored_text"},
    {FileNoticeKind::kMacroLibraryRebuilt, "macro_library_rebuilt_text"},
    {FileNoticeKind::kMacroEmptied, "macro_damaged_text"},
    {FileNoticeKind::kMacroCut, "message_text_17"},
    {FileNoticeKind::kMacroActionsSkipped, "macro_actions_skipped_text"},
    {FileNoticeKind::kPatternRestored, "shoot_pattern_restored_text"},
    {FileNoticeKind::kLightListSetAside, "light_list_damaged_text"},
    {FileNoticeKind::kColourOptionsRestored, "colour_options_restored_text"},
};

// The DPI handed to a message box that has no parent widget to measure.
constexpr int kBaseDpi = 96;

// Each bar adds itself here in its constructor and removes itself in its destructor;
// ShowFileNotices and NotifyPeers walk this list, and the function-local static exists before the
// first bar is made.
std::vector<CDeviceProfileUI*>& LiveBars() {
  static std::vector<CDeviceProfileUI*> bars;
  return bars;
}

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// kDoneWithDefaults counts as an import that added a profile, just as kDone does.
bool IsImported(ProfileListResult result) {
  return result == ProfileListResult::kDone || result == ProfileListResult::kDoneWithDefaults;
}

// Tab options are exclusive; turning the exclusivity off for the change lets every one of them be
// unselected, and the blocker keeps the change from reading as the user's choice.
void SetCheckedQuietly(QAbstractButton* button, bool checked) {
  // Returns at once when the state already matches, so neither the check state nor the exclusivity
  // is touched.
  if (button == nullptr || button->isChecked() == checked) return;
  const ScopedNotifyBlocker quiet;
  const bool exclusive = button->autoExclusive();
  button->setAutoExclusive(false);
  button->setChecked(checked);
  button->setAutoExclusive(exclusive);
}

// Slashes become underscores so that the profile name cannot point into a subfolder, and the file
// is proposed in the home folder: "FPS/Main" becomes FPS_Main plus the export extension.
QString SuggestedExportName(const QString& profileName) {
  QString name = profileName;
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  return QDir::home().filePath(name + ToQString(kProfileExportExtension));
}

}  // namespace

const char* WriteFailureTextId(WriteFailure failure) {
  const char* textId = TextIdOf(kFailureTexts, failure);
  // A cause with no entry in kFailureTexts gets the general write-failure text.
  return textId != nullptr ? textId : kWriteFailedText;
}

// A file path is one long word to the line breaker, which would run it past the box's edge; a zero-width
// space after each separator lets it wrap there.
QString Breakable(QString argument) {
  static constexpr char16_t kZeroWidthSpace = 0x200B;
  // The loop runs backwards so that each insertion leaves the positions still to visit where they
  // were; "a/b.c" gets a zero-width space after the slash and after the dot.
  for (qsizetype i = argument.size() - 1; i >= 0; --i) {
    if (QStringView(u"/._-").contains(argument[i])) argument.insert(i + 1, QChar(kZeroWidthSpace));
  }
  return argument;
}

// One pass over the text, so that an argument holding "%2" (a file name may) is not filled in again.
QString FillArguments(const QString& text, const QStringList& arguments) {
  QString filled;
  // Only a single digit after % is read, so %1 to %9 can be filled; %0, or a number beyond the
  // argument count, is copied as text. For example, "Delete %1?" with {"Main"} gives "Delete
  // Main?".
  for (qsizetype i = 0; i < text.size(); ++i) {
    // digitValue returns -1 for a character that is not a digit, which falls through to copying
    // the %.
    const int number = i + 1 < text.size() && text[i] == QLatin1Char('%') ? text[i + 1].digitValue() : -1;
    if (number >= 1 && number <= arguments.size()) {
      filled += Breakable(arguments[number - 1]);
      ++i;
    } else {
      filled += text[i];
    }
  }
  return filled;
}

namespace {

// Qt's file list writes a file's date in the system's locale; this one writes it in the program's
// language, which the language choice makes the default locale.
class LanguageDates final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Only the display text of the date column is replaced; any other column or role, or a source
    // model that is not a QFileSystemModel, passes through unchanged.
    if (files == nullptr || index.column() != kDateColumn || role != Qt::DisplayRole)
      return QIdentityProxyModel::data(index, role);
    // A default-constructed QLocale is the program's default locale.
    return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
  }

 private:
  // The file list's columns: name, size, type, date modified.
  static constexpr int kDateColumn = 3;
};

// Returns the chosen path, or an empty string when the dialog is cancelled.
QString ChooseFile(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title,
                   const QString& suggestedName, const QString& filter) {
  // As Qt's own getSaveFileName, a suggested name that is no folder is the file first selected.
  QFileDialog dialog(parent, title, suggestedName, filter);
  dialog.setAcceptMode(mode);
  // Opening accepts only an existing file; saving keeps Qt's default mode, which accepts any name.
  if (mode == QFileDialog::AcceptOpen) dialog.setFileMode(QFileDialog::ExistingFile);
  // A desktop's own dialog ignores the model and speaks the desktop's language.
  dialog.setProxyModel(new LanguageDates(&dialog));
  if (dialog.exec() != QDialog::Accepted) return QString();
  // value(0) gives an empty string when nothing was selected.
  return dialog.selectedFiles().value(0);
}

}  // namespace

// The translated filter name followed by the pattern in brackets: a name text "Profiles" with the
// pattern "*.json" gives "Profiles(*.json)".
QString FilterText(const FileFilter& filter) {
  return CResourceManager::Instance().Text(QLatin1String(filter.nameTextId)) + QLatin1Char('(') +
         QLatin1String(filter.pattern) + QLatin1Char(')');
}

// Builds the bar's three callbacks: a message box that returns true when ShowMessageBox returns 1,
// an open-file chooser and a save-file chooser.
FileDialogs DesktopFileDialogs(FileFilter filter, const char* importTitleId, const char* exportTitleId) {
  const QString importTitle = QString::fromLatin1(importTitleId);
  const QString exportTitle = QString::fromLatin1(exportTitleId);
  return {
      [](QWidget* parent, const ProfileMessage& message) {
        // The box is scaled to the parent's logical DPI, or to kBaseDpi when there is no parent.
        const int dpi = parent != nullptr ? parent->logicalDpiX() : kBaseDpi;
        // The box shows an id that has no language text as it is, so a filled-in text passes through.
        QString text = message.textId;
        // Without arguments the id itself is handed on; with arguments the text is looked up here
        // and filled in.
        if (!message.arguments.isEmpty())
          text = FillArguments(CResourceManager::Instance().Text(message.textId), message.arguments);
        return ShowMessageBox(parent, QString(), text, dpi, true, message.buttons) == 1;
      },
      // The texts are looked up when a dialog opens, so it speaks the language chosen since.
      [filter, importTitle](QWidget* parent) {
        return ChooseFile(parent, QFileDialog::AcceptOpen, CResourceManager::Instance().Text(importTitle),
                          QString(), FilterText(filter));
      },
      [filter, exportTitle](QWidget* parent, const QString& suggestedName) {
        return ChooseFile(parent, QFileDialog::AcceptSave, CResourceManager::Instance().Text(exportTitle),
                          suggestedName, FilterText(filter));
      },
  };
}

ProfileDialogs DesktopProfileDialogs() {
  return DesktopFileDialogs(CDeviceProfileUI::kFileFilter, kImportTitle, kExportTitle);
}

// Lets the page skin create this class by its class name through the control factory.
void CDeviceProfileUI::Register() {
  CControlFactory::Instance().RegistControl(QString::fromLatin1(kClassName),
                                            [](QWidget* parent) { return new CDeviceProfileUI(parent); });
}

// The file-notice listener is set only once for the process, by the first bar constructed. Every
// bar also schedules a notice pass, so that notices raised before any bar existed get shown.
CDeviceProfileUI::CDeviceProfileUI(QWidget* parent) : QWidget(parent), dialogs_(DesktopProfileDialogs()) {
  LiveBars().push_back(this);
  static const bool listening = [] {
    SetFileNoticeListener(&CDeviceProfileUI::ScheduleFileNotices);
    return true;
  }();
  (void)listening;
  ScheduleFileNotices();
}

// Leaving LiveBars keeps ShowFileNotices and NotifyPeers from reaching a bar that has been
// destroyed.
CDeviceProfileUI::~CDeviceProfileUI() {
  std::vector<CDeviceProfileUI*>& bars = LiveBars();
  bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
}

void CDeviceProfileUI::SetProfileFolders(std::string listFolder, std::string factoryProfilePath) {
  listFolder_ = std::move(listFolder);
  factoryProfilePath_ = std::move(factoryProfilePath);
}

void CDeviceProfileUI::SetDeviceKind(KindCode kind) {
  kind_ = kind;
}

// Needs SetProfileFolders and SetDeviceKind first, because the list is built from them. A write
// failure in the selection step replaces Init's result, so the user sees one message.
void CDeviceProfileUI::InitProfileList() {
  list_ = std::make_unique<CProfileList>(listFolder_, factoryProfilePath_, kind_);
  ProfileListResult result = list_->Init();
  const int stored = list_->StoredSelection();
  FillCombo(stored);
  // Stored again so that an index the file held outside the list is corrected there too.
  if (list_->Select(stored) == ProfileListResult::kWriteFailed) result = ProfileListResult::kWriteFailed;
  ShowKindTabs();
  Report(result);
}

// Does nothing before InitProfileList. Re-reads the folder and shows the selection the list has
// stored, without sending a selection event.
void CDeviceProfileUI::ReloadProfileList() {
  if (list_ == nullptr) return;
  list_->Reload();
  const int stored = list_->StoredSelection();
  FillCombo(stored);
  SelectProfile(stored, false);
}

// An index outside the combo does nothing. The combo is changed with its signals blocked so that
// the change is not taken for a user choice; the item-select notification is sent only when
// fireEvent asks for it.
void CDeviceProfileUI::SelectProfile(int index, bool fireEvent) {
  QComboBox* combo = Combo();
  if (combo == nullptr || list_ == nullptr || index < 0 || index >= combo->count()) return;
  {
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
  }
  RestoreNameField();
  Report(list_->Select(index));
  if (fireEvent) CNotifyPump::SendNotify(combo, notify::kItemSelect, index);
}

int CDeviceProfileUI::GetSelectedIndex() const {
  const QComboBox* combo = Combo();
  return combo != nullptr ? combo->currentIndex() : -1;
}

// Reloads from disk first, so the count includes changes made elsewhere.
int CDeviceProfileUI::GetProfileCount() {
  if (list_ == nullptr) return 0;
  list_->Reload();
  return static_cast<int>(list_->Count());
}

// Returns an empty string for an index outside the list or before the list exists.
std::string CDeviceProfileUI::GetProfilePathAt(int index) const {
  if (list_ == nullptr || index < 0 || static_cast<std::size_t>(index) >= list_->Count()) return {};
  return list_->ProfilePath(list_->Entries()[static_cast<std::size_t>(index)].id);
}

std::string CDeviceProfileUI::GetSelectedProfileId() {
  return list_ != nullptr ? list_->SelectedId() : std::string();
}

QString CDeviceProfileUI::GetEditedName() const {
  const QLineEdit* field = NameField();
  return field != nullptr ? field->text() : QString();
}

void CDeviceProfileUI::RestoreNameField() {
  QLineEdit* field = NameField();
  const QComboBox* combo = Combo();
  if (field == nullptr || combo == nullptr) return;
  const QSignalBlocker blocker(field);
  field->setText(combo->currentText());
}

// Refused while the combo has no selection; otherwise the combo is refilled at the same index
// whatever the result.
ProfileListResult CDeviceProfileUI::NewProfile() {
  if (list_ == nullptr || GetSelectedIndex() < 0) return ProfileListResult::kNoSelection;
  const ProfileListResult result = list_->Create();
  FillCombo(GetSelectedIndex());
  return result;
}

ProfileListResult CDeviceProfileUI::CopyProfile() {
  if (list_ == nullptr) return ProfileListResult::kNoSelection;
  const ProfileListResult result = list_->Copy(GetSelectedIndex());
  FillCombo(GetSelectedIndex());
  return result;
}

// The combo is refilled only on success, at the selection the list chose after the removal.
ProfileListResult CDeviceProfileUI::DeleteProfile() {
  if (list_ == nullptr) return ProfileListResult::kNoSelection;
  const CProfileList::DeleteOutcome outcome = list_->Delete(GetSelectedIndex());
  if (outcome.result == ProfileListResult::kDone) FillCombo(outcome.selection);
  return outcome.result;
}

// The combo is not refilled after a reset.
ProfileListResult CDeviceProfileUI::ResetProfile() {
  if (list_ == nullptr) return ProfileListResult::kNoSelection;
  return list_->Reset(GetSelectedIndex());
}

// The combo is refilled at the same index either way, so a refused rename shows the old name
// again.
ProfileListResult CDeviceProfileUI::RenameProfile(const QString& name) {
  if (list_ == nullptr) return ProfileListResult::kNoSelection;
  const int selected = GetSelectedIndex();
  const ProfileListResult result = list_->Rename(selected, name.toStdString());
  FillCombo(selected);
  return result;
}

ProfileListResult CDeviceProfileUI::ImportProfile(const QString& path) {
  if (list_ == nullptr || GetSelectedIndex() < 0) return ProfileListResult::kNoSelection;
  const ProfileListResult result = list_->Import(path.toStdString());
  FillCombo(GetSelectedIndex());
  return result;
}

ProfileListResult CDeviceProfileUI::ExportProfile(const QString& path) {
  if (list_ == nullptr) return ProfileListResult::kNoSelection;
  return list_->Export(GetSelectedIndex(), path.toStdString());
}

// Checks the tab option whose number matches and unchecks the rest. For a number no tab has, every
// option is unchecked except kTabKeptOnUnknownNumber, which keeps its state.
void CDeviceProfileUI::SelectTab(int number) {
  const bool known = std::any_of(std::begin(kFunctionTabs), std::end(kFunctionTabs),
                                 [number](const FunctionTab& tab) { return tab.number == number; });
  for (const FunctionTab& tab : kFunctionTabs) {
    if (!known && tab.name == kTabKeptOnUnknownNumber) continue;
    SetCheckedQuietly(qobject_cast<QAbstractButton*>(FindAround(tab.name)), known && tab.number == number);
  }
}

bool CDeviceProfileUI::IsMenuShown() const {
  const QWidget* menu = Menu();
  return menu != nullptr && !menu->isHidden();
}

void CDeviceProfileUI::ShowMenu(bool show) {
  if (QWidget* menu = Menu()) menu->setVisible(show);
  SetCheckedQuietly(SpreadButton(), show);
}

bool CDeviceProfileUI::HandleNotification(const TNotifyUI& msg) {
  // Every device page has a bar with these names; only this bar's own controls are its business.
  if (msg.pSender == nullptr || !isAncestorOf(msg.pSender)) return false;
  const QString& name = msg.senderName;
  // Clicks are dispatched through the name-to-handler table; a click on an unlisted control is not
  // handled.
  if (msg.sType == notify::kClick) {
    using Handler = void (CDeviceProfileUI::*)();
    const struct {
      const char* name;
      Handler handler;
    } kClicks[] = {
        {kAddButton, &CDeviceProfileUI::OnAdd},
        {kDeleteButton, &CDeviceProfileUI::OnDelete},
        {kCopyButton, &CDeviceProfileUI::OnCopy},
        {kExportButton, &CDeviceProfileUI::OnExport},
        {kImportButton, &CDeviceProfileUI::OnImport},
        {kResetButton, &CDeviceProfileUI::OnReset},
        {kRenameButton, &CDeviceProfileUI::OnRenameCommit},
        {kSpreadButton, &CDeviceProfileUI::OnSpread},
    };
    for (const auto& click : kClicks) {
      if (name == QLatin1String(click.name)) {
        (this->*click.handler)();
        return true;
      }
    }
    return false;
  }
  // A choice in the combo shows its name at once, but it switches the profile only when
  // kProfileSwitchTimer fires after kProfileSwitchDelayMs, which runs ApplySelection through
  // OnTimer.
  if (msg.sType == notify::kItemSelect && name == QLatin1String(kComboName)) {
    RestoreNameField();
    // A later choice replaces the pending one and starts the wait again.
    SetTimer(this, kProfileSwitchTimer, kProfileSwitchDelayMs);
    return true;
  }
  // The name field commits on Return or when it loses focus with a changed name.
  if (msg.sType == notify::kKillFocus && name == QLatin1String(kNameFieldName)) {
    const QComboBox* combo = Combo();
    if (combo != nullptr && GetEditedName() != combo->currentText()) OnRenameCommit();
    return true;
  }
  return false;
}

// Stores the combo's selection in the list and then has the target load that profile onto the
// device.
void CDeviceProfileUI::ApplySelection() {
  const int selected = GetSelectedIndex();
  if (selected < 0 || list_ == nullptr) return;
  SelectProfile(selected, false);
  if (target_ != nullptr) target_->ApplyProfile(*this);
}

// Stops a pending switch timer and stores the waiting choice in the list without applying it to
// the device; returns false when no choice was waiting or nothing is selected.
bool CDeviceProfileUI::StoreChoiceNotYetApplied() {
  if (!IsTimerRunning(this, kProfileSwitchTimer)) return false;
  KillTimer(this, kProfileSwitchTimer);
  const int selected = GetSelectedIndex();
  if (selected < 0 || list_ == nullptr) return false;
  SelectProfile(selected, false);
  return true;
}

// Other timer ids are ignored; the switch timer is stopped before it applies the selection, so it
// fires once per choice.
void CDeviceProfileUI::OnTimer(int id) {
  if (id != kProfileSwitchTimer) return;
  KillTimer(this, id);
  ApplySelection();
}

QComboBox* CDeviceProfileUI::Combo() const {
  // Found on the first use and cached; the search runs again for as long as the cache stays null.
  if (combo_ == nullptr)
    combo_ = FindControl<QComboBox>(const_cast<CDeviceProfileUI*>(this), QLatin1String(kComboName));
  return combo_;
}

QLineEdit* CDeviceProfileUI::NameField() const {
  if (nameField_ == nullptr)
    nameField_ = FindControl<QLineEdit>(const_cast<CDeviceProfileUI*>(this), QLatin1String(kNameFieldName));
  return nameField_;
}

QWidget* CDeviceProfileUI::Menu() const {
  if (menu_ == nullptr) menu_ = FindControl(const_cast<CDeviceProfileUI*>(this), QLatin1String(kMenuName));
  return menu_;
}

QAbstractButton* CDeviceProfileUI::SpreadButton() const {
  if (spreadButton_ == nullptr)
    spreadButton_ =
        FindControl<QAbstractButton>(const_cast<CDeviceProfileUI*>(this), QLatin1String(kSpreadButton));
  return spreadButton_;
}

// Searches this bar's subtree first, then each ancestor's in turn, so controls on the same page
// outside the bar, such as the tab options, are found; the nearest match wins.
QWidget* CDeviceProfileUI::FindAround(std::string_view name) const {
  const QString wanted = ToQString(name);
  for (const QWidget* level = this; level != nullptr; level = level->parentWidget()) {
    if (auto* found = level->findChild<QWidget*>(wanted)) return found;
  }
  return nullptr;
}

void CDeviceProfileUI::FillCombo(int selection) {
  QComboBox* combo = Combo();
  if (combo == nullptr || list_ == nullptr) return;
  {
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const ProfileEntry& entry : list_->Entries()) combo->addItem(ToQString(entry.name));
    // The selection is clamped into the refilled range: asking for 5 with three entries selects 2.
    combo->setCurrentIndex(std::clamp(selection, 0, combo->count() - 1));
  }
  RestoreNameField();
  // The list-shown callback, when set, runs after every refill.
  if (listShown_) listShown_();
}

void CDeviceProfileUI::ShowKindTabs() {
  // Shows or hides each tab named in the kind's row, wherever it sits on the page; a name that is
  // not found is skipped.
  for (const TabVisibility& tab : TabRowOfKind(kind_)) {
    if (QWidget* widget = FindAround(tab.name)) widget->setVisible(tab.visible);
  }
}

void CDeviceProfileUI::NotifyPeers() {
  // Copied: a peer's apply may build or drop pages.
  const std::vector<CDeviceProfileUI*> bars = LiveBars();
  for (CDeviceProfileUI* bar : bars) {
    // Only bars that use this bar's list folder follow the change, and bars whose list has not
    // been built are skipped.
    if (bar != this && bar->list_ != nullptr && bar->listFolder_ == listFolder_) bar->FollowPeerChange();
  }
}

void CDeviceProfileUI::FollowPeerChange() {
  // The id is taken before the reload because indices can shift. For example, when another bar
  // deletes index 1, the profile at 3 is found by its id at 2 and shown there without applying
  // anything.
  const std::string selectedId = list_->SelectedId();
  list_->Reload();
  const std::vector<ProfileEntry>& entries = list_->Entries();
  const auto kept = std::find_if(entries.begin(), entries.end(),
                                 [&](const ProfileEntry& entry) { return entry.id == selectedId; });
  if (kept != entries.end()) {
    FillCombo(static_cast<int>(kept - entries.begin()));
    return;
  }
  // The profile this page's device uses is gone: it takes the list's selection instead of writing on
  // into a deleted file.
  FillCombo(list_->StoredSelection());
  ApplySelection();
}

// Other bars are told only when the profile was created.
void CDeviceProfileUI::OnAdd() {
  if (!Confirm({QString::fromLatin1(kAskAdd), {}, MessageBoxButtons::kConfirmCancel})) return;
  const ProfileListResult result = NewProfile();
  Report(result);
  if (result == ProfileListResult::kDone) NotifyPeers();
}

void CDeviceProfileUI::OnCopy() {
  if (!Confirm({QString::fromLatin1(kAskCopy), {}, MessageBoxButtons::kConfirmCancel})) return;
  const ProfileListResult result = CopyProfile();
  Report(result);
  if (result == ProfileListResult::kDone) NotifyPeers();
}

void CDeviceProfileUI::OnDelete() {
  const QComboBox* combo = Combo();
  if (list_ == nullptr || combo == nullptr || GetSelectedIndex() < 0) return;
  // The last profile is never deleted: the user hears why instead of being asked.
  if (list_->Count() < 2) {
    Report(ProfileListResult::kLastProfile);
    return;
  }
  // Deleting asks with Cancel as the default button.
  if (!Confirm(
          {QString::fromLatin1(kAskDelete), {combo->currentText()}, MessageBoxButtons::kCancelByDefault}))
    return;
  const ProfileListResult result = DeleteProfile();
  Report(result);
  if (result != ProfileListResult::kDone) return;
  // The device takes the profile the list selected in place of the deleted one.
  if (target_ != nullptr) target_->ApplyProfile(*this);
  NotifyPeers();
}

void CDeviceProfileUI::OnReset() {
  if (!Confirm({QString::fromLatin1(kAskReset), {}, MessageBoxButtons::kConfirmCancel})) return;
  const ProfileListResult result = ResetProfile();
  Report(result);
  // A reset is reported through ProfileReset rather than ApplyProfile, and other bars are not
  // told.
  if (result == ProfileListResult::kDone && target_ != nullptr) target_->ProfileReset(*this);
}

void CDeviceProfileUI::OnImport() {
  if (!dialogs_.chooseImportFile) return;
  const QString path = dialogs_.chooseImportFile(window());
  if (path.isEmpty()) return;
  const ProfileListResult result = ImportProfile(path);
  Report(result);
  // Only a profile that was added is switched to; a refused file leaves the device as it was.
  if (!IsImported(result)) return;
  // The imported profile is taken to be the list's last entry, so Count() - 1 selects it.
  SelectProfile(static_cast<int>(list_->Count()) - 1, false);
  if (target_ != nullptr) target_->ApplyProfile(*this);
  NotifyPeers();
}

void CDeviceProfileUI::OnExport() {
  const QComboBox* combo = Combo();
  if (!dialogs_.chooseExportFile || combo == nullptr || GetSelectedIndex() < 0) return;
  // The save dialog opens with a name built from the current profile name.
  const QString path = dialogs_.chooseExportFile(window(), SuggestedExportName(combo->currentText()));
  if (path.isEmpty()) return;
  Report(ExportProfile(path));
}

// An empty name puts the current name back without renaming; a successful rename shows no message.
void CDeviceProfileUI::OnRenameCommit() {
  const QString name = GetEditedName();
  if (name.isEmpty()) {
    RestoreNameField();
    return;
  }
  const ProfileListResult result = RenameProfile(name);
  if (result == ProfileListResult::kDone) {
    NotifyPeers();
    return;
  }
  Report(result);
  RestoreNameField();
}

void CDeviceProfileUI::OnSpread() {
  ShowMenu(!IsMenuShown());
}

// Without a message callback, every confirmation counts as refused.
bool CDeviceProfileUI::Confirm(ProfileMessage message) {
  return dialogs_.showMessage && dialogs_.showMessage(window(), message);
}

void CDeviceProfileUI::Report(ProfileListResult result) {
  if (!dialogs_.showMessage) return;
  // A write failure is reported with the text for its cause, taken from the list's last failure.
  if (result == ProfileListResult::kWriteFailed && list_ != nullptr) {
    dialogs_.showMessage(window(), {QString::fromLatin1(WriteFailureTextId(list_->LastWriteFailure())),
                                    {},
                                    MessageBoxButtons::kConfirm});
    return;
  }
  if (const char* textId = TextIdOf(kResultTexts, result))
    dialogs_.showMessage(window(), {QString::fromLatin1(textId), {}, MessageBoxButtons::kConfirm});
}

// Static so that it can serve as the process-wide notice listener; the queued call runs
// ShowFileNotices once the event loop turns.
void CDeviceProfileUI::ScheduleFileNotices() {
  // A notice posted while the program is shutting down finds no event loop and waits in the queue.
  if (QCoreApplication* application = QCoreApplication::instance())
    QMetaObject::invokeMethod(application, &CDeviceProfileUI::ShowFileNotices, Qt::QueuedConnection);
}

void CDeviceProfileUI::ShowFileNotices() {
  // With no live bar, the notices are not taken and stay for the pass a newly built bar schedules.
  if (LiveBars().empty()) return;
  // The bar is looked up again for each notice: a box runs the event loop, which may close pages.
  for (const FileNotice& notice : TakeFileNotices()) {
    if (LiveBars().empty()) return;
    LiveBars().front()->ShowFileNotice(notice);
  }
}

void CDeviceProfileUI::ShowFileNotice(const FileNotice& notice) {
  if (!dialogs_.showMessage) return;
  const char* textId = TextIdOf(kNoticeTexts, notice.kind);
  if (textId == nullptr) return;
  // %2 is the place the file was kept, or the file itself when nothing was set aside, and %3 is
  // the notice's count.
  const QString keptAs = notice.keptAs.empty() ? ToQString(notice.file) : ToQString(notice.keptAs);
  dialogs_.showMessage(window(), {QString::fromLatin1(textId),
                                  {ToQString(notice.file), keptAs, QString::number(notice.count)},
                                  MessageBoxButtons::kConfirm});
}

// Finds the page's profile bar, points it at the kind's data folder and factory profile, and
// builds its list; returns nullptr when the page has no bar. The folders and the kind must be set
// before InitProfileList. Mouse cable kinds start on kMouseFirstTab and every other kind on
// kOtherKindsFirstTab.
CDeviceProfileUI* SetUpProfileBar(QWidget* page, std::string_view kindFolder, KindCode kind,
                                  IProfileApplyTarget* target) {
  auto* bar = page != nullptr ? page->findChild<CDeviceProfileUI*>() : nullptr;
  if (bar == nullptr) return nullptr;
  bar->SetProfileFolders(DeviceDataFolder(kindFolder), DefaultProfileFile(kindFolder));
  bar->SetDeviceKind(kind);
  bar->SetApplyTarget(target);
  bar->InitProfileList();
  bar->SelectTab(CableKindOf(kind) == KindCode::MouseCable ? kMouseFirstTab : kOtherKindsFirstTab);
  return bar;
}

}  // namespace nimbel
