/*
 * Keeps one ApiDevice per bound, fully read mouse and announces each object as it comes or goes.
 * Triggers go through DevicesChanged, which queues a single Reconcile per event-loop pass.
 */
#include "dbus/api_manager.h"

#include "dbus/api_device.h"
#include "dbus/api_types.h"
#include "devices/mouse_device.h"
#include "generated_adaptors.h"

namespace nimbel {

ApiManager::ApiManager(QDBusConnection bus, DeviceSource devices)
    : bus_(std::move(bus)), source_(std::move(devices)) {
  RegisterApiTypes();
  new ManagerAdaptor(this);
}

ApiManager::~ApiManager() {
  // Mice still waiting hold a hook that points at this manager; the hook is cleared first.
  // Clearing devices_ next lets each ApiDevice unregister itself before the manager's path goes.
  for (CVelquorMouseDevice* mouse : awaitingRead_) mouse->SetStateChanged({});
  devices_.clear();
  if (exported_) bus_.unregisterObject(QLatin1String(api::kManagerPath));
}

bool ApiManager::Export() {
  if (!bus_.isConnected()) return false;
  exported_ = bus_.registerObject(QLatin1String(api::kManagerPath), this);
  // The first pass picks up mice that were bound before export.
  if (exported_) Reconcile();
  return exported_;
}

uint ApiManager::Version() const {
  return api::kVersion;
}

QList<QDBusObjectPath> ApiManager::ListDevices() const {
  QList<QDBusObjectPath> paths;
  for (const auto& [device, object] : devices_) paths.append(QDBusObjectPath(object->Path()));
  return paths;
}

void ApiManager::DevicesChanged() {
  if (reconcileScheduled_) return;
  reconcileScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        reconcileScheduled_ = false;
        Reconcile();
      },
      Qt::QueuedConnection);
}

void ApiManager::AwaitRead(CVelquorMouseDevice& mouse) {
  // Until the object exists, the mouse's change hook is the manager's: the end of the mouse's load
  // passes it.
  awaitingRead_.insert(&mouse);
  mouse.SetStateChanged([this] { DevicesChanged(); });
}

// Each mouse falls into one case. Bound, unknown and unread: wait. Bound, unknown and read: create
// and export. Unbound and known: remove. Known otherwise: refresh. An unbound, unknown mouse is
// left alone.
void ApiManager::Reconcile() {
  if (!exported_) return;
  bool listChanged = false;
  for (CVelquorUSBDevice* device : source_()) {
    auto* mouse = dynamic_cast<CVelquorMouseDevice*>(device);
    if (mouse == nullptr) continue;
    const auto known = devices_.find(device);
    const bool bound = mouse->Channel().IsOpen();
    if (bound && known == devices_.end() && !mouse->HasBeenRead()) {
      AwaitRead(*mouse);
    } else if (bound && known == devices_.end()) {
      awaitingRead_.erase(mouse);
      auto object = std::make_unique<ApiDevice>(*mouse, bus_);
      // A failed export destroys the object, and the mouse is not listed.
      if (!object->Export()) continue;
      const QDBusObjectPath path(object->Path());
      devices_.emplace(device, std::move(object));
      emit DeviceAdded(path);
      listChanged = true;
    } else if (!bound && known != devices_.end()) {
      const QDBusObjectPath path(known->second->Path());
      // Destroying the object unregisters its path before DeviceRemoved is emitted.
      devices_.erase(known);
      emit DeviceRemoved(path);
      listChanged = true;
    } else if (known != devices_.end()) {
      known->second->ScheduleAnnouncement();
    }
  }
  // The Devices property is announced once per pass, however many objects changed.
  if (listChanged) {
    AnnouncePropertyChanges(bus_, QLatin1String(api::kManagerPath), api::kManagerInterface,
                            {{QStringLiteral("Devices"), QVariant::fromValue(ListDevices())}});
  }
}

}  // namespace nimbel
