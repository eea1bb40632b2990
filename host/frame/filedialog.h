// The open and save dialogs with the "File Information" panel: the comment and
// information texts of the module, or the header texts of a selected module data file.
#pragma once

#include <QFileDialog>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QGroupBox;

namespace orvex::host::frame {

class CFileDialogEx : public QFileDialog {
 public:
  // filter: "description|pattern|...|" pairs ended by "|".
  CFileDialogEx(bool open, const std::string& defaultExtension, const std::string& fileName,
                const std::string& filter, bool multiSelect, bool japanese, QWidget* parent);
  // 1-based filter index, as the filter string lists the types.
  void setFilterIndex(int index);
  int filterIndex() const;
  // The extension of the type at a 1-based filter index ("bip"); empty when its pattern
  // names none.
  QString extensionOf(int index) const;
  // Reads the header texts of a module data file into the information text; 1 when the
  // file was read (also for a version without texts), 0 when it cannot be read.
  int ReadFileInfo(const std::string& path);
  // Closed with a file: the next dialog of its kind (open, save) starts in its folder.
  void rememberFolder();
  // Where the next open (or save) dialog starts; empty before the first was closed.
  static QString startFolder(bool open);
  void OnFileNameChange(const QString& path);
  void OnTypeChange();

  std::string informationText;
  std::string commentText;
  void showTexts();
  QPlainTextEdit* informationEdit() const { return info_; }
  QLineEdit* commentEdit() const { return comment_; }

 private:
  // The folder where the last open (or save) dialog was closed with a file.
  static QString& lastFolder(bool open);
  bool open_;
  QStringList names_;
  QStringList patterns_;
  QGroupBox* group_;
  QLineEdit* comment_ = nullptr;
  QPlainTextEdit* info_;
};

}  // namespace orvex::host::frame
