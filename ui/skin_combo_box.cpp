#include "ui/skin_combo_box.h"

#include <QAbstractItemView>
#include <QScrollBar>

namespace nimbel {

int SkinComboBox::ListWidthNeeded() const {
  const QAbstractItemView* list = view();
  // The scroll bar is counted whether or not it shows: a list of more than maxVisibleItems gets one.
  return list->sizeHintForColumn(modelColumn()) + 2 * list->frameWidth() +
         list->verticalScrollBar()->sizeHint().width();
}

void SkinComboBox::showPopup() {
  view()->setMinimumWidth(ListWidthNeeded());
  QComboBox::showPopup();
}

}  // namespace nimbel
