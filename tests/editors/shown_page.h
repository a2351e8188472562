#pragma once

// A mouse page shown as a window of its own on one of its sub-pages, with its controls' notifications
// reaching an editor as the main window routes them: the user's clicks, keys and focus changes are real.

#include <QTest>
#include <QWidget>
#include <functional>

#include "tests/devices/mouse_page_fixture.h"
#include "ui/notify_pump.h"

namespace nimbel::editors_test {

class ShownPage : public INotifyUI {
 public:
  using Route = std::function<void(const TNotifyUI&)>;

  ShownPage(devices_test::PagedMouse& paged, Route route) : paged_(paged), route_(std::move(route)) {}

  // Shows sub-page `subPage` in the active window; false when the window could not be activated.
  bool Show(int subPage) {
    QWidget* page = paged_.Page();
    pump_.Attach(page);
    paged_.Device().SelectSettingsTab(subPage);
    page->show();
    page->activateWindow();
    return QTest::qWaitForWindowActive(page);
  }

  void Notify(TNotifyUI& msg) override {
    route_(msg);
    // The user's edit is done once what it wrote is back.
    devices_test::Settle(paged_.Device());
  }

 private:
  devices_test::PagedMouse& paged_;
  Route route_;
  CNotifyPump pump_{this};
};

}  // namespace nimbel::editors_test
