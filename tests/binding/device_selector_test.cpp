/*
 * Tests CDeviceSelector, which shows and hides a row of device tabs and brings the selected tab's
 * page and power indicator to the front. The fixture gives each of three hidden tabs its own page
 * and power slot in two stacked widgets, and records the selector's three callbacks. Tests then
 * call ShowTab, HideTab, OnLinkState and the arrow methods. They check the shown tabs, the current
 * tab, the stacks, the labels, the arrows and the placeholder.
 */
#include "binding/device_selector.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QStackedWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "binding/device_option_ui.h"
#include "main_window_fixture.h"
#include "platform/trace.h"
#include "ui/resource_manager.h"

namespace nimbel {
namespace {

constexpr int kTabCount = 3;

class DeviceSelectorTest : public ::testing::Test {
 protected:
  // Every test reads these three controls, so a window without them stops the test here.
  void SetUp() override {
    window.selector = &selector;
    pages = window.Control<QStackedWidget>(CDeviceSelector::kPageSwitchName);
    power = window.Control<QStackedWidget>(CDeviceSelector::kPowerSwitchName);
    noDevice = window.Control(CDeviceSelector::kNoDeviceName);
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(power, nullptr);
    ASSERT_NE(noDevice, nullptr);
    QWidget* container = window.Control(CDeviceSelector::kSelectLayoutName);
    // Each tab starts hidden and gets a new page and a new power slot. Tests compare currentIndex
    // with the indices addWidget returned, which they read back through GetPageIndex and
    // GetPowerIndex.
    for (int i = 0; i < kTabCount; ++i) {
      CDeviceOptionUI* tab = AddSkinnedTab(selector, container);
      ASSERT_NE(tab, nullptr);
      tab->SetVisible(false);
      tab->BindPage(QString::fromLatin1(CDeviceSelector::kPageSwitchName), pages->addWidget(new QWidget));
      tab->SetPowerSlot(QString::fromLatin1(CDeviceSelector::kPowerSwitchName),
                        power->addWidget(new QWidget));
      // One shared group: the user's-choice test expects selecting one tab to unselect another.
      tab->SetGroup(QStringLiteral("tab_header_device"));
      tabs.push_back(tab);
    }
  }

  std::vector<int> ShownTabs() const {
    std::vector<int> shown;
    for (int i = 0; i < kTabCount; ++i) {
      if (tabs[static_cast<std::size_t>(i)]->IsShown()) shown.push_back(i);
    }
    return shown;
  }
  CDeviceOptionUI& TabAt(int index) { return *tabs[static_cast<std::size_t>(index)]; }

