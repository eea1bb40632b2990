/*
 * Converts template coordinates into pixels: a font yields the pixel size of one dialog unit, and
 * controls are then placed with that scale. Use one DialogUnits for a whole dialog so that its
 * controls stay aligned.
 */
#include "dialog_layout.h"

#include <QFontMetricsF>
#include <QLabel>
#include <algorithm>
#include <cmath>

namespace orvex::plugindlg {

QFont templateFont(platform::Language language) {
  QFont font;
  if (language == platform::Language::Japanese) {
    font.setFamilies({QString::fromUtf8("ＭＳ Ｐゴシック"), "MS PGothic", "IPAPGothic", "Noto Sans CJK JP"});
    font.setPointSize(9);
  } else {
    font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans", "Liberation Sans"});
    font.setPointSize(8);
  }
  return font;
}

DialogUnits DialogUnits::of(const QFont& font) {
  // The average width of the Latin letters and the line height, over 4 and 8.
  const QFontMetricsF m(font);
  const double width = m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
  DialogUnits u;
  // Letters averaging 6 pixels and a line height of 13 give 1.5 and 1.625, the struct's defaults.
  u.x = width / 4.0;
  u.y = m.height() / 8.0;
  return u;
}

DialogUnits DialogUnits::fitting(const QFont& font, std::initializer_list<std::pair<const char*, int>> texts) {
  DialogUnits u = of(font);
  const QFontMetricsF m(font);
  // Only the horizontal unit grows, and it grows for the whole dialog. A 100 pixel text in 40
  // units needs (100 + 2) / 40 = 2.55 pixels per unit. Widths must not be 0.
  for (const auto& [text, width] : texts)
    u.x = std::max(u.x, (m.horizontalAdvance(QString::fromUtf8(text)) + 2.0) / width);
  return u;
}

QRect DialogUnits::toPixels(const QRect& units) const {
  // Position and size are rounded separately, so adjoining controls can overlap by a pixel: at
  // 1.5, x 1 with width 1 ends at 4, while x 2 starts at 3.
  return QRect(static_cast<int>(std::lround(units.x() * x)), static_cast<int>(std::lround(units.y() * y)),
               static_cast<int>(std::lround(units.width() * x)), static_cast<int>(std::lround(units.height() * y)));
}

QLabel* addStatic(QWidget* dialog, const DialogUnits& u, const char* text, QRect units) {
  auto* label = new QLabel(QString::fromUtf8(text), dialog);
  label->setGeometry(u.toPixels(units));
  return label;
}

void placeControl(QWidget* control, const DialogUnits& u, int id, QRect units) {
  setControlId(control, id);
  control->setGeometry(u.toPixels(units));
}

}  // namespace orvex::plugindlg
