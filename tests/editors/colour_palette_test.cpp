/*
 * Tests the colour palette's text form, its option file and its dialog. Colour text is checked in
 * both directions. Loading and saving the option file is checked against a missing file, a damaged
 * file and entries with the wrong types, with a factory copy of the file as the fallback. Dialog
 * tests open the palette on the program's skin without a modal loop, click and type into its
 * controls, and read the saved JSON back. `ChooseColour` tests answer its modal loop from a
 * zero-delay timer, and a second timer bounds the run.
 */
#include "editors/colour_palette.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "editors/colour_option_file.h"
#include "editors/colour_option_ui.h"
#include "editors/colour_palette_ui.h"
#include "profiles/file_io.h"
#include "profiles/file_notices.h"
#include "profiles/json_file.h"
#include "tests/profiles/profile_test_support.h"
#include "tests/support/damaged_files.h"
#include "ui/find_control.h"
#include "ui/resource_manager.h"
#include "ui/skin_attributes.h"

namespace nimbel {
namespace {

using testing::ReadText;
using testing::WriteText;

// The factory option file shipped with the sources. Tests copy it into the factory folder to
// provide a usable fallback.
constexpr const char* kFactoryFile = NIMBEL_SOURCE_DIR "/DefaultData/color_option_info.config";
constexpr std::uint32_t kGreen = 0xFF00FF00;
// Bound for a `ChooseColour` answer. It is reached only when the answer fails to close the dialog.
constexpr int kAnswerBoundMs = 20000;

TEST(ColourTextTest, WritesEightUpperCaseDigitsAndReadsBaseSixteen) {
  EXPECT_EQ(FormatColourText(kGreen), "FF00FF00");
  EXPECT_EQ(FormatColourText(0x0000000A), "0000000A");
  const struct {
    const char* text;
    std::optional<std::uint32_t> colour;
  } cases[] = {
      {"FF00FF00", kGreen},       {"ff00ff00", kGreen},
      {"Ff00fF00", kGreen},       {"0", 0u},
      {"", std::nullopt},         {"FF00FF001", std::nullopt},
      {"GG00FF00", std::nullopt}, {" FF00FF00", std::nullopt},
      {"+FF", std::nullopt},      {"0xFF", std::nullopt},
  };
  // Parsing accepts one to eight hex digits in any letter case. It refuses empty text, a ninth
  // digit, non-hex letters, leading space, a sign or an 0x prefix.
  for (const auto& c : cases) EXPECT_EQ(ParseColourText(c.text), c.colour) << '"' << c.text << '"';
}

class ColourOptionFileTest : public testing::DataFoldersTest {
 protected:
  void InstallFactoryCopy() const {
    std::filesystem::copy_file(kFactoryFile, FactoryFolder() + "color_option_info.config");
  }
  // Reads the user's option file as it is currently stored on disk.
  static Json::Value UserDocument() { return ReadJsonFile(ColourOptionFile()); }
  static Json::Value CollectedEntry(int index) {
    // Entry `index` of the collected list in the stored user file.
    return UserDocument()["coloroptioninfo"]["palletDialogcollectcoloroption"][index];
  }
};

TEST_F(ColourOptionFileTest, UnusableUserFileIsReplacedByTheFactoryCopy) {
  InstallFactoryCopy();
  const Json::Value factory = ReadJsonFile(kFactoryFile);
  const struct {
    const char* name;
    const char* text;  // nullptr: no user file
  } cases[] = {{"missing", nullptr},
               {"not JSON", "{ \"coloroptioninfo\": "},
               {"an array", "[1, 2]"},
               {"info of the wrong type", "{ \"coloroptioninfo\": 5 }"}};
  // Each case starts with the user file removed. A case whose text is null leaves it missing.
  for (const auto& c : cases) {
    std::filesystem::remove(ColourOptionFile());
    if (c.text != nullptr) WriteText(ColourOptionFile(), c.text);
    const ColourOptions options = LoadColourOptions();
    // Red in the first preset comes from the factory copy.
    EXPECT_EQ(options.presets[0], 0xFFFF0000u) << c.name;
    EXPECT_EQ(options.presetSelected, kInitialPresetIndex) << c.name;
    EXPECT_FALSE(options.collected[0].HoldsColour()) << c.name;
    // Loading also rewrites the user file to match the factory document exactly.
    EXPECT_EQ(UserDocument(), factory) << c.name;
  }
}

TEST_F(ColourOptionFileTest, ADamagedUserFileIsKeptToldOnceAndRestored) {
  InstallFactoryCopy();
  const std::string factoryText = ReadText(kFactoryFile);
  // Each damage produced from the factory text gets a clean slate: earlier kept copies are
  // removed, and the notices are cleared before loading.
  for (const testing::Damage& damage : testing::DamagesOf(factoryText, R"({ "coloroptioninfo": 5 })")) {
    SCOPED_TRACE(damage.name);
    for (const std::string& copy : testing::KeptCopiesOf(ColourOptionFile())) std::filesystem::remove(copy);
    testing::PlaceDamage(ColourOptionFile(), damage, Root() + "outside/");
    TakeFileNotices();
    // Loading twice checks that the damage is kept and reported only once, not once per load.
    LoadColourOptions();
    const ColourOptions options = LoadColourOptions();
    ASSERT_TRUE(SaveColourOptions(options));

    const std::vector<std::string> copies = testing::KeptCopiesOf(ColourOptionFile());
    ASSERT_EQ(copies.size(), 1u);
    // The single kept copy holds the damaged bytes as they were, and the one notice names that
    // copy.
    EXPECT_EQ(ReadText(copies[0]), damage.text);
    const std::vector<FileNotice> notices = TakeFileNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, FileNoticeKind::kColourOptionsRestored);
    EXPECT_EQ(notices[0].keptAs, copies[0]);
    EXPECT_EQ(UserDocument(), ReadJsonFile(kFactoryFile));
    EXPECT_EQ(options.presets[0], 0xFFFF0000u);
  }
}

TEST_F(ColourOptionFileTest, AFileDamagedSinceItWasReadIsKeptBeforeASave) {
  InstallFactoryCopy();
  const ColourOptions options = LoadColourOptions();
  // The file is broken after it was read. The save must notice this, keep the broken text as a
  // copy and report it once before writing.
  WriteText(ColourOptionFile(), "{ \"coloroptioninfo\": ");
  TakeFileNotices();
  ASSERT_TRUE(SaveColourOptions(options));
  const std::vector<std::string> copies = testing::KeptCopiesOf(ColourOptionFile());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadText(copies[0]), "{ \"coloroptioninfo\": ");
  EXPECT_EQ(TakeFileNotices().size(), 1u);
  EXPECT_EQ(LoadColourOptions().presets, options.presets);
}

