// Control ids of the module's dialogs: each control keeps the id of its dialog template
// as its object name, so code and tests find a control of a page by its id. Also the
// templates' texts in both languages.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/language.h"

namespace orvex::device {

// A text of a dialog template in the module's language.
inline QString templateText(const platform::BilingualText& text, bool japaneseLanguage) {
  return QString::fromUtf8(text.in(japaneseLanguage));
}

inline void setControlId(QWidget* control, int id) { control->setObjectName(QString::number(id)); }

inline int controlIdOf(const QWidget* control) {
  bool ok = false;
  const int id = control ? control->objectName().toInt(&ok) : 0;
  return ok ? id : 0;
}

// The control with id inside root (root itself excluded); null when there is none.
template <typename T = QWidget>
T* findControl(const QWidget* root, int id) {
  return root ? root->findChild<T*>(QString::number(id)) : nullptr;
}

}  // namespace orvex::device
