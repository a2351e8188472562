/*
 * Drives the macro editor on a mouse page built as the main window builds it, and checks what ends
 * up in the device's macro library, its key slots and the profile files. Clicks arrive as
 * notifications passed to HandleNotification. Message boxes and file dialogs are lambdas that
 * record the asked text id and answer from fixture fields. One fixture also shows the page as a
 * window, so focus and Tab act as they do for a user. Another feeds system-wide recording from
 * pipes standing for input nodes and logs each grab and release.
 */
#include "editors/macro_control_ui.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <linux/input.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <filesystem>
#include <string>

#include "devices/mouse_keys.h"
#include "platform/folders.h"
#include "profiles/json_file.h"
#include "profiles/macro_library.h"
#include "tests/devices/mouse_page_fixture.h"
#include "tests/editors/shown_page.h"
#include "tests/support/input_event_pipe.h"

namespace nimbel {
namespace {

using devices_test::Link;
using devices_test::PagedMouse;
using devices_test::Settle;
namespace mc = macro_control;

// The mouse page as the main window builds it with its macro editor; boxes and file dialogs are
// answered by the test.
class MacroControlUiTest : public testing::Test {
 protected:
  // The device is synced and settled before Bind, so the editor binds to the state already read
  // from the mouse and not to one still being loaded.
  void SetUp() override {
    ASSERT_TRUE(paged_.Ready());
    paged_.Device().SyncFromDevice();
    ASSERT_TRUE(Settle(paged_.Device()));
    editor_.Bind();
  }

  // Builds the notification the main window would send, sender name plus the control found on the
  // page, and settles afterwards so any save the click started has finished before the test reads
  // the library or the mouse.
  bool Click(const char* name) {
    TNotifyUI msg{notify::kClick, QLatin1String(name), FindControl(paged_.Page(), QLatin1String(name)), 0, 0};
    const bool handled = editor_.HandleNotification(msg);
    Settle(paged_.Device());
    return handled;
  }
  // Each add click creates one macro; later tests rely on them being named macro_1, macro_2 in
  // order and on the last one being selected.
  void NewMacros(int count) {
    for (int i = 0; i < count; ++i) Click(mc::kAddButton);
  }
  QListWidget* List() { return FindControl<QListWidget>(paged_.Page(), QLatin1String(mc::kEventList)); }
  void SetText(const char* name, const QString& text) {
    FindControl<QLineEdit>(paged_.Page(), QLatin1String(name))->setText(text);
  }
  // Reads back what the library saved for macro index, not what the list widget shows, so every
  // check here is of stored data.
  std::vector<MacroEvent> Stored(std::size_t index) { return paged_.Device().Macros().ReadEvents(index); }

