/*
 * Reads, lists and extends the text files of standard LEDs, and turns a luminous value into the
 * radiant one behind it. Both the listing and the path building pass the folder setting through
 * StandardFolder first, so they agree on the folder. A file's text runs from ReadStandardLed
 * through the line reader to the coefficient on its last history line, the place where
 * AppendHistory adds a new one. Failures come back as an empty optional, an empty list, false or 0
 * and are not thrown from here on purpose.
 */
#include "modules/dazu/dialogs/standard_led.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "framework/numeric/deltalambda.h"
#include "colour_tables.h"
#include "platform/cnumber.h"
#include "platform/files.h"

namespace orvex::dazu {

namespace {

// The largest standard file read (a few lines and a history of one line per Save).
constexpr size_t kMaxStandardBytes = 16u << 20;

// The next line of text from pos, without its LF and a CR before it; false at the end.
bool NextLine(std::string_view text, size_t& pos, std::string_view& line) {
  // Ends the walk once pos reaches the size, so a text ending in LF gives no extra empty line:
  // "a\n" gives "a" and then false.
  if (pos >= text.size()) return false;
  const size_t end = text.find('\n', pos);
  const size_t stop = end == std::string_view::npos ? text.size() : end;
  line = text.substr(pos, stop - pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos = end == std::string_view::npos ? text.size() : end + 1;
  return true;
}

}  // namespace

std::optional<double> PositiveNumber(std::string_view text) {
  // The parser needs a terminated string, which a view into the middle of a file's text is not.
  const std::string whole(text);  // read as far as it is a number (up to a NUL)
  const double v = platform::parseDoubleC(whole.c_str());
  // The finite test is needed on its own, as NaN would pass the comparison with 0.
  if (!std::isfinite(v) || v <= 0.0) return std::nullopt;
  return v;
}

StandardLedFile ParseStandardLed(std::string_view text, bool coefField) {
  StandardLedFile f;
  size_t pos = 0;
  std::string_view line;
  if (NextLine(text, pos, line)) f.line1 = line;
  if (NextLine(text, pos, line)) f.line2 = line;
  if (NextLine(text, pos, line)) f.line3 = line;
  std::string_view last;
  bool any = false;
  // Keeps the last line alone, so the newest history entry counts. A blank line at the end leaves
  // last empty, and no coefficient is read.
  while (NextLine(text, pos, line)) {
    last = line;
    any = true;
  }
  if (coefField && any && !last.empty()) {
    // The 7 characters are "coef = ". In "2024/01/05 09:30 coef = 1.234" the word is found at 17,
    // so the number is read from 24.
    const size_t at = last.find("coef");
    std::string_view number;
    if (at != std::string_view::npos)
      number = at + 7 < last.size() ? last.substr(at + 7) : std::string_view{};
    else
      number = last.size() > 6 ? last.substr(6) : std::string_view{};
    f.storedCoeff = PositiveNumber(number);
  }
  return f;
}

std::optional<StandardLedFile> ReadStandardLed(const std::string& path, bool coefField) {
  std::string text;
  if (!platform::readRegularFile(path, text, nullptr, kMaxStandardBytes)) return std::nullopt;
  return ParseStandardLed(text, coefField);
}

std::string StandardFolder(std::string_view setting) {
  std::string folder(setting);
  // Done before the trailing separators are dropped, so that a closing backslash goes too:
  // "data\led\" becomes "data/led". A lone "/" keeps its one character.
  std::replace(folder.begin(), folder.end(), '\\', '/');
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::vector<std::string> ListStandards(std::string_view folderSetting) {
  std::vector<std::string> names;
  std::error_code ec;
  const std::filesystem::path folder(StandardFolder(folderSetting));
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // A separate error code, so that an entry whose type cannot be read is skipped without ending
    // the listing.
    std::error_code ec2;
    if (!it->is_regular_file(ec2)) continue;
    const std::string file = it->path().filename().string();
    // The size test keeps size() - 4 from wrapping on short names. The comparison is
    // case-sensitive, so "A.TXT" is not listed.
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".txt") != 0) continue;
    names.push_back(file.substr(0, file.find('.')));
  }
  // The directory iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string StandardPath(std::string_view folderSetting, std::string_view name) {
  return platform::joinPath(StandardFolder(folderSetting), std::string(name) + ".txt");
}

