/*
 * Builds Qt's own file dialog with an extra information panel below it. The constructor turns the
 * filter string into two parallel lists, and the 1-based type index that callers use is a position
 * in both. From then on signals drive the panel: a new current file in an open dialog reloads the
 * header texts, and a new type in a save dialog resets the default suffix and the comment field.
 * The texts pass to and from the caller through informationText and commentText, with showTexts
 * copying them into the widgets.
 */
#include "host/frame/filedialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include "host/frame/texts.h"
#include "platform/files.h"

namespace orvex::host::frame {
namespace {

// Upper bound for the buffer that readText allocates for one field.
constexpr int kMaxText = 16384;
const char* const kModuleDataExtensions[] = {"STD", "REF", "ABS", "COL", "SPA", "GTE", "OLE"};

// A field of 4 decimal digits; 0 when fewer than 4 bytes could be read.
int readDigits(FILE* f) {
  // The characters are folded as decimal digits and others are skipped, so "0110" gives 110 and "
  // 12 " gives 12.
  char digits[5] = {};
  if (std::fread(digits, 1, 4, f) != 4) return 0;
  int value = 0;
  for (char c : std::string(digits, 4))
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  return value;
}

// A text field of the header: at most length bytes as far as the file holds them.
std::string readText(FILE* f, int length) {
  // A length of 0, which is also what readDigits gives on a short read, consumes nothing and
  // yields an empty text.
  if (length <= 0 || length >= kMaxText) return {};
  std::string text(static_cast<size_t>(length), '\0');
  // Cut to the bytes really read, so a file that ends early gives a shorter text without padding.
  text.resize(std::fread(text.data(), 1, text.size(), f));
  return text;
}

}  // namespace

// Static, so the two folders are shared by all dialogs and last as long as the process.
QString& CFileDialogEx::lastFolder(bool open) {
  static QString folders[2];
  return folders[open ? 1 : 0];
}

void CFileDialogEx::rememberFolder() {
  if (!selectedFiles().isEmpty()) lastFolder(open_) = QFileInfo(selectedFiles().front()).absolutePath();
}

QString CFileDialogEx::startFolder(bool open) { return lastFolder(open); }

CFileDialogEx::CFileDialogEx(bool open, const std::string& defaultExtension, const std::string& fileName,
                             const std::string& filter, bool multiSelect, bool japanese, QWidget* parent)
    : QFileDialog(parent), open_(open) {
  // The panel is added to the dialog's own grid layout, which a native dialog would not offer.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setWindowTitle(text(open ? TextId::OpenCaption : TextId::SaveCaption, japanese));
  setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  setFileMode(open ? (multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile) : QFileDialog::AnyFile);
  if (!defaultExtension.empty()) setDefaultSuffix(QString::fromStdString(defaultExtension));
  // "description|pattern|" pairs; Qt takes the patterns from the parentheses at the end.
  QStringList parts = QString::fromStdString(filter).split('|');
  // The closing "|" leaves one empty part at the end: "Text|*.abs|" splits into 3 parts, so i = 0
  // is taken and i = 2 fails the bound.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString pattern = parts[i + 1].replace(';', ' ');
    // patterns_ and names_ grow together and must stay aligned, as extensionOf looks up by the
    // position that filterIndex finds in names_.
    patterns_ << pattern;
    // "Text ( *.ABS )" already names "*.abs" (names match without regard to case).
    names_ << (parts[i].trimmed().endsWith(')') && parts[i].contains(pattern, Qt::CaseInsensitive)
                   ? parts[i]
                   : parts[i] + " (" + pattern + ")");
  }
  setNameFilters(names_);
  // Each kind (open, save) starts where its last dialog was closed with a file.
  QString& last = lastFolder(open);
  // A folder deleted or unmounted since then is passed over and Qt's own start folder stays.
  if (!last.isEmpty() && QDir(last).exists()) setDirectory(last);
  if (!fileName.empty()) selectFile(QString::fromStdString(fileName));