  // Declared before editor_ because members are built in declaration order and editor_'s
  // initializer takes paged_.Device().
  PagedMouse paged_{Link::Cable};
  std::vector<QString> asked_;
  bool confirm_ = true;
  QString importPath_;
  QString exportPath_;
  // The three callbacks stand for the message box, which logs the text id and answers confirm_,
  // the import dialog, which returns importPath_, and the export dialog, which returns
  // exportPath_.
  CMacroControlUI editor_{
      paged_.Device(),
      {[this](QWidget*, const ProfileMessage& message) {
         asked_.push_back(message.textId);
         return confirm_;
       },
       [this](QWidget*) { return importPath_; }, [this](QWidget*, const QString&) { return exportPath_; }}};
};

TEST_F(MacroControlUiTest, EventsAreInsertedMovedAndDeletedAndEachEditIsSaved) {
  NewMacros(1);
  ASSERT_EQ(editor_.GetSelectedMacroIndex(), 0);
  SetText(mc::kFixedDelayEdit, QStringLiteral("5"));  // below the least: held to 10 and shown so
  // A click inserts two events, a press and a release, each carrying the fixed delay that was just
  // raised to 10.
  editor_.InsertMouseEvent(0x01, CMacroControlUI::MouseButtonEvent::kClick);
  EXPECT_EQ(FindControl<QLineEdit>(paged_.Page(), QLatin1String(mc::kFixedDelayEdit))->text(),
            QStringLiteral("10"));
  SetText(mc::kMoveUpEdit, QStringLiteral("300"));  // more than a byte: held to 255
  Click(mc::kMoveUpButton);
  const MacroEvent down{macro_event_type::kMouseButton, 0x01, true, 10};
  const MacroEvent up{macro_event_type::kMouseButton, 0x01, false, 10};
  // The vertical move keeps the clamped 255 as its amount and takes the same fixed delay.
  const MacroEvent move{macro_event_type::kVerticalMove, 255, true, 10};
  EXPECT_EQ(Stored(0), (std::vector<MacroEvent>{down, up, move}));
  EXPECT_EQ(List()->count(), 3);

  // Row 2 is the move; the top button puts it at index 0 and shifts the press and release down one
  // each.
  List()->setCurrentRow(2);
  Click(mc::kTopButton);
  EXPECT_EQ(Stored(0), (std::vector<MacroEvent>{move, down, up}));
  // A delay typed in a row is kept when the next edit saves.
  auto* delay = List()->itemWidget(List()->item(1))->findChild<QLineEdit*>(QLatin1String(mc::kDelayEdit));
  // 70000 does not fit the stored delay, so it is saved as 65535, as the next check shows.
  delay->setText(QStringLiteral("70000"));
  List()->setCurrentRow(1);
  // The press at row 1 moves below the release, taking its typed delay with it, which gives move,
  // up, down(65535).
  Click(mc::kDownButton);
  EXPECT_EQ(Stored(0), (std::vector<MacroEvent>{move, up, {down.type, down.button, true, 65535}}));
  // Removes the selected row only; deleting all then leaves the macro with no events at all.
  Click(mc::kDeleteEventButton);
  EXPECT_EQ(Stored(0).size(), 2u);
  Click(mc::kDeleteAllButton);
  EXPECT_TRUE(Stored(0).empty());
}

TEST_F(MacroControlUiTest, AFixedDelayBelowTenIsRaisedAndTheUserIsTold) {
  NewMacros(1);
  struct Case {
    const char* typed;
    bool record;  // read by a recording with the fixed delay, or by an inserted event
    const char* shown;
    std::vector<QString> told;
  };
  // Every case that raises the delay expects this one message and nothing else, while a typed 10
  // expects no message.
  const std::vector<QString> raised{QStringLiteral("message_text_31")};
  const std::array<Case, 4> cases{{
      {"5", false, "10", raised},
      {"", false, "10", raised},
      {"3", true, "10", raised},
      {"10", true, "10", {}},
  }};
  FindControl<QComboBox>(paged_.Page(), QLatin1String(mc::kRecordDelayCombo))->setCurrentIndex(1);  // fixed
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetText(mc::kFixedDelayEdit, QLatin1String(c.typed));
    // Cleared per case so that each case compares only the messages its own action produced.
    asked_.clear();
    if (c.record) {
      // Recording is started and stopped with no input in between; the delay check happens at
      // start, which is when the shown text is corrected.
      Click(mc::kRecordButton);
      ASSERT_TRUE(editor_.IsRecording());
      Click(mc::kStopButton);
    } else {
      editor_.InsertMouseEvent(0x01, CMacroControlUI::MouseButtonEvent::kDown);
      EXPECT_EQ(Stored(0).front().delay, 10);
    }
    EXPECT_EQ(asked_, c.told);
    EXPECT_EQ(FindControl<QLineEdit>(paged_.Page(), QLatin1String(mc::kFixedDelayEdit))->text(),
              QLatin1String(c.shown));
  }
}

TEST_F(MacroControlUiTest, AMacroHoldsAtMostThirtyEvents) {
  NewMacros(1);
  // Fifteen clicks make 15 × 2 = 30 events, which fills the macro to its limit.
  for (int i = 0; i < 15; ++i) editor_.InsertMouseEvent(0x02, CMacroControlUI::MouseButtonEvent::kClick);
  ASSERT_EQ(Stored(0).size(), 30u);
  asked_.clear();
  // A single press would make event 31; it is refused, nothing is stored and the user is told why.
  editor_.InsertMouseEvent(0x02, CMacroControlUI::MouseButtonEvent::kDown);
  EXPECT_EQ(Stored(0).size(), 30u);
  EXPECT_EQ(asked_, (std::vector<QString>{QStringLiteral("message_text_32")}));
}

TEST_F(MacroControlUiTest, DeletingAMacroRenumbersTheKeysOfTheMouseAndOfEveryProfile) {
  NewMacros(3);
  CVelquorMouseDevice& mouse = paged_.Device();
  // Slot 1 plays the third macro, slot 3 the second.
  mouse.SetSlotAssignment(1, KeyCode::FromValue(0, 0x700200));
  mouse.SetSlotAssignment(3, KeyCode::FromValue(0, 0x710105));
  ASSERT_TRUE(Settle(mouse));
  // Another profile of the kind binds slot 4 to the third macro.
  const std::string other = ProfileFile("mouse", "2026_01_01_00_00_00_000");
  Json::Value document = ReadJsonFile(paged_.ProfilePath());
  // The copy differs from the live profile only in slot 4, so a correct renumbering of it can only
  // come from rewriting the other profile's file.
  document["Device"][0]["KeyList"][4]["Assignment"] = 0x700200;
  ASSERT_TRUE(WriteJsonFile(other, document));

  // Both the name combo and the editor selection point at macro index 1, the second macro, so the
  // deletion targets that one.
  FindControl<QComboBox>(paged_.Page(), QLatin1String(mc::kNameList))->setCurrentIndex(1);
  editor_.SelectMacro(1);
  asked_.clear();
  Click(mc::kDeleteButton);
  // Asked first, and again because a key plays it.
  EXPECT_EQ(asked_,
            (std::vector<QString>{QStringLiteral("message_text_4"), QStringLiteral("message_text_2")}));
  EXPECT_EQ(mouse.Macros().Count(), 2u);
  // Slot 1 played the third macro; once the second is gone, its code follows the renumbering from
  // 0x700200 to 0x700100.
  EXPECT_EQ(mouse.SlotAssignment(1)->current.Value(), 0x700100u);
  EXPECT_EQ(mouse.SlotAssignment(3)->current.Value(), 0x100200u);  // back to its default
  EXPECT_EQ(ReadJsonFile(other)["Device"][0]["KeyList"][4]["Assignment"].asInt64(), 0x700100);
  EXPECT_EQ(paged_.StoredProfile()["KeyList"][1]["Assignment"].asInt64(), 0x700100);
  // The mouse holds the renumbered table: the macro it plays is record 0 of its image.
  const std::size_t leftButton = mouse.KeyMap()[1];
  EXPECT_EQ(paged_.Mouse().KeyAssignments().at(leftButton), (AssignmentCode{0x70, 0, 0}));
}

TEST_F(MacroControlUiTest, AnImportThatIsNoMacroIsRefusedAndNothingIsAdded) {
  QTemporaryDir folder;
  importPath_ = folder.filePath(QStringLiteral("bad.mac"));
  QFile file(importPath_);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The record's type, button and delay are not a valid macro event, so the whole import is
  // refused instead of being partly added.
  file.write(R"({"Events": [{"Type": 10, "Button": 4, "Action": "down", "Delay": "99999"}]})");
  file.close();
  Click(mc::kImportButton);
  EXPECT_EQ(asked_, (std::vector<QString>{QStringLiteral("message_text_32")}));
  // Nothing was added, and no macro existed before the import either.
  EXPECT_EQ(paged_.Device().Macros().Count(), 0u);
}

TEST_F(MacroControlUiTest, NamesAreCheckedBeforeTheyAreTaken) {
  NewMacros(2);
  struct Case {
    const char* typed;
    const char* refusal;
  };
  // The cases cover a name already taken, a leading space, an empty name, and a name differing
  // from an existing one only in letter case, which is refused as a duplicate.
  for (const Case& c : {Case{"macro_1", "message_text_5"}, Case{" x", "message_text_5_2"},
                        Case{"", "message_text_5_1"}, Case{"MACRO_2", "message_text_5"}}) {
    asked_.clear();
    SetText(mc::kNameEdit, QString::fromUtf8(c.typed));
    Click(mc::kRenameButton);
    EXPECT_EQ(asked_, (std::vector<QString>{QLatin1String(c.refusal)})) << c.typed;
    // The edit shows the name the macro keeps.
    EXPECT_EQ(FindControl<QLineEdit>(paged_.Page(), QLatin1String(mc::kNameEdit))->text(),
              QStringLiteral("macro_2"));
  }
  // A new, unused name is accepted and replaces only the selected second macro's name.
  SetText(mc::kNameEdit, QStringLiteral("Grenade"));
  Click(mc::kRenameButton);
  EXPECT_EQ(editor_.MacroNames(), (QStringList{QStringLiteral("macro_1"), QStringLiteral("Grenade")}));
}

TEST_F(MacroControlUiTest, RecordingTakesTheWindowsKeysAndButtonsButNotTheStopClick) {
  NewMacros(1);
  FindControl<QComboBox>(paged_.Page(), QLatin1String(mc::kRecordDelayCombo))
      ->setCurrentIndex(2);  // no delay
  Click(mc::kRecordButton);
  ASSERT_TRUE(editor_.IsRecording());
  QWidget* list = List();
  // The native scan code is the evdev code plus kEvdevToNativeScanCode, which is how the recorder
  // turns key events into key codes; the Qt key is left unknown.
  const auto key = [&](QEvent::Type type, std::uint16_t evdev, bool repeat = false) {
    QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, evdev + kEvdevToNativeScanCode, 0, 0, QString(),
                    repeat);
    QApplication::sendEvent(list, &event);
  };
  const auto mouse = [&](QWidget* target, QEvent::Type type, Qt::MouseButton button) {
    QMouseEvent event(type, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  };
  key(QEvent::KeyPress, KEY_LEFTSHIFT);
  key(QEvent::KeyPress, KEY_A);
  key(QEvent::KeyPress, KEY_A, true);  // held: the repeat is not a press
  key(QEvent::KeyRelease, KEY_A);
  key(QEvent::KeyRelease, KEY_LEFTSHIFT);
  mouse(list, QEvent::MouseButtonPress, Qt::BackButton);
  mouse(list, QEvent::MouseButtonRelease, Qt::BackButton);
  mouse(list, QEvent::MouseButtonDblClick, Qt::BackButton);  // a double click's second press
  mouse(list, QEvent::MouseButtonRelease, Qt::BackButton);
  auto* stop = FindControl<QPushButton>(paged_.Page(), QLatin1String(mc::kStopButton));
  // The press and release on Stop reach the recorder like any other click, but they must not end
  // up in the macro.
  mouse(stop, QEvent::MouseButtonPress, Qt::LeftButton);
  mouse(stop, QEvent::MouseButtonRelease, Qt::LeftButton);
  // The stop notification ends the recording; the expected list has eight events, four from the
  // keys and four from the back button, with every delay 0 because no delay was chosen.
  Click(mc::kStopButton);
  EXPECT_FALSE(editor_.IsRecording());
  EXPECT_EQ(Stored(0), (std::vector<MacroEvent>{{macro_event_type::kModifier, 0x02, true, 0},
                                                {macro_event_type::kKey, 0x04, true, 0},
                                                {macro_event_type::kKey, 0x04, false, 0},
                                                {macro_event_type::kModifier, 0x02, false, 0},
                                                {macro_event_type::kMouseButton, 0x08, true, 0},
                                                {macro_event_type::kMouseButton, 0x08, false, 0},
                                                {macro_event_type::kMouseButton, 0x08, true, 0},
                                                {macro_event_type::kMouseButton, 0x08, false, 0}}));
  // The editor takes clicks again.
  EXPECT_TRUE(FindControl(paged_.Page(), QLatin1String(mc::kActionLayout))->isEnabled());
}

TEST_F(MacroControlUiTest, TheLockKeysAreRecordedFromTheWindow) {
  NewMacros(1);
  FindControl<QComboBox>(paged_.Page(), QLatin1String(mc::kRecordDelayCombo))->setCurrentIndex(2);  // none
  Click(mc::kRecordButton);
  ASSERT_TRUE(editor_.IsRecording());
  // Here the Qt key is set as well as the scan code, so the recorder meets the lock keys as Qt
  // reports them.
  const std::array<std::pair<Qt::Key, std::uint16_t>, 3> kLockKeys{{{Qt::Key_CapsLock, KEY_CAPSLOCK},
                                                                    {Qt::Key_NumLock, KEY_NUMLOCK},
                                                                    {Qt::Key_ScrollLock, KEY_SCROLLLOCK}}};
  for (const auto& [qtKey, evdev] : kLockKeys) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, qtKey, Qt::NoModifier, evdev + kEvdevToNativeScanCode, 0, 0);
      QApplication::sendEvent(List(), &event);
    }
  }
  Click(mc::kStopButton);
  std::vector<MacroEvent> expected;
  // One press and one release per lock key, in the order kLockKeys lists them.
  for (const int usage : {0x39, 0x53, 0x47}) {
    expected.push_back({macro_event_type::kKey, usage, true, 0});
    expected.push_back({macro_event_type::kKey, usage, false, 0});
  }
  EXPECT_EQ(Stored(0), expected);
}

