// The window as the user sees it, in each language, on every page of the mouse: each text fits the
// control that shows it, and no widget lies over a control, so every control takes its clicks.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>
#include <chrono>
#include <vector>

#include "platform/folders.h"
#include "profiles/macro_library.h"
#include "tests/app/app_fixture.h"
#include "tests/app/mouse_state.h"
#include "ui/skin_combo_box.h"

namespace nimbel {
namespace {

using test::kWaitMs;

constexpr std::array<int, 2> kLanguages{0, 1};  // English, Simplified Chinese
constexpr int kSubPageCount = 8;
constexpr int kButtonsSubPage = 2;
// What a line edit keeps inside its frame beside the text: a margin on each side and the cursor.
constexpr int kLineEditTextSlack = 2 * 2 + 1;
// A write this slow shows its progress line long enough to be looked at.
constexpr std::chrono::milliseconds kSlowReports{300};

// A macro whose rows carry the longest names and the longest delay.
std::vector<MacroEvent> LongestRows() {
  using namespace macro_event_type;
  return {{kMouseButton, 0x01, true, 65535},  {kMouseButton, 0x01, false, 65535},
          {kMouseButton, 0x02, true, 65535},  {kMouseButton, 0x02, false, 65535},
          {kMouseButton, 0x04, true, 65535},  {kMouseButton, 0x04, false, 65535},
          {kHorizontalMove, 255, true, 65535}};
}

QString Name(const QWidget* widget) {
  if (widget == nullptr) return QStringLiteral("nothing");
  QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                : widget->objectName();
  if (const auto* label = qobject_cast<const QLabel*>(widget))
    name += QStringLiteral(" \"%1\"").arg(label->text());
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
    name += QStringLiteral(" \"%1\"").arg(button->text());
  return name;
}

// Something the user reads or works: a control, or a label with words.
bool IsControl(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return !label->text().isEmpty();
  return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
         qobject_cast<const QLineEdit*>(widget) != nullptr ||
         qobject_cast<const QComboBox*>(widget) != nullptr ||
         qobject_cast<const QAbstractSlider*>(widget) != nullptr ||
         qobject_cast<const QProgressBar*>(widget) != nullptr;
}

std::vector<QWidget*> ShownControls(QWidget* window) {
  std::vector<QWidget*> controls;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->isVisible() && widget->window() == window && IsControl(widget)) controls.push_back(widget);
  }
  return controls;
}

// Whether a point of `widget` lies inside each of its parents, that is, is not scrolled or cut away.
bool InsideItsParents(const QWidget* widget, QPoint point) {
  for (const QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
    if (!parent->rect().contains(widget->mapTo(parent, point))) return false;
  }
  return true;
}

// The controls that another widget lies over at their centre or at their top edge: a click there would
// reach that widget instead.
QStringList CoveredControls(QWidget* window) {
  QStringList covered;
  for (QWidget* control : ShownControls(window)) {
    if (control->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
    for (const QPoint point : {control->rect().center(), QPoint(control->width() / 2, 1)}) {
      if (!InsideItsParents(control, point)) continue;
      // As QApplication::widgetAt finds it, without depending on the test screen being larger than the
      // window.
      QWidget* hit = window->childAt(control->mapTo(window, point));
      if (hit != control && !control->isAncestorOf(hit)) covered << Name(control) + " under " + Name(hit);
    }
  }
  return covered;
}

// The width a combo box needs to show `text` whole, measured as the box measures itself: the text's ink,
// then the style's padding, frame and arrow.
int ComboWidthFor(const QComboBox* combo, const QString& text) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  option.currentText = text;
  const QSize contents(combo->fontMetrics().boundingRect(text).width(), combo->fontMetrics().height());
  return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width();
}

// The room a line edit has for its text inside its frame, padding and margins.
int LineEditRoom(const QLineEdit* edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth =
      edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins margins = edit->textMargins();
  return contents.width() - margins.left() - margins.right() - kLineEditTextSlack;
}

// Why a control's text does not show whole; empty when it does.
QString CutText(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->wordWrap()) {
      const int needed = label->heightForWidth(label->width());
      return needed > label->height()
                 ? QStringLiteral("needs %1 px high, has %2").arg(needed).arg(label->height())
                 : QString();
    }
    const int needed = label->sizeHint().width();
    return needed > label->width() ? QStringLiteral("needs %1 px, has %2").arg(needed).arg(label->width())
                                   : QString();
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    if (button->text().isEmpty()) return QString();
    const int needed = button->sizeHint().width();
    return needed > button->width() ? QStringLiteral("needs %1 px, has %2").arg(needed).arg(button->width())
                                    : QString();
  }
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // Every choice must read whole in its open list, the chosen one in the closed box too.
    if (dynamic_cast<SkinComboBox*>(combo) == nullptr)
      return QStringLiteral("its list does not fit its choices");
    const int needed = ComboWidthFor(combo, combo->currentText());
    return needed > combo->width() ? QStringLiteral("\"%1\" needs %2 px, has %3")
                                         .arg(combo->currentText())
                                         .arg(needed)
                                         .arg(combo->width())
                                   : QString();
  }
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    const int needed = edit->fontMetrics().horizontalAdvance(edit->displayText());
    const int room = LineEditRoom(edit);
    return needed > room
               ? QStringLiteral("\"%1\" needs %2 px, has %3").arg(edit->displayText()).arg(needed).arg(room)
               : QString();
  }
  return QString();
}

