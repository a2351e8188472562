/*
 * Tests a power indicator widget made by CMpDevicePowerUI. Each test builds a fresh, parentless
 * indicator and sets its kind with SetKindRole. It then feeds a six-byte status to ShowPowerStatus
 * and checks the named child controls: whether they are hidden, their background-image strings,
 * the value label's text and the phone tooltip. In these tests byte 0 carries the percent, byte 1
 * the charge state and byte 5 the phone type. Every case that expects the wireless logo sets byte
 * 3 to 1.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <array>
#include <memory>
#include <vector>

#include "app/mp_device_power_ui.h"
#include "ui/find_control.h"
#include "ui/resource_manager.h"
#include "ui/skin_attributes.h"

namespace nimbel {
namespace {

// Kind values for SetKindRole's first argument. The second argument stays 0 in every test.
constexpr int kMouse = 2;
constexpr int kMousePad = 3;

class PowerIndicatorTest : public testing::Test {
 protected:
  // Register runs before every Create. The unique_ptr owns the parentless widget and deletes it at
  // the end of each test.
  void SetUp() override {
    CMpDevicePowerUI::Register();
    indicator_.reset(CMpDevicePowerUI::Create(nullptr));
    ASSERT_NE(indicator_, nullptr);
  }

  // Every helper looks a child up by object name under the indicator and uses it directly.
  QWidget* Child(const char* name) const { return FindControl(indicator_.get(), QString::fromLatin1(name)); }
  bool Shown(const char* name) const { return !Child(name)->isHidden(); }
  QString Image(const char* name) const { return GetBkImage(Child(name)); }
  QString ValueText() const { return qobject_cast<QLabel*>(Child("device_power_value"))->text(); }

  std::unique_ptr<CMpDevicePowerUI> indicator_;
};

TEST_F(PowerIndicatorTest, BatteryOnCableOfAMouse) {
  indicator_->SetKindRole(kMouse, 0);
  // Byte 0 of 85 becomes both the progress value 85 and the text "85%", while the bar itself stays
  // hidden.
  indicator_->ShowPowerStatus(std::array<std::uint8_t, 6>{85, 0, 0, 0, 7, 0});
  EXPECT_EQ(qobject_cast<QProgressBar*>(Child("device_Power_progress"))->value(), 85);
  EXPECT_EQ(ValueText(), QStringLiteral("85%"));
  EXPECT_FALSE(Shown("device_wuxian_logo"));
  EXPECT_TRUE(Shown("device_youxian_logo_text"));
  EXPECT_FALSE(Shown("device_wuxian_logo_text"));
  EXPECT_TRUE(Shown("device_power_value"));
  EXPECT_FALSE(Shown("device_Power_progress"));
  EXPECT_EQ(Image("device_power_status"), QStringLiteral("file='power/power.png'"));
  EXPECT_EQ(Image("device_powering_status"), QStringLiteral("file='power/light.png'"));
}

// One row of the charge table: the state byte, whether the charging text and the value label show,
// and the two expected images.
struct ChargeCase {
  std::uint8_t state;
  bool chargingText;
  bool valueLabel;
  const char* statusImage;
  const char* chargingImage;
};

TEST_F(PowerIndicatorTest, ChargeStatesFollowTheTable) {
  constexpr ChargeCase kCases[] = {
      {1, true, false, "file='power/powering.png'", "file='power/powering.png'"},
      {0, false, true, "file='power/power.png'", "file='power/light.png'"},
      {2, false, true, "file='power/power.png'", "file='power/power.png'"},
      // An unknown state leaves what the last one showed.
      {9, false, true, "file='power/power.png'", "file='power/power.png'"},
  };
  indicator_->SetKindRole(kMouse, 0);
  // The rows run in order on one widget, so state 9 comes right after state 2 and expects state
  // 2's images unchanged.
  for (const ChargeCase& c : kCases) {
    SCOPED_TRACE(c.state);
    indicator_->ShowPowerStatus(std::array<std::uint8_t, 6>{40, c.state, 0, 0, 0, 0});
    EXPECT_EQ(Shown("device_powering_status_text"), c.chargingText);
    EXPECT_EQ(Shown("device_power_value"), c.valueLabel);
    EXPECT_FALSE(Shown("device_Power_progress"));
    EXPECT_EQ(Image("device_power_status"), QString::fromLatin1(c.statusImage));
    EXPECT_EQ(Image("device_powering_status"), QString::fromLatin1(c.chargingImage));
  }
}

// The battery picture as it is drawn: filled as far as the battery is charged, not full at every level.
TEST_F(PowerIndicatorTest, TheBatteryPictureShowsTheCharge) {
  // The widget is shown and the events are handled so that it has its real size before grab()
  // paints it.
  indicator_->SetKindRole(kMouse, 0);
  indicator_->show();
  QApplication::processEvents();
  QWidget* battery = Child("device_power_status");
  // The pixels across the middle of the battery's inside (x 4.5 to 17.5 of its 24) as drawn at `percent`.
  const auto middleRow = [&](int percent) {
    indicator_->ShowPowerStatus(
        std::array<std::uint8_t, 6>{static_cast<std::uint8_t>(percent), 0, 0, 1, 0, 0});
    const QImage picture = battery->grab().toImage();
    std::vector<QRgb> row;
    // For a 48 px wide picture, the row runs from x 10 up to 33, exclusive.
    const int y = picture.height() / 2;
    for (int x = picture.width() * 5 / 24; x < picture.width() * 17 / 24; ++x)
      row.push_back(picture.pixel(x, y));
    return row;
  };
  // The row drawn at 0% is the baseline. Filled counts the pixels of a row that differ from it.
  const std::vector<QRgb> empty = middleRow(0);
  const auto filled = [&](int percent) {
    const std::vector<QRgb> row = middleRow(percent);
    int count = 0;
    for (std::size_t x = 0; x < row.size(); ++x) count += row[x] != empty[x] ? 1 : 0;
    return count;
  };
  const int full = filled(100);
  const int low = filled(14);
  // At 100%, at most one pixel may still match the empty row. 14% must change some pixels but no
  // more than a quarter of full, and 50% must lie strictly between 14% and 100%.
  EXPECT_GE(full, static_cast<int>(empty.size()) - 1);
  EXPECT_GT(low, 0);
  EXPECT_LE(low, full / 4);
  EXPECT_LT(filled(50), full);
  EXPECT_GT(filled(50), low);
}

TEST_F(PowerIndicatorTest, ReceiverLinkShowsTheWirelessLogoOnMiceOnly) {
  indicator_->SetKindRole(kMouse, 0);
  indicator_->ShowPowerStatus(std::array<std::uint8_t, 6>{50, 9, 0, 1, 0, 0});
  EXPECT_EQ(Image("device_wuxian_logo"), QStringLiteral("file='power/WIFI_down.png'"));
  EXPECT_TRUE(Shown("device_wuxian_logo"));
  EXPECT_EQ(Image("device_powering_status"), QStringLiteral("file='power/powering.png'"));
  EXPECT_TRUE(Shown("device_wuxian_logo_text"));
  EXPECT_FALSE(Shown("device_youxian_logo_text"));

  // A second indicator of the mouse-pad kind gets the same status, and its wireless logo image
  // must stay as it was before.
  auto pad = std::unique_ptr<CMpDevicePowerUI>(CMpDevicePowerUI::Create(nullptr));
  pad->SetKindRole(kMousePad, 0);
  const QString before = GetBkImage(FindControl(pad.get(), QStringLiteral("device_wuxian_logo")));
  pad->ShowPowerStatus(std::array<std::uint8_t, 6>{50, 9, 0, 1, 0, 0});
  EXPECT_EQ(GetBkImage(FindControl(pad.get(), QStringLiteral("device_wuxian_logo"))), before);
}

struct PhoneCase {
  std::uint8_t type;
  const char* toolTipId;
};

TEST_F(PowerIndicatorTest, PhoneTypeOnAMousePad) {
  constexpr PhoneCase kCases[] = {
      {1, "Phone_type_iphone"},    {2, "Phone_type_samsung"},   {3, "Phone_type_other"},
      {0, "Phone_type_no_device"}, {4, "Phone_type_no_device"},
  };
  // On a mouse pad the phone control shows even before any status arrives.
  indicator_->SetKindRole(kMousePad, 0);
  EXPECT_TRUE(Shown("device_phone_type"));
  for (const PhoneCase& c : kCases) {
    SCOPED_TRACE(c.type);
    indicator_->ShowPowerStatus(std::array<std::uint8_t, 6>{60, 0, 0, 0, 0, c.type});
    QWidget* phone = Child("device_phone_type");
    // The tooltip id, the tooltip text and the image path all come from one id. For example, type
    // 1 yields "file='power/Phone_type_iphone.png'". Types 0 and 4 both fall to no_device.
    EXPECT_EQ(phone->property(CResourceManager::kToolTipIdProperty).toString(),
              QString::fromLatin1(c.toolTipId));
    EXPECT_EQ(phone->toolTip(), CResourceManager::Instance().Text(QString::fromLatin1(c.toolTipId)));
    EXPECT_EQ(GetBkImage(phone), QStringLiteral("file='power/%1.png'").arg(QString::fromLatin1(c.toolTipId)));
  }
}

TEST_F(PowerIndicatorTest, MouseKeepsThePhoneHiddenAndUntouched) {
  indicator_->SetKindRole(kMouse, 0);
  // The phone image is read before the status so that the mouse kind can be shown to leave it
  // unchanged.
  const QString before = Image("device_phone_type");
  indicator_->ShowPowerStatus(std::array<std::uint8_t, 6>{60, 0, 0, 0, 0, 2});
  EXPECT_FALSE(Shown("device_phone_type"));
  EXPECT_EQ(Image("device_phone_type"), before);
}

TEST_F(PowerIndicatorTest, SkinWithoutThePhoneControlIgnoresTheStatus) {
  indicator_->SetKindRole(kMouse, 0);
  // Deleting the child takes it out of the indicator's tree. The status that follows must then
  // leave the value text unchanged and keep the charging text hidden.
  delete Child("device_phone_type");
  const QString before = ValueText();
  indicator_->ShowPowerStatus(std::array<std::uint8_t, 6>{33, 1, 0, 1, 0, 0});
  EXPECT_EQ(ValueText(), before);
  EXPECT_FALSE(Shown("device_powering_status_text"));
}

TEST_F(PowerIndicatorTest, ShowLayoutHidesTheWholePanel) {
  // ShowLayout switches the panel's whole layout widget, not its children one by one.
  indicator_->ShowLayout(false);
  EXPECT_FALSE(Shown("device_power_Layout"));
  indicator_->ShowLayout(true);
  EXPECT_TRUE(Shown("device_power_Layout"));
}

}  // namespace
}  // namespace nimbel