// The page shown as a window of its own, its controls' notifications reaching the editor as the main
// window routes them.
class ShownMacroEditorTest : public MacroControlUiTest {
 protected:
  static constexpr int kMacroSubPage = 5;

  // The page is shown only after the base setup has bound the editor, so notifications raised by
  // the shown controls reach a bound editor.
  void SetUp() override {
    MacroControlUiTest::SetUp();
    ASSERT_TRUE(shown_.Show(kMacroSubPage));
  }
  // Returns null when the row has no widget, for example while the list is being rebuilt.
  QLineEdit* Delay(int row) {
    QWidget* widget = List()->itemWidget(List()->item(row));
    return widget != nullptr ? widget->findChild<QLineEdit*>(QLatin1String(mc::kDelayEdit)) : nullptr;
  }
  // The user clicks a row's delay, types over it and leaves it with Tab.
  void TypeDelay(int row, const char* delay) {
    QLineEdit* edit = Delay(row);
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(edit->hasFocus());
    // Ctrl+A selects the existing text so that the typed digits replace it instead of being
    // appended.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QLatin1String(delay));
    // Leaving with Tab is what saves the delay; it also moves focus to the next row's delay edit.
    QTest::keyClick(edit, Qt::Key_Tab);
    // The pump takes on the rows made again.
    QApplication::processEvents();
  }

