// Damaged macro files met by the running program: after a restart on the same folders, a macro library
// that cannot be read is made again from its macro files and a macro is read as far as it can be, so the
// button bound to it still plays it; the user hears of each file once and keeps it whole beside.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "profiles/json_file.h"
#include "profiles/macro_library.h"
#include "tests/app/app_fixture.h"
#include "tests/app/mouse_state.h"
#include "tests/profiles/profile_test_support.h"
#include "tests/support/damaged_files.h"
#include "ui/find_control.h"

namespace nimbel {
namespace {

using test::kWaitMs;
using testing::ReadText;

constexpr int kLeftButton = 1;
// Macro 0, played once.
constexpr std::uint32_t kPlayMacroZero = 0x700001;

class DamagedFilesEndToEndTest : public test::AppTest {
 protected:
  void SetUp() override {
    test::AppTest::SetUp();
    // Every box the program shows is read and closed, as the user would.
    QObject::connect(&boxes_, &QTimer::timeout, [this] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        QString text;
        for (const QLabel* label : box->findChildren<QLabel*>()) text += label->text();
        // The box lets long paths wrap at zero-width spaces.
        shown_.push_back(text.remove(QChar(0x200B)));
        box->close();
      }
    });
    boxes_.start(20);
  }

  void StartWithMouse() {
    Start(std::vector<DemoPlug>{});
    Demo().Plug(DemoProduct::MouseCable, {});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Mouse() != nullptr && Mouse()->Channel().IsOpen() && Mouse()->Variant(); }, kWaitMs));
    ASSERT_TRUE(test::SettledMouse(*Mouse()));
  }

  // Applies the selected profile again, as picking it in the drop-down does: settings, macros, key table.
  void ApplyProfile() {
    auto* combo = FindControl<QComboBox>(Mouse()->Page(), QStringLiteral("device_profile_combo"));
    ASSERT_NE(combo, nullptr);
    Demo().MouseOf(DemoProduct::MouseCable)->ClearRequests();
    Q_EMIT combo->activated(combo->currentIndex());
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::WroteMemory(*Demo().MouseOf(DemoProduct::MouseCable)); },
                                kWaitMs));
    ASSERT_TRUE(test::SettledMouse(*Mouse()));
  }

  std::optional<MacroRecord> PlayedByLeftButton() const {
    return Demo().MouseOf(DemoProduct::MouseCable)->MacroOfButton(Mouse()->KeyMap()[kLeftButton]);
  }

  int BoxesNaming(const std::string& text) const {
    return static_cast<int>(std::count_if(shown_.begin(), shown_.end(), [&](const QString& box) {
      return box.contains(QString::fromStdString(text));
    }));
  }

  QTimer boxes_;
  std::vector<QString> shown_;
};

TEST_F(DamagedFilesEndToEndTest, ABoundMacroStillPlaysAfterARestartWithItsFilesDamaged) {
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  const std::vector<MacroEvent> events = {{macro_event_type::kKey, 4, true, 30},
                                          {macro_event_type::kKey, 4, false, 30}};
  MacroLibrary& library = Mouse()->Macros();
  ASSERT_EQ(library.NewMacro(), MacroResult::kDone);
  ASSERT_EQ(library.SaveEvents(0, events), MacroResult::kDone);
  Mouse()->SetSlotAssignment(kLeftButton, KeyCode::FromValue(0, kPlayMacroZero));
  ASSERT_TRUE(test::SettledMouse(*Mouse()));
  ASSERT_EQ(PlayedByLeftButton(), ImageRecordOf(events));
  const std::string folder = DeviceDataFolder("mouse");
  const std::string libraryFile = folder + kMacroLibraryFile;
  const std::string macroFile = library.MacroPath(0);
  app_.reset();

  // Between the runs: the library cut short, and the macro given a delay past the longest (which a
  // six-digit delay field writes) and an action no reader knows.
  const std::string libraryText = ReadText(libraryFile).substr(0, 20);
  testing::PlaceDamage(libraryFile, {"truncated", libraryText}, folder);
  Json::Value macro = ReadJsonFile(macroFile);
  macro["Events"][1]["Delay"] = "70000";
  macro["Events"].append("not an action");
  const std::string macroText = StyledJsonText(macro);
  testing::PlaceDamage(macroFile, {"odd", macroText}, folder);
  shown_.clear();

  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  ASSERT_NO_FATAL_FAILURE(ApplyProfile());
  std::vector<MacroEvent> read = events;
  read[1].delay = 65535;
  EXPECT_EQ(PlayedByLeftButton(), ImageRecordOf(read));
  ASSERT_EQ(Mouse()->Macros().Count(), 1u);
  EXPECT_EQ(Mouse()->Macros().Entries()[0].name, "macro_1");

  const std::vector<std::string> keptLibrary = testing::KeptCopiesOf(libraryFile);
  const std::vector<std::string> keptMacro = testing::KeptCopiesOf(macroFile);
  ASSERT_EQ(keptLibrary.size(), 1u);
  ASSERT_EQ(keptMacro.size(), 1u);
  EXPECT_EQ(ReadText(keptLibrary[0]), libraryText);
  EXPECT_EQ(ReadText(keptMacro[0]), macroText);
  EXPECT_TRUE(QTest::qWaitFor([&] { return BoxesNaming(keptMacro[0]) > 0; }, kWaitMs));
  EXPECT_EQ(BoxesNaming(keptLibrary[0]), 1);
  EXPECT_EQ(BoxesNaming(keptMacro[0]), 1);
}

}  // namespace
}  // namespace nimbel