  group_ = new QGroupBox(text(TextId::FileInformation, japanese), this);
  auto* box = new QVBoxLayout(group_);
  if (!open) {
    comment_ = new QLineEdit(group_);
    comment_->setPlaceholderText(text(TextId::Comment, japanese));
    box->addWidget(comment_);
    // editingFinished comes on Return or loss of focus, so commentText does not follow every key
    // stroke.
    connect(comment_, &QLineEdit::editingFinished, this,
            [this] { commentText = comment_->text().toStdString(); });
  }
  info_ = new QPlainTextEdit(group_);
  info_->setReadOnly(true);
  info_->setMaximumHeight(110);
  box->addWidget(info_);
  // rowCount() is the first free row; the column span of -1 stretches the panel to the right edge.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(group_, grid->rowCount(), 0, 1, -1);
  if (open) connect(this, &QFileDialog::currentChanged, this, &CFileDialogEx::OnFileNameChange);
  else connect(this, &QFileDialog::filterSelected, this, [this] { OnTypeChange(); });
}

QString CFileDialogEx::extensionOf(int index) const {
  if (index < 1 || index > patterns_.size()) return {};
  // The first pattern of the type, "*.bip" -> "bip"; a wildcard extension names none.
  QString first = patterns_[index - 1].section(' ', 0, 0, QString::SectionSkipEmpty);
  // "*.bip *.abs" gives "*.bip" and then "bip", while "*.*" gives "*", which the test below turns
  // into an empty result.
  QString ext = first.section('.', -1);
  return first.startsWith("*.") && !ext.isEmpty() && !ext.contains('*') && !ext.contains('?') ? ext : QString();
}

void CFileDialogEx::setFilterIndex(int index) {
  if (index >= 1 && index <= names_.size()) selectNameFilter(names_[index - 1]);
  // selectNameFilter does not emit filterSelected, so the save dialog's type rules are applied by
  // hand here.
  if (!open_) OnTypeChange();
}

// indexOf gives -1 when nothing matches, so the result is 0, which extensionOf answers with an
// empty extension.
int CFileDialogEx::filterIndex() const { return static_cast<int>(names_.indexOf(selectedNameFilter())) + 1; }

void CFileDialogEx::showTexts() {
  if (comment_) comment_->setText(QString::fromStdString(commentText));
  info_->setPlainText(QString::fromStdString(informationText).replace("\r\n", "\n"));
}

int CFileDialogEx::ReadFileInfo(const std::string& path) {
  informationText.clear();
  int fd = orvex::platform::openRegularFile(path);
  // Once fdopen succeeds the FILE owns the descriptor and fclose closes both; when it fails the
  // descriptor must be closed separately.
  std::unique_ptr<FILE, int (*)(FILE*)> f(fd < 0 ? nullptr : ::fdopen(fd, "rb"), &std::fclose);
  if (!f) {
    if (fd >= 0) ::close(fd);
    return 0;
  }
  char tag[4];
  if (std::fread(tag, 1, 4, f.get()) != 4) return 0;
  // A number below 110 means there are no texts to read: the file counts as read and
  // informationText stays empty.
  if (readDigits(f.get()) < 110) return 1;
  // Each text follows its own 4-digit length, so the reads must keep this order: comment length,
  // comment, information length, information.
  std::string comment = readText(f.get(), readDigits(f.get()));
  if (!comment.empty()) informationText = comment + "\r\n";
  informationText += readText(f.get(), readDigits(f.get()));
  return 1;
}

void CFileDialogEx::OnFileNameChange(const QString& path) {
  QString ext = QFileInfo(path).suffix().toUpper();
  // Cleared here too, because a file with another extension never reaches ReadFileInfo and would
  // leave the previous file's texts showing.
  informationText.clear();
  for (const char* known : kModuleDataExtensions)
    if (ext == known) ReadFileInfo(path.toStdString());
  info_->setPlainText(QString::fromStdString(informationText).replace("\r\n", "\n"));
}

void CFileDialogEx::OnTypeChange() {
  // The chosen type decides the extension of a name typed without one (and so the
  // format, and the file the replace question asks about).
  setDefaultSuffix(extensionOf(filterIndex()));
  if (!comment_) return;
  // The third type in the filter list is the one that takes a comment.
  bool moduleType = filterIndex() == 3;
  comment_->setReadOnly(!moduleType);
  if (moduleType) {
    // informationText survives a switch to another type, so switching back can show it again.
    info_->setPlainText(QString::fromStdString(informationText).replace("\r\n", "\n"));
  } else {
    comment_->clear();
    // Clearing the field from code does not emit editingFinished, so the stored comment is emptied
    // separately.
    commentText.clear();
    info_->clear();
  }
}

}  // namespace orvex::host::frame
