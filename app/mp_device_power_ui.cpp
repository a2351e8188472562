/*
 * Turns a device's power status bytes into the look of one indicator skin: the percentage, the
 * link logos and texts, the charge-state images, a battery picture filled to the charge and, for a
 * mouse pad, the phone type. ShowPowerStatus and ShowPowerBytes copy the bytes into a zero-padded
 * buffer and cache the named skin children. They then pass each field to ShowLink,
 * ShowChargeState, ShowCharge and ShowPhoneType in that order, so ShowCharge sees the images just
 * chosen. SetKindRole should come first, because kind_ decides which of these steps apply.
 */
#include "app/mp_device_power_ui.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <iterator>

#include "app/battery_level_picture.h"
#include "ui/control_factory.h"
#include "ui/find_control.h"
#include "ui/notify_pump.h"
#include "ui/resource_manager.h"
#include "ui/skin_attributes.h"
#include "ui/skin_loader.h"

namespace nimbel {
namespace {

// Skin names of the children. Their order must match the Child enum, since CacheChildren stores
// the widget found for name i in children_[i].
constexpr std::array<const char*, 10> kChildNames = {
    "device_power_Layout",     "device_power_value",          "device_wuxian_logo",
    "device_wuxian_logo_text", "device_youxian_logo_text",    "device_power_status",
    "device_powering_status",  "device_powering_status_text", "device_Power_progress",
    "device_phone_type",
};

// Byte 5 of the status is the phone on a mouse pad's charging surface; the mouse leaves it 0.
constexpr std::size_t kPhoneTypeByte = 5;

// kind_ is a plain int, so the kind codes are turned into ints once for the comparisons below.
constexpr int kKeyboardKind = static_cast<int>(KindCode::KeyboardCable);
constexpr int kMouseKind = static_cast<int>(KindCode::MouseCable);
constexpr int kMousePadKind = static_cast<int>(KindCode::MousePad);

constexpr const char* kWirelessLinkedImage = "file='power/WIFI_down.png'";
// An outline: the charge is drawn into it wherever it is shown.
constexpr const char* kBatteryImage = "file='power/power.png'";
// The charge picture is drawn at twice the outline's size, sharp up to 200 % scaling.
constexpr qreal kChargePictureScale = 2;
constexpr const char* kReceiverChargingImage = "file='power/powering.png'";

// One row per charge state: whether the charging text and the percentage label show, and the
// images for the status and charging children.
struct ChargeLook {
  std::uint8_t state;
  bool chargingText;
  bool valueLabel;
  const char* statusImage;
  const char* chargingImage;
};

// 0 on battery, 1 charging, 2 full. Any other value leaves the indicator as it was.
constexpr ChargeLook kChargeLooks[] = {
    {0, false, true, kBatteryImage, "file='power/light.png'"},
    {1, true, false, "file='power/powering.png'", "file='power/powering.png'"},
    {2, false, true, kBatteryImage, kBatteryImage},
};

struct PhoneLook {
  std::uint8_t type;
  const char* toolTipId;
  const char* image;
};

// Phone types read from the phone byte; 0 and any value not listed fall back to kNoPhone.
constexpr PhoneLook kPhoneLooks[] = {
    {1, "Phone_type_iphone", "file='power/Phone_type_iphone.png'"},
    {2, "Phone_type_samsung", "file='power/Phone_type_samsung.png'"},
    {3, "Phone_type_other", "file='power/Phone_type_other.png'"},
};
constexpr PhoneLook kNoPhone = {0, "Phone_type_no_device", "file='power/Phone_type_no_device.png'"};

}  // namespace

// Maps the skin class name to a constructor, so a skin that names the class gets this widget
// built.
void CMpDevicePowerUI::Register() {
  CControlFactory::Instance().RegistControl(kClassName,
                                            [](QWidget* parent) { return new CMpDevicePowerUI(parent); });
}

CMpDevicePowerUI* CMpDevicePowerUI::Create(QWidget* parent) {
  QWidget* root = LoadSkin(kSkinFile, parent);
  auto* indicator = qobject_cast<CMpDevicePowerUI*>(root);
  // A root of another class is deleted rather than left under parent, and the caller gets nullptr.
  if (indicator == nullptr) delete root;
  return indicator;
}

CMpDevicePowerUI::CMpDevicePowerUI(QWidget* parent) : QWidget(parent) {}

void CMpDevicePowerUI::SetKindRole(int kind, int role) {
  kind_ = kind;
  role_ = role;
  // The phone child is looked up directly because children_ may not be cached yet when the kind is
  // set.
  if (auto* phone = FindControl(this, kChildNames[kPhoneType])) phone->setVisible(kind_ == kMousePadKind);
}

void CMpDevicePowerUI::ShowLayout(bool on) {
  if (auto* layout = FindControl(this, kChildNames[kLayout])) layout->setVisible(on);
}

void CMpDevicePowerUI::Activate() {
  CNotifyPump::SendNotify(this, notify::kSelectChanged);
}

// Only empty slots are looked up. A QPointer whose widget was destroyed reads null and is searched
// again. The loop stops at the first missing child.
bool CMpDevicePowerUI::CacheChildren() {
  for (std::size_t i = 0; i < kChildCount; ++i) {
    if (children_[i].isNull()) children_[i] = FindControl(this, kChildNames[i]);
    if (children_[i].isNull()) return false;
  }
  return true;
}

void CMpDevicePowerUI::ShowPowerStatus(std::span<const std::uint8_t, kPowerStatusLength> status) {
  // The indicator is updated first, so the listener runs against what is already shown.
  ShowPowerBytes(std::span<const std::uint8_t>(status));
  if (statusListener_) statusListener_(status);
}

void CMpDevicePowerUI::ShowPowerBytes(std::span<const std::uint8_t> bytes) {
  // Zero-initialised, so a short status reads its missing bytes as 0; with only 3 bytes, the phone
  // byte is 0 and the no-phone look is used.
  std::array<std::uint8_t, kStatusBufferLength> status{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), status.size()), status.begin());
  // The helpers below call ChildWidget without null checks, so nothing is shown until every child
  // exists.
  if (!CacheChildren()) return;

  const int battery = status[power_status_byte::kBattery];
  if (auto* progress = qobject_cast<QProgressBar*>(ChildWidget(kProgress))) progress->setValue(battery);
  if (auto* value = qobject_cast<QLabel*>(ChildWidget(kValue)))
    value->setText(QString::asprintf("%d%s", battery, "%"));

  // Any nonzero link byte counts as a link through the receiver.
  ShowLink(status[power_status_byte::kLink] != 0);
  ShowChargeState(status[power_status_byte::kChargeState]);
  ShowCharge(battery);
  if (kind_ == kMousePadKind) ShowPhoneType(status[kPhoneTypeByte]);
}

