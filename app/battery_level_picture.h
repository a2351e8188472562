#pragma once

// The charge drawn into the power indicator's battery picture: the skin's battery image is an outline,
// and this picture, laid over it, fills it as far as the battery is charged, so that a battery at 14 %
// does not look full.

#include <QPixmap>

namespace nimbel {

// The fill for a battery at `percent` (clamped to 0..100) over the skin's 24 x 24 battery outline, drawn
// at `scale` times that size; a sliver stays for any charge above 0, and a low charge takes the warning
// colour. Transparent outside the fill.
QPixmap BatteryLevelPicture(int percent, qreal scale);

}  // namespace nimbel