TEST_F(ColourOptionFileTest, WithoutAnyUsableFileTheOptionsAreBlankAndNothingIsWritten) {
  // Only a broken factory file exists here, so nothing usable can be loaded.
  WriteText(FactoryFolder() + "color_option_info.config", "broken");
  const ColourOptions options = LoadColourOptions();
  EXPECT_EQ(options.presets[7], kBlankOptionColour);
  EXPECT_FALSE(options.collected[7].HoldsColour());
  // No user file is created from the blank defaults.
  EXPECT_FALSE(std::filesystem::exists(ColourOptionFile()));
}

TEST_F(ColourOptionFileTest, NonsenseEntriesReadAsTheirBlankDefaults) {
  // Preset 1 has a non-text colour. The preset selection is out of range. Collected entries hold
  // unreadable hex, a valid one, a non-object and a numeric `UserData`. The collected selection is
  // text instead of a number.
  WriteText(ColourOptionFile(), R"({ "coloroptioninfo": {
      "palletDialogcoloroption": [ { "color": "ff102030" }, { "color": 7 } ],
      "palletDialogcoloroption_selectitem": 99,
      "palletDialogcollectcoloroption": [ { "color": "zz", "UserData": "1" }, { "color": "FF00FF00", "UserData": "1" },
                                          "not an object", { "color": "FF112233", "UserData": 1 } ],
      "palletDialogcollectcoloroption_selectitem": "three" } })");
  const ColourOptions options = LoadColourOptions();
  EXPECT_EQ(options.presets[0], 0xFF102030u);
  EXPECT_EQ(options.presets[1], kBlankOptionColour);
  EXPECT_EQ(options.presetSelected, kInitialPresetIndex);
  // A collected entry holds a colour only when its colour text parses and its `UserData` is the
  // text "1".
  EXPECT_FALSE(options.collected[0].HoldsColour()) << "a held colour that cannot be read";
  EXPECT_TRUE(options.collected[1].HoldsColour());
  EXPECT_EQ(options.collected[1].colour, kGreen);
  EXPECT_FALSE(options.collected[2].HoldsColour());
  EXPECT_FALSE(options.collected[3].HoldsColour()) << "UserData must be the text \"1\"";
  EXPECT_EQ(options.collectedSelected, kInitialCollectedIndex);
}

