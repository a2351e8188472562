/*
 * Plugs emulated demo mice into an emulator whose bus can stand in for the HID backend, and keeps
 * their memory images on disk. DemoMemoryFiles reads and writes each image as "<name>.mem" under
 * its folder_, such as DemoMemoryFolder's "demo/" under the user state folder. DemoDevices holds,
 * per product, the mouse the emulator returned at its latest plug. Each user action first checks
 * that the product is reachable (it has a mouse, is plugged and is linked); otherwise it does
 * nothing or returns an empty result.
 */
#include "app/demo_devices.h"

#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "hid/hid_backend.h"
#include "platform/folders.h"
#include "profiles/file_io.h"

namespace nimbel {
namespace {

// The enum value is the array index, so kDemoProducts and mice_ must hold the products in the
// enum's order.
std::size_t IndexOf(DemoProduct product) {
  return static_cast<std::size_t>(product);
}

constexpr const char* kImageSuffix = ".mem";
// Far above any image (a mouse keeps about 42 KB), so a stray large file is never read whole.
constexpr std::uintmax_t kMaxImageBytes = 1 << 20;

}  // namespace

// An exact, case-sensitive match on the product's name; any other text gives nullopt.
std::optional<DemoProduct> DemoProductByName(const QString& name) {
  const auto found =
      std::find_if(kDemoProducts.begin(), kDemoProducts.end(),
                   [&name](const DemoProductInfo& info) { return name == QLatin1String(info.name); });
  if (found == kDemoProducts.end()) return std::nullopt;
  return found->product;
}

const DemoProductInfo& DemoProductInfoOf(DemoProduct product) {
  return kDemoProducts[IndexOf(product)];
}

QString DemoProductNames() {
  QStringList names;
  for (const DemoProductInfo& info : kDemoProducts) names << QLatin1String(info.name);
  return names.join(QStringLiteral(", "));
}

std::string DemoMemoryFolder() {
  return UserStateFolder() + "demo/";
}

std::string DemoMemoryFiles::PathOf(const std::string& name) const {
  return folder_ + name + kImageSuffix;
}

// Any read status other than kRead gives nullopt, so a caller cannot tell a missing image from an
// unreadable one.
std::optional<std::vector<std::uint8_t>> DemoMemoryFiles::Load(const std::string& name) {
  const std::string path = PathOf(name);
  const FileText file = ReadFileText(path, kMaxImageBytes);
  if (file.status != ReadStatus::kRead) return std::nullopt;
  return std::vector<std::uint8_t>(file.text.begin(), file.text.end());
}

void DemoMemoryFiles::Save(const std::string& name, std::span<const std::uint8_t> image) {
  // The folder may not exist yet on a first save; the error_code overload keeps a failure to
  // create it from throwing.
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  // The bytes go to the file as they are, viewed as chars without a copy.
  WriteFileAtomically(PathOf(name),
                      std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

DemoDevices::DemoDevices(std::shared_ptr<emulator::MemoryStore> memory) {
  if (memory) emulator_.KeepMemoryIn(std::move(memory));
}

DemoDevices::~DemoDevices() = default;

void DemoDevices::InstallBackend() {
  InstallHidBackend(emulator_.Bus());
}

// The Mouse2Receiver case leaves the switch, so the function ends in a return on every path.
emulator::EmulatedMouse& DemoDevices::PlugMouse(DemoProduct product, const emulator::MouseOptions& mouse) {
  switch (product) {
    case DemoProduct::MouseCable:
      return emulator_.PlugMouseCable(mouse);
    case DemoProduct::MouseReceiver:
      return emulator_.PlugMouseReceiver(mouse);
    case DemoProduct::Mouse2Receiver:
      break;
  }
  return emulator_.PlugMouse2Receiver(mouse);
}

void DemoDevices::Plug(DemoProduct product, const emulator::MouseOptions& mouse) {
  // A product already plugged keeps its mouse, and the options given now are ignored.
  if (IsPlugged(product)) return;
  mice_[IndexOf(product)] = &PlugMouse(product, mouse);
}

// mice_ keeps the pointer after an unplug, but IsReachable also checks IsPlugged, so user actions
// still stop.
void DemoDevices::Unplug(DemoProduct product) {
  switch (product) {
    case DemoProduct::MouseCable:
      emulator_.UnplugMouseCable();
      return;
    case DemoProduct::MouseReceiver:
      emulator_.UnplugMouseReceiver();
      return;
    case DemoProduct::Mouse2Receiver:
      emulator_.UnplugMouse2Receiver();
      return;
  }
}

bool DemoDevices::IsPlugged(DemoProduct product) const {
  // As in PlugMouse, the last case falls through to the final return.
  switch (product) {
    case DemoProduct::MouseCable:
      return emulator_.IsMouseCablePlugged();
    case DemoProduct::MouseReceiver:
      return emulator_.IsMouseReceiverPlugged();
    case DemoProduct::Mouse2Receiver:
      break;
  }
  return emulator_.IsMouse2ReceiverPlugged();
}

void DemoDevices::SetLinked(DemoProduct product, bool linked) {
  // Only wireless products have a link to cut; for a cable mouse the call does nothing.
  if (!DemoProductInfoOf(product).wireless) return;
  // A receiver that was never plugged has no mouse yet; plugging it later starts with the link on.
  if (emulator::EmulatedMouse* mouse = mice_[IndexOf(product)]) mouse->SetLinked(linked);
}

bool DemoDevices::IsLinked(DemoProduct product) const {
  const emulator::EmulatedMouse* mouse = mice_[IndexOf(product)];
  // A product with no mouse yet counts as linked, matching a receiver that starts with its link on
  // when it is plugged later.
  return mouse == nullptr || mouse->IsLinked();
}

bool DemoDevices::IsReachable(DemoProduct product) const {
  return mice_[IndexOf(product)] != nullptr && IsPlugged(product) && IsLinked(product);
}

void DemoDevices::PressSlotButton(DemoProduct product) {
  if (!IsReachable(product)) return;
  emulator::EmulatedMouse& mouse = *mice_[IndexOf(product)];
  // Moves to the slot after the current one, wrapping from the last slot back to 0.
  mouse.SwitchSlot(
      static_cast<std::uint8_t>((mouse.CurrentSlot() + 1) % emulator::MouseFirmware::kSlotCount));
}

void DemoDevices::PressDpiButton(DemoProduct product) {
  if (IsReachable(product)) mice_[IndexOf(product)]->CycleStage();
}

void DemoDevices::SetBattery(DemoProduct product, std::uint8_t percent, bool charging) {
  if (!IsReachable(product)) return;
  // The first two bytes of the power status: the percent and the charge state (1 charging).
  const std::array<std::uint8_t, 2> status{percent, static_cast<std::uint8_t>(charging ? 1 : 0)};
  // Written at offset 0 of the power status memory, so only those two bytes change.
  mice_[IndexOf(product)]->Write(emulator::MouseMemory::PowerStatus, 0, status);
}

std::optional<AssignmentCode> DemoDevices::PressMouseButton(DemoProduct product, std::size_t button) {
  if (!IsReachable(product)) return std::nullopt;
  return mice_[IndexOf(product)]->PressButton(button);
}

std::vector<AssignmentCode> DemoDevices::FactoryButtons(DemoProduct product) const {
  if (!IsReachable(product)) return {};
  return mice_[IndexOf(product)]->FactoryAssignments();
}

std::vector<AssignmentCode> DemoDevices::CurrentButtons(DemoProduct product) const {
  if (!IsReachable(product)) return {};
  return mice_[IndexOf(product)]->KeyAssignments();
}

std::optional<MacroRecord> DemoDevices::MacroOfButton(DemoProduct product, std::size_t button) const {
  if (!IsReachable(product)) return std::nullopt;
  return mice_[IndexOf(product)]->MacroOfButton(button);
}

// Each plugged product whose pointer is this same mouse is unplugged before the memory goes back
// to the factory's, then plugged again after it through the one-argument Plug. Products that are
// not plugged stay unplugged.
void DemoDevices::RestoreFactoryMemory(DemoProduct product) {
  if (!IsReachable(product)) return;
  emulator::EmulatedMouse* mouse = mice_[IndexOf(product)];
  std::vector<DemoProduct> replug;
  for (const DemoProductInfo& info : kDemoProducts) {
    if (mice_[IndexOf(info.product)] == mouse && IsPlugged(info.product)) replug.push_back(info.product);
  }
  for (const DemoProduct other : replug) Unplug(other);
  mouse->RestoreFactoryMemory();
  for (const DemoProduct other : replug) Plug(other);
}

}  // namespace nimbel