void CMpDevicePowerUI::ShowLink(bool throughReceiver) {
  // Only a keyboard or mouse switches to the linked images; other kinds keep their skin images but
  // still swap which logo and text are visible.
  const bool showsWirelessLogo = kind_ == kKeyboardKind || kind_ == kMouseKind;
  if (showsWirelessLogo && throughReceiver) {
    SetBkImage(ChildWidget(kWirelessLogo), kWirelessLinkedImage);
    SetBkImage(ChildWidget(kChargingImage), kReceiverChargingImage);
  }
  // On the cable a greyed wireless logo beside "Wired" would only say what is not in use.
  ChildWidget(kWirelessLogo)->setVisible(throughReceiver);
  ChildWidget(kWirelessText)->setVisible(throughReceiver);
  ChildWidget(kCableText)->setVisible(!throughReceiver);
}

void CMpDevicePowerUI::ShowChargeState(std::uint8_t state) {
  const auto look = std::find_if(std::begin(kChargeLooks), std::end(kChargeLooks),
                                 [state](const ChargeLook& l) { return l.state == state; });
  // An unknown state returns before anything changes, so the images ShowCharge checks next stay as
  // they were.
  if (look == std::end(kChargeLooks)) return;
  ChildWidget(kChargingText)->setVisible(look->chargingText);
  ChildWidget(kValue)->setVisible(look->valueLabel);
  // The progress bar is hidden whatever the state, though ShowPowerBytes still sets its value.
  ChildWidget(kProgress)->setVisible(false);
  SetBkImage(ChildWidget(kStatusImage), look->statusImage);
  SetBkImage(ChildWidget(kChargingImage), look->chargingImage);
}

void CMpDevicePowerUI::ShowCharge(int percent) {
  for (const Child child : {kStatusImage, kChargingImage}) {
    auto* image = qobject_cast<QLabel*>(ChildWidget(child));
    if (image == nullptr) continue;
    // Only a child whose background is the plain outline gets the filled picture, and any other
    // child's pixmap is cleared. State 0 fills the status image and clears the charging one, state
    // 1 clears both, and state 2 fills both.
    if (GetBkImage(image) != QLatin1String(kBatteryImage)) {
      image->clear();
      continue;
    }
    image->setScaledContents(true);
    image->setPixmap(BatteryLevelPicture(percent, kChargePictureScale));
  }
}

void CMpDevicePowerUI::ShowPhoneType(std::uint8_t type) {
  const auto found = std::find_if(std::begin(kPhoneLooks), std::end(kPhoneLooks),
                                  [type](const PhoneLook& l) { return l.type == type; });
  const PhoneLook& look = found == std::end(kPhoneLooks) ? kNoPhone : *found;
  QWidget* phone = ChildWidget(kPhoneType);
  phone->setProperty(CResourceManager::kToolTipIdProperty, QString::fromLatin1(look.toolTipId));
  // ReloadText runs after the property is set, so it works from the new tooltip id.
  CResourceManager::Instance().ReloadText(phone);
  SetBkImage(phone, look.image);
}

}  // namespace nimbel