  editors_test::ShownPage shown_{paged_, [this](const TNotifyUI& msg) { editor_.HandleNotification(msg); }};
};

TEST_F(ShownMacroEditorTest, DelaysTypedRowAfterRowAndLeftWithTabAreAllKept) {
  NewMacros(1);
  // Three clicks make six rows, all with the delay 50 that the expected list shows for the
  // untouched rows.
  for (int i = 0; i < 3; ++i) editor_.InsertMouseEvent(0x01, CMacroControlUI::MouseButtonEvent::kClick);
  QApplication::processEvents();
  ASSERT_EQ(List()->count(), 6);
  TypeDelay(2, "80");
  // Tab went on to the next row's delay, and the row made again keeps it there.
  EXPECT_EQ(QApplication::focusWidget(), Delay(3));
  TypeDelay(3, "90");
  EXPECT_EQ(QApplication::focusWidget(), Delay(4));
  std::vector<int> delays;
  for (const MacroEvent& event : Stored(0)) delays.push_back(event.delay);
  // Both typed delays survive, even though the second was typed after the rows were rebuilt by the
  // first save.
  EXPECT_EQ(delays, (std::vector<int>{50, 50, 80, 90, 50, 50}));
  EXPECT_EQ(Delay(3)->text(), QStringLiteral("90"));
}

