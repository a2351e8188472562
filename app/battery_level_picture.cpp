#include "app/battery_level_picture.h"

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <algorithm>

#include "app/battery_notices.h"

namespace nimbel {
namespace {

// The inside of the outline in "power/power.svg", in its 24-unit view box.
constexpr qreal kOutlineSize = 24;
constexpr QRectF kInside{4.5, 9.5, 13, 5};
constexpr qreal kCornerRadius = 1;
// A charge above 0 never rounds down to an empty-looking battery.
constexpr qreal kThinnestFill = 1;
constexpr int kFullPercent = 100;
// The theme's secondary text and warning colours.
constexpr QRgb kChargeColour = 0xFF9AA3B2;
constexpr QRgb kLowChargeColour = 0xFFFFB340;

}  // namespace

QPixmap BatteryLevelPicture(int percent, qreal scale) {
  const int side = qRound(kOutlineSize * scale);
  QPixmap picture(side, side);
  picture.fill(Qt::transparent);
  const int charge = std::clamp(percent, 0, kFullPercent);
  if (charge == 0) return picture;

  QRectF fill = kInside;
  fill.setWidth(std::max(kThinnestFill, kInside.width() * charge / kFullPercent));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(charge < BatteryNotices::kLowPercent ? kLowChargeColour : kChargeColour));
  painter.drawRoundedRect(fill, kCornerRadius, kCornerRadius);
  return picture;
}

}  // namespace nimbel