std::string HistoryLine(const std::tm& t, double coefficient, bool watt) {
  return platform::strformatC(watt ? "%d/%02d/%02d %02d:%02d StandardCoeff2 = %.3f" : "%d/%02d/%02d %02d:%02d coef = %.3f",
                              t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, coefficient);
}

bool AppendHistory(const std::string& path, const std::string& line) {
  // Without O_CREAT a missing file fails here. O_NONBLOCK keeps the open from waiting on a pipe
  // that has no reader, and O_APPEND puts the line after what is already there.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  // Tests the opened descriptor, not the path, so the answer holds for the very file written
  // below.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const std::string out = line + "\r\n";
  size_t done = 0;
  // One write may take part of the bytes, so the loop goes on from done. A failure midway can
  // leave part of the line in the file.
  while (ok && done < out.size()) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // The close stands first so that it runs after a failed write too; its own failure also counts.
  ok = (::close(fd) == 0) && ok;
  return ok;
}

double StandardLiveValue(std::span<const double> x, std::span<const double> y, double v) {
  const size_t n = std::min(x.size(), y.size());
  if (n < 2 || !(x[0] < x[n - 1])) return 0.0;
  std::vector<double> gx, gy;
  framework::Rebin(std::vector<double>(x.begin(), x.begin() + static_cast<long>(n)),
                   std::vector<double>(y.begin(), y.begin() + static_cast<long>(n)), gx, gy, 1.0);
  const size_t m = std::min(gx.size(), gy.size());
  if (m < 2) return 0.0;
  size_t ref = 0;
  // Point 0 is the first candidate even when it lies outside 360..830. If the whole grid lies
  // outside, s stays 0 and the result is 0.
  double best = std::fabs(gx[0] - 555.0);
  for (size_t k = 0; k < m; ++k)
    if (gx[k] >= 360.0 && gx[k] <= 830.0 && std::fabs(gx[k] - 555.0) < best) {
      best = std::fabs(gx[k] - 555.0);
      ref = k;
    }
  const double yref = gy[ref];
  if (yref == 0.0 || !std::isfinite(yref)) return 0.0;
  const auto& cmf = colour::tables::kCmf5nm[0];
  // Points outside 360..830 keep 0 here and so add nothing to the final sum.
  std::vector<double> norm(m, 0.0);
  double s = 0.0;
  for (size_t k = 0; k < m; ++k) {
    if (gx[k] < 360.0 || gx[k] > 830.0) continue;
    norm[k] = gy[k] / yref;
    // Interpolates between the 5-nm rows b and b + 1: 557 nm gives b = 39, lk = 555 and a fraction
    // of 0.4. The cap of 93 makes 830 nm use row 94 with a fraction of 1 and not read past it.
    size_t b = std::min<size_t>(static_cast<size_t>((gx[k] - 360.0) / 5.0), 93);
    const double lk = 360.0 + 5.0 * static_cast<double>(b);
    const double ybar = cmf[b].y + (cmf[b + 1].y - cmf[b].y) * (gx[k] - lk) / 5.0;
    s += ybar * norm[k];
  }
  // Solves v = 683 a s for a, with 683 lm/W. The grid step is 1 nm, so the plain sums need no
  // width factor.
  const double a = s == 0.0 ? 0.0 : v / (683.0 * s);
  double r = 0.0;
  for (size_t k = 0; k < m; ++k) r += a * norm[k];
  return std::isfinite(r) ? r : 0.0;
}

}  // namespace orvex::dazu