// Every keyboard and mouse, read from pipes that stand for the computer's input nodes.
class SystemRecordingTest : public MacroControlUiTest {
 protected:
  // The first callback lists the input nodes to read, the second grabs or releases a node and logs
  // the state it was given, always reporting success.
  SystemInputSource Source() {
    return {[this] {
              // The capture owns what it is given: copies of the pipes' reading ends.
              return std::vector<InputNode>{{dup(keyboard_.Reader()), true, "keyboard"},
                                            {dup(mouse_.Reader()), false, "mouse"}};
            },
            [this](int, bool on) {
              grabs_.push_back(on);
              return true;
            }};
  }

  test_support::InputEventPipe keyboard_;
  test_support::InputEventPipe mouse_;
  std::vector<bool> grabs_;
  // The message box always confirms and no import or export dialog is given; Source() supplies the
  // pipes in place of the real input nodes.
  CMacroControlUI system_{
      paged_.Device(), {[](QWidget*, const ProfileMessage&) { return true; }, {}, {}}, Source()};
};

TEST_F(SystemRecordingTest, KeysOfAnyKeyboardAreRecordedWhileGrabbedAndTheStopClickIsLeftOut) {
  system_.Bind();
  auto* sources = FindControl<QComboBox>(paged_.Page(), QLatin1String(mc::kRecordSourceCombo));
  ASSERT_FALSE(sources->isHidden());
  // Picks the entry of the source combo under which starting a recording grabs the keyboard node,
  // as the first grab check shows.
  sources->setCurrentIndex(1);
  FindControl<QComboBox>(paged_.Page(), QLatin1String(mc::kRecordDelayCombo))
      ->setCurrentIndex(0);  // as pressed
  system_.NewMacro();
  system_.StartRecording();
  ASSERT_TRUE(system_.IsRecording());
  EXPECT_EQ(grabs_, (std::vector<bool>{true}));
  // A value of 1 is a press, 2 a repeat and 0 a release; the last argument is the event time.
  keyboard_.Send(EV_KEY, KEY_B, 1, 5000);
  keyboard_.Send(EV_KEY, KEY_B, 2, 5100);  // held
  keyboard_.Send(EV_KEY, KEY_B, 0, 5300);
  mouse_.Send(EV_KEY, BTN_LEFT, 1, 5400);  // the click on Stop
  mouse_.Send(EV_KEY, BTN_LEFT, 0, 5450);
  // Four events are taken: the repeat is dropped, while the two Stop-click events still count
  // until stopping removes them.
  ASSERT_TRUE(devices_test::ProcessEventsUntil([&] { return system_.Events().size() == 4; }));
  system_.StopRecording();
  EXPECT_EQ(grabs_, (std::vector<bool>{true, false}));
  // With delays as pressed, each delay is the gap to the next event: 5300 − 5000 = 300 for the
  // press, and 5400 − 5300 = 100 for the release, measured up to the dropped click.
  EXPECT_EQ(Stored(0), (std::vector<MacroEvent>{{macro_event_type::kKey, 0x05, true, 300},
                                                {macro_event_type::kKey, 0x05, false, 100}}));
}

