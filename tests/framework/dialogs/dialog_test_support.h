// What the dialog tests share: the application, answered file dialogs and message boxes,
// and control look-ups by id.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/sovbaseapp.h"
#include "framework/dialogs/dialog_kit.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "support/qt_app.h"

namespace orvex::test {

// Stands in for the user in dialog tests: file dialogs and message boxes are answered from a
// script and recorded, and controls are found by id and then clicked, chosen from, typed into or
// read. AnsweredDialogs and LanguageScope change process-wide settings in their constructors and
// undo them in their destructors, so they must live as long as the dialog work they cover, and two
// AnsweredDialogs must not overlap. The handlers capture the object's address, so it must not be
// copied or moved while they are installed. With no answers left, a file dialog counts as
// cancelled.
struct AnsweredDialogs {
  std::vector<std::optional<std::string>> answers;  // one per file dialog, in order
  std::vector<platform::FileDialogRequest> requests;
  std::vector<std::string> boxes;  // "caption: text"
  AnsweredDialogs() {
    platform::setFileDialogHandler([this](const platform::FileDialogRequest& r) -> std::optional<std::string> {
      requests.push_back(r);
      if (answers.empty()) return std::nullopt;
      std::optional<std::string> a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, unsigned) {
      boxes.push_back(caption + ": " + text);
      return platform::IDOK;
    });
  }
  ~AnsweredDialogs() {
    platform::setFileDialogHandler({});
    platform::setMessageBoxHandler({});
  }
};

// The language of the framework for one test.
struct LanguageScope {
  explicit LanguageScope(bool japanese) : old_(framework::IsJapaneseLanguage()) {
    framework::SetJapaneseLanguage(japanese ? 1 : 0);
  }
  ~LanguageScope() { framework::SetJapaneseLanguage(old_); }
  int old_;
};

// A missing control fails the test without stopping it and comes back as null, so callers check
// the pointer before using it.
template <typename T = QWidget>
T* control(const QWidget* dialog, int id) {
  T* c = framework::findControl<T>(dialog, id);
  EXPECT_NE(c, nullptr) << "no control " << id;
  return c;
}

inline void click(const QWidget* dialog, int id) {
  if (auto* b = control<QAbstractButton>(dialog, id)) b->click();
}

// Chooses an entry of a combo box as the user does.
inline void choose(const QWidget* dialog, int id, int position) {
  if (auto* c = control<QComboBox>(dialog, id)) {
    // setCurrentIndex alone does not emit activated, which Qt keeps for the user's own choice; the
    // signal is therefore sent by hand.
    c->setCurrentIndex(position);
    emit c->activated(position);
  }
}

inline QStringList entries(const QWidget* dialog, int id) {
  QStringList out;
  if (auto* c = control<QComboBox>(dialog, id))
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// Tries line edit, label and button in turn; another kind of widget, or a missing one, gives an
// empty string.
inline std::string textOf(const QWidget* dialog, int id) {
  const QWidget* w = control(dialog, id);
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text().toStdString();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().toStdString();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text().toStdString();
  return {};
}

// setText does not emit editingFinished, so a test of what happens on leaving the field must emit
// that itself.
inline void typeInto(const QWidget* dialog, int id, const char* text) {
  if (auto* e = control<QLineEdit>(dialog, id)) e->setText(QString::fromUtf8(text));
}

}  // namespace orvex::test
