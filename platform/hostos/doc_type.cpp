/*
 * Builds the two registration files as text and puts each in place through a temporary file. Every
 * value is escaped for the format it enters: xmlEscape for the MIME package, oneLine or
 * desktopExec for the desktop entry. Failures come back as false, with a reason when the caller
 * passed an error string.
 */
#include "platform/hostos/doc_type.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/files.h"

namespace orvex::platform {
namespace {

bool writeReplacing(const std::string& path, const std::string& text, std::string* error) {
  std::error_code ec;
  // The result is not tested here; a folder that could not be made shows up as a failed write
  // below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // The temporary file sits beside its target so that the rename stays within one file system.
  // Until then an earlier copy remains untouched.
  std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing brings out errors such as a full disk before the stream is tested. The inner block
    // then closes the file ahead of the rename.
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + temp + ": " + std::strerror(errno);
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    if (error) *error = "cannot replace " + path + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

// Text for a desktop-entry value: no line breaks, which would start a new key.
std::string oneLine(const std::string& text) {
  std::string out;
  for (char ch : text) out += (ch == '\n' || ch == '\r') ? ' ' : ch;
  return out;
}

}  // namespace

std::string userDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative path is passed over in favour of $HOME.
  if (data && *data == '/') return data;
  const char* home = std::getenv("HOME");
  if (home && *home) return joinPath(home, ".local/share");
  return {};
}

std::string xmlEscape(const std::string& text) {
  std::string out;
  // Each input character is handled once, so the ampersands of inserted entities are not escaped
  // again: "a<b&c" becomes "a&lt;b&amp;c".
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += ch;
    }
  }
  return out;
}

std::string desktopExec(const std::string& executable) {
  // Inside double quotes the characters " ` $ and \ are escaped with a backslash; as a
  // value of a desktop-entry string every backslash is then doubled once more, and a
  // literal % is written %%.
  std::string quoted = "\"";
  for (char ch : oneLine(executable)) {
    if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') quoted += '\\';
    quoted += ch;
  }
  quoted += '"';
  std::string value;
  // This pass must run second, because it also doubles the backslashes added above: a $ in the
  // path becomes \$ and then \\$.
  for (char ch : quoted) {
    if (ch == '\\') value += "\\\\";
    else if (ch == '%') value += "%%";
    else value += ch;
  }
  // The field code is added last; earlier, its % would have been doubled into a literal one.
  return value + " %f";
}

bool registerDocumentType(const DocumentType& type, std::string* error) {
  std::string data = userDataFolder();
  if (data.empty()) {
    if (error) *error = "no user data folder ($XDG_DATA_HOME and $HOME are unset)";
    return false;
  }
  std::string mime =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" + xmlEscape(type.mimeType) + "\">\n"
      "    <comment>" + xmlEscape(type.description) + "</comment>\n"
      "    <glob pattern=\"" + xmlEscape(type.pattern) + "\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  std::string desktop =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" + oneLine(type.appName) + "\n"
      "Comment=" + oneLine(type.description) + "\n"
      "Exec=" + desktopExec(type.executable) + "\n"
      "MimeType=" + oneLine(type.mimeType) + ";\n"
      "NoDisplay=true\n"
      "Terminal=false\n";
  // The desktop entry is written only after the MIME package succeeded. If the entry fails, the
  // new package stays in place.
  return writeReplacing(joinPath(data, "mime/packages/" + type.appId + ".xml"), mime, error) &&
         writeReplacing(joinPath(data, "applications/" + type.appId + ".desktop"), desktop, error);
}

}  // namespace orvex::platform