  // leaveCalls counts calls to the first callback. syncAvailable keeps each flag from the second
  // and hidden keeps each index from the third, both in call order.
  int leaveCalls = 0;
  std::vector<bool> syncAvailable;
  std::vector<int> hidden;
  // Declared before selector, so it is built first and &window is already valid when the selector
  // is constructed.
  TestMainWindow window;
  CDeviceSelector selector{
      &window,
      {[this] { ++leaveCalls; }, [this](bool available) { syncAvailable.push_back(available); },
       [this](int index) { hidden.push_back(index); }}};
  QStackedWidget* pages = nullptr;
  QStackedWidget* power = nullptr;
  QWidget* noDevice = nullptr;
  std::vector<CDeviceOptionUI*> tabs;
};

TEST_F(DeviceSelectorTest, ShowingASelectedTabShowsItsPageAndPowerIndicator) {
  // The second argument shows the tab and the third selects it; the arrow test hides a tab with
  // false, false.
  selector.ShowTab(1, true, true);
  EXPECT_EQ(ShownTabs(), (std::vector<int>{1}));
  EXPECT_TRUE(TabAt(1).IsSelected());
  EXPECT_EQ(pages->currentIndex(), TabAt(1).GetPageIndex());
  EXPECT_EQ(power->currentIndex(), TabAt(1).GetPowerIndex());
  EXPECT_TRUE(noDevice->isHidden());
  EXPECT_EQ(selector.CurrentTab(), 1);
  EXPECT_EQ(selector.TabIndexOf(&TabAt(1)), 1);
}

// A name shown on two tabs gets " 1" and " 2" by tab order, while a name shown once stays bare.
// The arrows appear only while at least two tabs are shown.
TEST_F(DeviceSelectorTest, TwoShownDevicesOfOneKindAreNumberedAndTheArrowsComeWithThem) {
  const QString mouse = QStringLiteral("ms_device_name_text");
  const QString mouseText = CResourceManager::Instance().Text(mouse);
  TabAt(0).SetName(mouse);
  TabAt(1).SetName(mouse);
  TabAt(2).SetName(QStringLiteral("Keyboard"));
  const auto label = [this](int index) {
    return TabAt(index).findChild<QLabel*>(QStringLiteral("device_select_name"))->text();
  };
  const auto arrowsShown = [this] {
    return !window.Control(CDeviceSelector::kPreviousName)->isHidden() &&
           !window.Control(CDeviceSelector::kNextName)->isHidden();
  };
  EXPECT_FALSE(arrowsShown()) << "no device";

  selector.ShowTab(0, true, true);
  EXPECT_EQ(label(0), mouseText);
  EXPECT_FALSE(arrowsShown()) << "one device";

  selector.ShowTab(2, true, false);
  EXPECT_EQ(label(0), mouseText) << "the only mouse";
  EXPECT_EQ(label(2), QStringLiteral("Keyboard"));
  EXPECT_TRUE(arrowsShown());

  selector.ShowTab(1, true, false);
  EXPECT_EQ(label(0), mouseText + QStringLiteral(" 1"));
  EXPECT_EQ(label(1), mouseText + QStringLiteral(" 2"));
  EXPECT_EQ(label(2), QStringLiteral("Keyboard"));

  // Hiding tab 0 leaves tab 1 the only mouse, so its number goes.
  selector.HideTab(0);
  EXPECT_EQ(label(1), mouseText);
  selector.HideTab(2);
  EXPECT_FALSE(arrowsShown());
}

TEST_F(DeviceSelectorTest, UsersChoiceShowsThatDevicesPageAndPowerIndicator) {
  selector.ShowTab(0, true, true);
  selector.ShowTab(1, true, false);
  // Select on the tab is the user's click; SelectedTabChanged acts on it and returns the tab's
  // index.
  TabAt(1).Select(true);
  EXPECT_EQ(selector.SelectedTabChanged(), 1);
  EXPECT_FALSE(TabAt(0).IsSelected());
  EXPECT_EQ(pages->currentIndex(), TabAt(1).GetPageIndex());
  EXPECT_EQ(power->currentIndex(), TabAt(1).GetPowerIndex());
}

// With nothing left shown, both stacks fall back to index 0, the leave callback fires once and
// CurrentTab is -1.
TEST_F(DeviceSelectorTest, HidingTheLastShownTabShowsThePlaceholderOnFirstPages) {
  selector.ShowTab(2, true, true);
  selector.HideTab(2);
  EXPECT_TRUE(ShownTabs().empty());
  EXPECT_FALSE(noDevice->isHidden());
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_EQ(power->currentIndex(), 0);
  EXPECT_EQ(leaveCalls, 1);
  EXPECT_EQ(selector.CurrentTab(), -1);
}

// The selection moves to the lowest other shown index, 0 of {0, 2}, with one leave call.
TEST_F(DeviceSelectorTest, HidingTheSelectedTabSelectsTheFirstOtherShownOne) {
  selector.ShowTab(0, true, false);
  selector.ShowTab(1, true, true);
  selector.ShowTab(2, true, false);
  selector.HideTab(1);
  EXPECT_EQ(ShownTabs(), (std::vector<int>{0, 2}));
  EXPECT_EQ(selector.CurrentTab(), 0);
  EXPECT_EQ(pages->currentIndex(), TabAt(0).GetPageIndex());
  EXPECT_EQ(leaveCalls, 1);

  // An unselected tab goes without touching the current device.
  selector.HideTab(2);
  EXPECT_EQ(selector.CurrentTab(), 0);
  EXPECT_EQ(leaveCalls, 1);
  // A tab its link watch hid already is told it goes all the same: its page still stops taking input.
  TabAt(0).SetVisible(false);
  selector.HideTab(0);
  EXPECT_EQ(hidden, (std::vector<int>{1, 2, 0}));
}

TEST_F(DeviceSelectorTest, HidingOneOfTwoSynchronisedTabsClearsBoth) {
  selector.ShowTab(0, true, true);
  selector.ShowTab(1, true, false);
  for (int i : {0, 1}) {
    TabAt(i).ShowSyncOption(true);
    TabAt(i).SetSynchronised(true);
  }
  ASSERT_FALSE(syncAvailable.empty());
  EXPECT_TRUE(syncAvailable.back());

  selector.HideTab(1);
  EXPECT_FALSE(TabAt(0).IsSynchronised());
  EXPECT_FALSE(TabAt(1).IsSynchronised());
  EXPECT_FALSE(syncAvailable.back());
}

TEST_F(DeviceSelectorTest, LinkUpShowsAHiddenTabAndKeepsTheSelection) {
  selector.ShowTab(0, true, true);
  const std::size_t showCalls = syncAvailable.size();

  // A tab that is already shown is left untouched, and syncAvailable does not grow.
  selector.OnLinkState(0, 1);
  EXPECT_EQ(syncAvailable.size(), showCalls) << "a shown tab is left alone";

  selector.OnLinkState(2, 1);
  EXPECT_EQ(ShownTabs(), (std::vector<int>{0, 2}));
  EXPECT_EQ(selector.CurrentTab(), 0);
  EXPECT_FALSE(TabAt(2).IsSelected());
}

TEST_F(DeviceSelectorTest, LinkUpSelectsWhenNothingIsShownAndLinkDownHides) {
  std::vector<std::string> lines;
  // Keeps each trace line written while capture lives; one exact line must be among them.
  ScopedTraceCapture capture([&](std::string_view line) { lines.emplace_back(line); });
  selector.OnLinkState(1, 1);
  EXPECT_EQ(selector.CurrentTab(), 1);

  selector.OnLinkState(1, 0);
  EXPECT_TRUE(ShownTabs().empty());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "2.4gcesvdfherhue 1\n"), lines.end());
}