TEST_F(SystemRecordingTest, APageLeavingEndsTheRecordingLetsTheKeyboardsGoAndKeepsWhatWasRecorded) {
  system_.Bind();
  FindControl<QComboBox>(paged_.Page(), QLatin1String(mc::kRecordSourceCombo))->setCurrentIndex(1);
  FindControl<QComboBox>(paged_.Page(), QLatin1String(mc::kRecordDelayCombo))->setCurrentIndex(2);  // none
  system_.NewMacro();
  system_.StartRecording();
  ASSERT_TRUE(system_.IsRecording());
  // A click recorded on purpose: no Stop click follows it.
  mouse_.Send(EV_KEY, BTN_LEFT, 1, 5000);
  mouse_.Send(EV_KEY, BTN_LEFT, 0, 5050);
  ASSERT_TRUE(devices_test::ProcessEventsUntil([&] { return system_.Events().size() == 2; }));
  // Ends the recording as leaving the page does: the grab is released and both recorded events are
  // saved, the click included.
  system_.EndRecordingOnLeave();
  EXPECT_FALSE(system_.IsRecording());
  EXPECT_EQ(grabs_, (std::vector<bool>{true, false}));
  EXPECT_EQ(Stored(0), (std::vector<MacroEvent>{{macro_event_type::kMouseButton, 0x01, true, 0},
                                                {macro_event_type::kMouseButton, 0x01, false, 0}}));
  // The record button shows again, so a new recording can be started.
  EXPECT_FALSE(FindControl(paged_.Page(), QLatin1String(mc::kRecordButton))->isHidden());
}

TEST_F(MacroControlUiTest, AChangeThatCannotBeSavedSaysWhy) {
  // The library is a link to a file outside the data folder: it is read, never written, and the box says so.
  QTemporaryDir outside;
  const std::string target = outside.filePath(QStringLiteral("macro.config")).toStdString();
  const std::string library = DeviceDataFolder("mouse") + kMacroLibraryFile;
  const std::string text = R"({ "MacroInfo" : [] })";
  ASSERT_TRUE(WriteJsonFile(target, ParseJsonText(text)));
  // Snapshot of the target's text, compared again below to show the failed save left it unchanged.
  const std::string written = ReadJsonFile(target).toStyledString();
  // The library file is swapped for a symlink to the outside file, so adding a macro can read the
  // library but not write it.
  std::filesystem::remove(library);
  std::filesystem::create_symlink(target, library);
  asked_.clear();
  Click(mc::kAddButton);
  ASSERT_FALSE(asked_.empty());
  // The last message must be the one that names the link as the reason the save failed.
  EXPECT_EQ(asked_.back(), QStringLiteral("macro_write_link_text"));
  EXPECT_EQ(ReadJsonFile(target).toStyledString(), written);
  EXPECT_EQ(paged_.Device().Macros().Count(), 0u);
}

}  // namespace
}  // namespace nimbel