TEST_F(ColourOptionFileTest, SaveKeepsOtherContentAndWritesEveryEntry) {
  // Keys the saver does not know, both inside and outside `coloroptioninfo`, must survive the
  // save.
  WriteText(ColourOptionFile(), R"({ "coloroptioninfo": { "note": "kept" }, "other": [1] })");
  ColourOptions options;
  options.collected[19] = {kGreen, "1"};
  options.collectedSelected = -1;
  ASSERT_TRUE(SaveColourOptions(options));
  const Json::Value saved = UserDocument();
  EXPECT_EQ(saved["other"][0].asInt(), 1);
  EXPECT_EQ(saved["coloroptioninfo"]["note"].asString(), "kept");
  // The preset list is written at its full length even though the options set no presets.
  EXPECT_EQ(saved["coloroptioninfo"]["palletDialogcoloroption"].size(), kColourOptionCount);
  EXPECT_EQ(CollectedEntry(19)["color"].asString(), "FF00FF00");
  EXPECT_EQ(CollectedEntry(19)["UserData"].asString(), "1");
  // A selection of -1 is written as it is, not replaced by the initial index.
  EXPECT_EQ(saved["coloroptioninfo"]["palletDialogcollectcoloroption_selectitem"].asInt(), -1);
  EXPECT_EQ(LoadColourOptions().collected[19].colour, kGreen);
}

// The dialog on the program's own skin, shown without a modal loop so a test can drive it step by step.
class ColourPaletteTest : public ColourOptionFileTest {
 protected:
  // Every dialog test starts with the factory copy in place, so the presets come from it.
  ColourPaletteTest() { InstallFactoryCopy(); }

  static std::unique_ptr<CColorSelectWnd> Open(QColor initial = QColor(0x12, 0x34, 0x56)) {
    auto wnd = std::make_unique<CColorSelectWnd>(nullptr);
    EXPECT_TRUE(wnd->IsBuilt());
    wnd->SetColour(initial);
    // Showing without exec and waiting for activation lets key and mouse events reach the dialog
    // while the test keeps control.
    wnd->Dialog()->show();
    wnd->Dialog()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(wnd->Dialog()));
    return wnd;
  }
  template <typename T = QWidget>
  static T* Control(const CColorSelectWnd& wnd, const QString& name) {
    T* control = FindControl<T>(wnd.Dialog(), name);
    EXPECT_NE(control, nullptr) << name.toStdString();
    return control;
  }
  static CColorOptionUI* Collected(const CColorSelectWnd& wnd, int index) {
    return dynamic_cast<CColorOptionUI*>(Control(wnd, QStringLiteral("collect_color_option_%1").arg(index)));
  }
  static void Click(const CColorSelectWnd& wnd, const QString& name) {
    QTest::mouseClick(Control(wnd, name), Qt::LeftButton);
  }
  // Types into an edit and leaves it with Tab (Return would also press the dialog's default button).
  static void Type(const CColorSelectWnd& wnd, const QString& name, const QString& text) {
    auto* edit = Control<QLineEdit>(wnd, name);
    edit->setFocus();
    // Selecting all and pressing Backspace clears the edit first, so an empty `text` leaves it
    // empty.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
  }
  static std::string Shown(const CColorSelectWnd& wnd) {
    return GetSkinAttribute(Control(wnd, QStringLiteral("color_show_btn")), SkinAttribute::kBkColor)
        .toStdString();
  }
  static std::string Text(const CColorSelectWnd& wnd, const char* edit) {
    return Control<QLineEdit>(wnd, QLatin1String(edit))->text().toStdString();
  }
};

