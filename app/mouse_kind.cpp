/*
 * Defines the mouse kind: the control classes its page skin may use, a factory, and a KindDevice
 * that joins one mouse device object to its key, macro, shooting-pattern and lighting editors. The
 * constructor gives each editor the shared mouse_ and connects callbacks: a refreshed page redraws
 * the light panel, and a changed macro library updates the key panel and the mouse. PageBuilt runs
 * once the page exists, binding the editors and filling their lists. A notification goes first to
 * the editors, then to the mouse page, then to the profile bar; the first one that takes it stops
 * the search.
 */
#include "app/mouse_kind.h"

#include <array>
#include <optional>

#include "app/routing.h"
#include "devices/dpi_edit_ui.h"
#include "devices/mouse_device.h"
#include "devices/mouse_page.h"
#include "devices/page_controls.h"
#include "editors/colour_option_ui.h"
#include "editors/colour_palette.h"
#include "editors/colour_palette_ui.h"
#include "editors/light_control_ui.h"
#include "editors/macro_control_ui.h"
#include "editors/mouse_keys_editor.h"
#include "editors/shoot_control_ui.h"
#include "editors/shoot_path_view.h"

namespace nimbel {
namespace {

// The three entries with no factory function give a skin file as their third field instead.
constexpr std::array<ControlClass, 10> kMousePageControls{{
    {CSelectPanelUI::kClassName, &MakeControl<CSelectPanelUI>},
    {CDeviceKeyButtonUI::kClassName, &MakeControl<CDeviceKeyButtonUI>},
    {CDPIEditUI::kClassName, &MakeControl<CDPIEditUI>},
    {"DeviceProfileUI", nullptr, CDeviceProfileUI::kSkinFile},
    {CKeySetControlUI::kContainerClass, nullptr, CKeySetControlUI::kSkinFile},
    {CShootControlUI::kContainerClass, nullptr, CShootControlUI::kSkinFile},
    {ShootPathView::kClassName, &MakeControl<ShootPathView>},
    {CLightControlUI::kContainerClass, nullptr, CLightControlUI::kSkinFile},
    {CColorPaletteUI::kClassName, &MakeControl<CColorPaletteUI>},
    {CColorOptionUI::kClassName, &MakeControl<CColorOptionUI>},
}};

class MouseKindDevice final : public KindDevice {
 public:
  // Members are built in declaration order, so mouse_ exists before the editors that take it and
  // audioLight_ before lighting_, whose callbacks read both.
  explicit MouseKindDevice(KindDeviceHooks hooks)
      : hooks_(std::move(hooks)),
        keys_(mouse_, DesktopProfileDialogs().showMessage),
        macros_(mouse_, DesktopMacroDialogs()),
        shootPatterns_(mouse_, DesktopShootDialogs()),
        lighting_([this] { return mouse_.Page(); },
                  {.kind = KindCode::MouseCable,
                   .lightInfo = [this] { return mouse_.GetLightInfo(); },
                   .storeAndWrite = [this](const LightInfo& info) { mouse_.EditLight(info); },
                   .audioLightInfo = [this] { return audioLight_; },
                   .storeAudio = [this](const AudioLightInfo& info) { audioLight_ = info; }}) {
    // A profile switch or a read of the mouse changes the light record the panel shows.
    mouse_.SetPageRefreshed([this] { lighting_.ShowLightInfo(mouse_.GetLightInfo()); });
    mouse_.SetColourChooser(ChooseColour);
    mouse_.SetMessageShower([this](const QString& textId, const QStringList& arguments) {
      if (const auto& show = DesktopProfileDialogs().showMessage)
        show(mouse_.Page(), {textId, arguments, MessageBoxButtons::kConfirm});
    });
    // The key panel offers the library's macros, and the keys' descriptions name them.
    QObject::connect(&macros_, &CMacroControlUI::LibraryChanged, &macros_, [this] {
      // The key panel offers the new macro names, and the mouse hears of the change.
      keys_.MacrosChanged(macros_.MacroNames());
      mouse_.MacrosChanged();
    });
  }

  CVelquorUSBDevice& Device() override { return mouse_; }

  void PageBuilt() override {
    keys_.Bind();
    macros_.Bind();
    keys_.Panel().FillMacroList(macros_.MacroNames());
    shootPatterns_.BindControls();
    keys_.Panel().FillPatternList(ShootPatternNameIds());
    lighting_.Bind(mouse_.LightPresetLists());
  }

  // Each editor returns true only for a notification it handled; the ones it leaves go on down the
  // chain.
  bool RouteNotification(const TNotifyUI& msg) override {
    if (keys_.HandleNotification(msg) || macros_.HandleNotification(msg) ||
        shootPatterns_.HandleNotification(msg) || lighting_.HandleNotification(msg))
      return true;
    // After the page handles a notification, a picked settings sub-page also moves the window's
    // function tabs.
    if (mouse_.HandlePageNotification(msg)) {
      FollowSettingsOption(msg);
      return true;
    }
    // A profile list that is not a CDeviceProfileUI leaves the notification unhandled.
    auto* bar = dynamic_cast<CDeviceProfileUI*>(mouse_.ProfileList());
    return bar != nullptr && bar->HandleNotification(msg);
  }

  void ShowSettingsTab(int tab) override { mouse_.SelectSettingsTab(tab); }
  // The mouse applies the profile first, so the key editor reads the new assignments.
  void TakeSelectedProfile() override {
    mouse_.ApplySelectedProfile();
    keys_.ProfileApplied();
  }
  void ApplyProfileAtNextBind() override { mouse_.ApplyProfileAtNextBind(); }
  void LanguageChanged() override { keys_.LanguageChanged(); }
  void EndInputCapture() override { macros_.EndRecordingOnLeave(); }

 private:
  // A sub-page the user picked on the page: the window's function tabs follow.
  void FollowSettingsOption(const TNotifyUI& msg) const {
    // Only a selection counts (wParam nonzero), and only when a hook is set.
    if (msg.sType != notify::kSelectChanged || msg.wParam == 0 || !hooks_.settingsTabShown) return;
    // When the name splits into the settings-option prefix and a number, say 7, the hook gets 7.
    const std::optional<IndexedControlName> option = SplitIndexedControlName(msg.senderName);
    if (option && option->prefix == QLatin1String(mouse_control::kSettingsOption))
      hooks_.settingsTabShown(option->number);
  }

  KindDeviceHooks hooks_;
  // Keep this before the editors: they hold references to it from construction.
  CVelquorMouseDevice mouse_;
  MouseKeysEditor keys_;
  CMacroControlUI macros_;
  CShootControlUI shootPatterns_;
  // Only the keyboard keeps the sound-reactive record in its profile: the mouse keeps it while it runs.
  AudioLightInfo audioLight_;
  CLightControlUI lighting_;
};

std::unique_ptr<KindDevice> CreateMouse(const KindDeviceHooks& hooks) {
  return std::make_unique<MouseKindDevice>(hooks);
}

}  // namespace

const DeviceKind kMouseKind{
    .kind = KindCode::MouseCable,
    .pageSkin = "XML/DeviceXml/mousedevice.ui",
    .controls = kMousePageControls,
    .create = &CreateMouse,
};

}  // namespace nimbel