QStringList CutTexts(QWidget* window) {
  QStringList cut;
  for (QWidget* control : ShownControls(window)) {
    const QString why = CutText(control);
    if (!why.isEmpty()) cut << Name(control) + ": " + why;
  }
  return cut;
}

class WindowLayoutTest : public test::AppTest {
 protected:
  void StartWithLongMacro() {
    MacroLibrary library(DeviceDataFolder("mouse"));
    library.Load();
    ASSERT_EQ(library.NewMacro(), MacroResult::kDone);
    ASSERT_EQ(library.SaveEvents(0, LongestRows()), MacroResult::kDone);
    Start({DemoProduct::MouseCable});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return MouseTabShown() && ChannelOpen() && Window().isVisible(); }, kWaitMs));
    ASSERT_TRUE(test::SettledMouse(*Mouse()));
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  }

  template <typename T = QWidget>
  T* Control(const char* name) const {
    return FindControl<T>(Mouse()->Page(), QLatin1String(name));
  }

  // Lets every layout settle after a change, as the event loop does before the next paint.
  static void LaidOut() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }

  // What the user would find cut or covered on the window as it is now; `where` says what is shown.
  void ExpectWholeAndUncovered(const QString& where) {
    LaidOut();
    const QStringList cut = CutTexts(&Window());
    EXPECT_TRUE(cut.isEmpty()) << where.toStdString() << ", cut:\n"
                               << cut.join(QLatin1Char('\n')).toStdString();
    const QStringList covered = CoveredControls(&Window());
    EXPECT_TRUE(covered.isEmpty()) << where.toStdString() << ", covered:\n"
                                   << covered.join(QLatin1Char('\n')).toStdString();
  }

  void ShowSubPage(int subPage) {
    Mouse()->SelectSettingsTab(subPage);
    ASSERT_TRUE(test::SettledMouse(*Mouse()));
  }
};

TEST_F(WindowLayoutTest, EveryTextFitsAndNoControlIsCoveredOnAnyPageInEitherLanguage) {
  ASSERT_NO_FATAL_FAILURE(StartWithLongMacro());
  for (const int language : kLanguages) {
    Window().ApplyLanguage(language);
    for (int subPage = 0; subPage < kSubPageCount; ++subPage) {
      ASSERT_NO_FATAL_FAILURE(ShowSubPage(subPage));
      ExpectWholeAndUncovered(QStringLiteral("language %1, sub-page %2").arg(language).arg(subPage));
    }

    // The assignment panel beside a button, with each function's own fields.
    ASSERT_NO_FATAL_FAILURE(ShowSubPage(kButtonsSubPage));
    Control<QAbstractButton>("key_1")->click();
    ASSERT_TRUE(test::SettledMouse(*Mouse()));
    auto* functions = Control<QComboBox>("keyset_function_combo");
    ASSERT_NE(functions, nullptr);
    for (int function = 0; function < functions->count(); ++function) {
      functions->setCurrentIndex(function);
      emit functions->activated(function);
      ASSERT_TRUE(test::SettledMouse(*Mouse()));
      // Each repeat choice of a macro, the longest among them.
      auto* repeat = Control<QComboBox>("keyset_macro_over_combo");
      const int repeats = repeat != nullptr && repeat->isVisible() ? repeat->count() : 1;
      for (int choice = 0; choice < repeats; ++choice) {
        if (repeats > 1) repeat->setCurrentIndex(choice);
        ExpectWholeAndUncovered(QStringLiteral("language %1, function \"%2\", choice %3")
                                    .arg(language)
                                    .arg(functions->itemText(function))
                                    .arg(choice));
      }
    }
  }
}

TEST_F(WindowLayoutTest, TheProductCardKeepsEachControlClickableWithItsDrawerOpenWhileAWriteRuns) {
  ASSERT_NO_FATAL_FAILURE(StartWithLongMacro());
  auto* progress = Control<QProgressBar>("mouse_writing_progress");
  ASSERT_NE(progress, nullptr);
  for (const int language : kLanguages) {
    Window().ApplyLanguage(language);
    ASSERT_NO_FATAL_FAILURE(ShowSubPage(0));
    QTest::mouseClick(Control<QAbstractButton>("profile_fun_spread_btn"), Qt::LeftButton);
    ASSERT_TRUE(Control("profile_menu_layout")->isVisible());
    ExpectWholeAndUncovered(QStringLiteral("language %1, drawer open").arg(language));

    // A slow write shows its notice and progress line in the card.
    Demo().MouseOf(DemoProduct::MouseCable)->SetReportLatency(kSlowReports);
    Mouse()->SetTwoWayOption(CVelquorMouseDevice::TwoWayOption::kMotionSync, 1 - language);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->isVisible(); }, kWaitMs));
    ExpectWholeAndUncovered(QStringLiteral("language %1, drawer open, writing").arg(language));
    Demo().MouseOf(DemoProduct::MouseCable)->SetReportLatency(std::chrono::milliseconds(0));
    ASSERT_TRUE(test::SettledMouse(*Mouse()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress->isVisible(); }, kWaitMs));

    QTest::mouseClick(Control<QAbstractButton>("profile_fun_spread_btn"), Qt::LeftButton);
    ExpectWholeAndUncovered(QStringLiteral("language %1, drawer closed").arg(language));
  }
}

}  // namespace
}  // namespace nimbel