TEST_F(DeviceSelectorTest, PreviousAndNextWalkTheShownTabs) {
  // Selects tab 2, the last; SelectNextTab from there stays put instead of wrapping.
  for (int i = 0; i < kTabCount; ++i) selector.ShowTab(i, true, i == 2);
  selector.SelectNextTab();
  EXPECT_EQ(selector.CurrentTab(), 2) << "no tab after the last";
  selector.SelectPreviousTab();
  EXPECT_EQ(selector.CurrentTab(), 1);

  // With tab 1 hidden, the walk back from tab 2 passes over it and stops at tab 0.
  selector.ShowTab(1, false, false);
  selector.ShowTab(2, true, true);
  selector.SelectPreviousTab();
  EXPECT_EQ(selector.CurrentTab(), 0) << "hidden tabs are skipped";
  selector.SelectPreviousTab();
  EXPECT_EQ(selector.CurrentTab(), 0);
  selector.SelectNextTab();
  EXPECT_EQ(selector.CurrentTab(), 2);
  EXPECT_EQ(selector.FirstVisibleTab(), (std::pair<int, int>{0, 2}));
}

TEST_F(DeviceSelectorTest, IndicesOutsideTheSelectorAreIgnored) {
  selector.ShowTab(0, true, true);
  // Out-of-range indices sent to all three entry points leave the shown tabs and the selection as
  // they were.
  for (int index : {-1, kTabCount, kTabCount + 5}) {
    selector.HideTab(index);
    selector.ShowTab(index, false, true);
    selector.OnLinkState(index, 0);
  }
  EXPECT_EQ(ShownTabs(), (std::vector<int>{0}));
  EXPECT_EQ(selector.CurrentTab(), 0);
}

}  // namespace
}  // namespace nimbel