TEST_F(ColourPaletteTest, CollectedColoursPersistBetweenOpenings) {
  {
    const auto wnd = Open();
    Click(*wnd, QStringLiteral("color_option_6"));
    // Clicking a preset before any collect slot is selected changes the shown colour but stores
    // nothing in slot 3.
    EXPECT_NE(CollectedEntry(3)["UserData"].asString(), "1") << "no slot collects until one is selected";
    EXPECT_EQ(Shown(*wnd), "0xFF00FF00");

    Click(*wnd, QStringLiteral("collect_color_option_3"));
    // Once slot 3 is selected, the preset click saves green into it, marks it with "1" and stores
    // the preset selection 6.
    Click(*wnd, QStringLiteral("color_option_6"));
    EXPECT_EQ(CollectedEntry(3)["color"].asString(), "FF00FF00");
    EXPECT_EQ(CollectedEntry(3)["UserData"].asString(), "1");
    EXPECT_EQ(UserDocument()["coloroptioninfo"]["palletDialogcoloroption_selectitem"].asInt(), 6);
  }
  const auto again = Open();
  EXPECT_EQ(Collected(*again, 3)->Swatch(), std::optional<QRgb>(kGreen));
  EXPECT_EQ(Collected(*again, 4)->Swatch(), std::nullopt);
  for (int i = 0; i < static_cast<int>(kColourOptionCount); ++i)
    EXPECT_FALSE(Collected(*again, i)->isChecked()) << "no slot is selected on opening: " << i;
  // A reopened dialog shows the initial colour 0x123456, not the collected one. Selecting slot 3
  // shows green and sets G to 255.
  EXPECT_EQ(Shown(*again), "0xFF123456");
  Click(*again, QStringLiteral("collect_color_option_3"));
  EXPECT_EQ(Shown(*again), "0xFF00FF00");
  EXPECT_EQ(Text(*again, "color_edit_g"), "255");
}

TEST_F(ColourPaletteTest, EditsClampEmptyAndLargeValues) {
  const auto wnd = Open();
  Click(*wnd, QStringLiteral("collect_color_option_0"));
  // 300 is clamped to 255 and the emptied green edit reads 0. With blue 0x56 kept from the initial
  // colour, the result is FF FF 00 56, and it is saved to the selected slot 0.
  Type(*wnd, QStringLiteral("color_edit_r"), QStringLiteral("300"));
  Type(*wnd, QStringLiteral("color_edit_g"), QString());
  EXPECT_EQ(Text(*wnd, "color_edit_r"), "255");
  EXPECT_EQ(Text(*wnd, "color_edit_g"), "0");
  EXPECT_EQ(Shown(*wnd), "0xFFFF0056");
  EXPECT_EQ(CollectedEntry(0)["color"].asString(), "FFFF0056");

  // Hex text is read in either letter case and shown in upper case. Blue 0x0C appears as 12.
  Type(*wnd, QStringLiteral("color_edit_hex"), QStringLiteral("#0a0B0c"));
  EXPECT_EQ(Shown(*wnd), "0xFF0A0B0C");
  EXPECT_EQ(Text(*wnd, "color_edit_b"), "12");
  Type(*wnd, QStringLiteral("color_edit_hex"), QStringLiteral("#12"));
  EXPECT_EQ(Text(*wnd, "color_edit_hex"), "#0A0B0C") << "an incomplete colour is not taken";
}

