// The plug-ins' dialog templates on Qt: controls placed in dialog units of the template's
// font, each control carrying its template id as its object name.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <utility>

#include "platform/language.h"

class QLabel;

namespace orvex::plugindlg {

// The font of the templates: "MS Sans Serif" 8 points (English), "ＭＳ Ｐゴシック" 9 points
// (Japanese), each with a face this system has as a fallback.
QFont templateFont(platform::Language language);

// Pixels per dialog unit of a font, horizontally and vertically.
struct DialogUnits {
  double x = 1.5, y = 1.625;
  static DialogUnits of(const QFont& font);
  // The units of a font, widened where needed so that each text fits its width in units
  // (a fallback face may be wider than the template's own).
  static DialogUnits fitting(const QFont& font, std::initializer_list<std::pair<const char*, int>> texts);
  QRect toPixels(const QRect& units) const;
};

inline void setControlId(QWidget* control, int id) { control->setObjectName(QString::number(id)); }

// The control with id inside root; null when there is none.
template <typename T = QWidget>
T* findControl(const QWidget* root, int id) {
  return root ? root->findChild<T*>(QString::number(id)) : nullptr;
}

// A static text (id -1) at a template position.
QLabel* addStatic(QWidget* dialog, const DialogUnits& u, const char* text, QRect units);
// Places a control at a template position and gives it its id.
void placeControl(QWidget* control, const DialogUnits& u, int id, QRect units);

}  // namespace orvex::plugindlg
