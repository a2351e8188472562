#include "ui/skin_combo_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>
#include <memory>

#include "ui/find_control.h"
#include "ui/skin_loader.h"

namespace nimbel {
namespace {

constexpr int kWaitMs = 15000;

// The skin's combo boxes open a list that shows each choice whole, however narrow the closed box is.
TEST(SkinComboBox, TheSkinsDropDownsOpenAsWideAsTheirLongestChoice) {
  std::unique_ptr<QWidget> root(LoadSkin(QStringLiteral("XML/custom.ui"), nullptr));
  ASSERT_NE(root, nullptr);
  auto* combo = dynamic_cast<SkinComboBox*>(FindControl<QComboBox>(root.get(), QStringLiteral("lang_combo")));
  ASSERT_NE(combo, nullptr);
  // Items a program fills in after the skin was built count as well.
  combo->addItem(QStringLiteral("Repeat until the button is pressed once more"));
  combo->setFixedWidth(80);
  // As the window's theme has it: the list opens below the box, where Qt keeps it as wide as the box.
  root->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));

  combo->showPopup();
  QAbstractItemView* list = combo->view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, kWaitMs));
  const int widest = list->sizeHintForColumn(0);
  EXPECT_GT(widest, combo->width());
  EXPECT_GE(list->viewport()->width(), widest);
  combo->hidePopup();
}

}  // namespace
}  // namespace nimbel