TEST_F(ColourPaletteTest, PaletteDragCollectsOnlyTheColourItEndsOn) {
  const auto wnd = Open();
  Click(*wnd, QStringLiteral("collect_color_option_5"));
  auto* palette = dynamic_cast<CColorPaletteUI*>(Control(*wnd, QStringLiteral("Pallet")));
  QWidget* field = Control(*wnd, QStringLiteral("Pallet_field"));
  const std::string before = ReadText(ColourOptionFile());

  // Top edge = full saturation; a third of the way across = green.
  const QPoint start(field->width() / 10, 5);
  const QPoint end(field->width() / 3, 4);
  QTest::mousePress(field, Qt::LeftButton, {}, start);
  QTest::mouseMove(field, end);
  // During the drag neither the file nor the selected slot's swatch changes. Both change only on
  // release.
  EXPECT_EQ(ReadText(ColourOptionFile()), before) << "nothing is saved while dragging";
  EXPECT_EQ(Collected(*wnd, 5)->Swatch(), std::nullopt);
  QTest::mouseRelease(field, Qt::LeftButton, {}, end);

  const QColor picked = palette->Colour();
  EXPECT_NEAR(picked.hsvHue(), 120, 6);
  EXPECT_EQ(picked.hsvSaturation(), 255);
  EXPECT_EQ(Collected(*wnd, 5)->Swatch(), std::optional<QRgb>(picked.rgba()));
  EXPECT_EQ(CollectedEntry(5)["UserData"].asString(), "1");
  EXPECT_EQ(Control<QLineEdit>(*wnd, QStringLiteral("color_edit_g"))->text(),
            QString::number(picked.green()));

  // The value bar: its bottom is black, whatever the hue.
  QWidget* bar = Control(*wnd, QStringLiteral("Pallet_value"));
  // The bottom pixel row of the value bar gives black whatever the hue or saturation.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 1));
  EXPECT_EQ(Shown(*wnd), "0xFF000000");
}

TEST_F(ColourPaletteTest, PaletteFollowsTheKeyboard) {
  const auto wnd = Open(QColor(0xFF, 0, 0));
  QWidget* bar = Control(*wnd, QStringLiteral("Pallet_value"));
  // PageDown on the value bar lowers full red from 255 to 230, about a tenth.
  QTest::keyClick(bar, Qt::Key_PageDown);
  EXPECT_EQ(Text(*wnd, "color_edit_r"), "230");
  // Home brings the value back to full, so the next step changes only saturation.
  QTest::keyClick(bar, Qt::Key_Home);
  QWidget* field = Control(*wnd, QStringLiteral("Pallet_field"));
  // Shift+Down on the field lowers saturation from 1 to 0.9 at hue 0 and full value.
  QTest::keyClick(field, Qt::Key_Down, Qt::ShiftModifier);
  const QRgb lessSaturated = QColor::fromHsvF(0, 0.9F, 1).rgba();
  EXPECT_EQ(Shown(*wnd), "0x" + FormatColourText(lessSaturated));
}

TEST_F(ColourPaletteTest, AFailedSaveIsShown) {
  const auto wnd = Open();
  auto* warning = Control<QLabel>(*wnd, QStringLiteral("color_save_error"));
  EXPECT_TRUE(warning->isHidden());
  {
    // Inside this scope every file write fails with `ENOSPC`, so the save triggered by the click
    // fails.
    const ScopedFileWriteCall failing([](int, std::span<const char>) -> ssize_t {
      errno = ENOSPC;
      return -1;
    });
    Click(*wnd, QStringLiteral("color_option_1"));
  }
  EXPECT_FALSE(warning->isHidden());
  // A later save that succeeds hides the warning again.
  Click(*wnd, QStringLiteral("color_option_2"));
  EXPECT_TRUE(warning->isHidden());
}

