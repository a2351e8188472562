#pragma once

#include <QComboBox>

namespace nimbel {

// The drop-down list the skins' combo boxes get: its list opens as wide as its widest choice, so a long
// choice ("Repeat until pressed again", "Zoom out (Ctrl+−)") is read whole even where the closed box is
// narrower. The list is measured when it opens, so items filled in later and a change of language count.
class SkinComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

  void showPopup() override;

 private:
  // The width the open list needs for its widest item, with its frame and a scroll bar.
  int ListWidthNeeded() const;
};

}  // namespace nimbel