TEST_F(ColourPaletteTest, EveryTextOfTheDialogIsTranslated) {
  const auto wnd = Open();
  CResourceManager& resources = CResourceManager::Instance();
  for (const char* language : {"lan_cn.json", "lan_en.json"}) {
    ASSERT_TRUE(resources.LoadLanguage(QLatin1String(language)));
    for (QWidget* widget : wnd->Dialog()->findChildren<QWidget*>()) {
      // A text or tooltip id that translates to itself has no entry in that language file.
      for (const char* property : {CResourceManager::kTextIdProperty, CResourceManager::kToolTipIdProperty}) {
        const QString id = widget->property(property).toString();
        if (!id.isEmpty()) {
          EXPECT_NE(resources.Text(id), id) << language << ": " << id.toStdString();
        }
      }
    }
  }
}

// ChooseColour runs its own modal loop; the user's answer comes from a timer inside it.
class ChooseColourTest : public ColourPaletteTest {
 protected:
  static std::optional<QColor> ChooseAnswering(QColor initial, std::function<void(QDialog&)> answer) {
    // Failure bound only: a dialog the answer did not close must not hang the run.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] {
      ADD_FAILURE() << "the palette dialog was still open";
      if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) open->reject();
    });
    bound.start(kAnswerBoundMs);
    // A zero-delay timer fires only once `ChooseColour` is processing events inside its modal
    // loop, so the active modal widget is then the palette.
    QTimer::singleShot(0, [answer] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      answer(*dialog);
    });
    return ChooseColour(nullptr, initial);
  }
  static void ClickIn(QDialog& dialog, const char* name) {
    auto* button = FindControl<QAbstractButton>(&dialog, QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
  }
};

TEST_F(ChooseColourTest, OkReturnsTheColourAndEveryOtherWayOutReturnsNothing) {
  const QColor initial(0x20, 0x40, 0x60);
  EXPECT_EQ(ChooseAnswering(initial, [](QDialog& d) { ClickIn(d, "okbtn"); }), initial);
  EXPECT_EQ(ChooseAnswering(initial, [](QDialog& d) { ClickIn(d, "laterbtn"); }), std::nullopt);
  EXPECT_EQ(ChooseAnswering(initial, [](QDialog& d) { ClickIn(d, "closebtn"); }), std::nullopt);
  // Escape counts as cancelling, the same as the later and close buttons.
  EXPECT_EQ(ChooseAnswering(initial, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }), std::nullopt);
}

TEST_F(ChooseColourTest, OkTakesAnEntryStillBeingTyped) {
  const auto chosen = ChooseAnswering(QColor(0x20, 0x40, 0x60), [](QDialog& d) {
    auto* red = FindControl<QLineEdit>(&d, QStringLiteral("color_edit_r"));
    // No Tab leaves the edit, so the 200 is still uncommitted when OK is clicked. OK must take it.
    red->setFocus();
    red->selectAll();
    QTest::keyClicks(red, QStringLiteral("200"));
    ClickIn(d, "okbtn");
  });
  EXPECT_EQ(chosen, QColor(200, 0x40, 0x60));
}

TEST_F(ChooseColourTest, ASecondPaletteIsRefusedWhileOneIsOpen) {
  // Starts as white so that a refused call is seen as a change to `nullopt`.
  std::optional<QColor> nested = QColor(Qt::white);
  ChooseAnswering(Qt::red, [&nested](QDialog& d) {
    nested = ChooseColour(nullptr, Qt::blue);
    ClickIn(d, "laterbtn");
  });
  EXPECT_EQ(nested, std::nullopt);
}

TEST_F(ChooseColourTest, TheMulticolourOptionIsHidden) {
  ChooseAnswering(Qt::red, [](QDialog& d) {
    EXPECT_TRUE(FindControl<QWidget>(&d, QStringLiteral("7color_layout"))->isHidden());
    ClickIn(d, "laterbtn");
  });
}

}  // namespace
}  // namespace nimbel
