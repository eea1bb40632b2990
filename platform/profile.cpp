/*
 * Ini settings are handled as plain lists of text lines. A read loads the file, finds the
 * section's range and then the key's line in it; a write makes the same search through
 * EditedLines, changes the list and stores it, either in the file or in this thread's open
 * ProfileWriteBatch. One process-wide mutex covers loading, editing and saving, and the helpers
 * that load or save expect their caller to hold it. ProfileSnapshot loads once and then answers
 * from its own indexed lines without the mutex.
 */
#include "profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <set>
#include <sstream>

#include "cnumber.h"
#include "files.h"

namespace orvex::platform {
namespace {

// One mutex serves all files. It is not recursive, so a function that holds it may call lookup,
// sectionLinesLocked or loadLines, but not a public function that locks it again; that would
// deadlock.
std::mutex& profileLock() {
  static std::mutex m;
  return m;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Takes off one matching pair and leaves the blanks inside it. The size check keeps a lone quote
// character from counting as both ends; "a' with unlike quotes comes back unchanged.
std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The lines of a settings file; refused when the file is there but cannot be read as one
// (it reads as empty then, and is not written).
struct FileLines {
  std::vector<std::string> lines;
  bool refused = false;
};

// Said once per file and cause in this process (the settings are read key by key).
void reportRefusal(const std::string& path, const std::string& why) {
  // This set has no lock of its own; it relies on the callers of loadLines holding profileLock.
  static std::set<std::string> reported;
  noteFileRefused(path, why);
  if (reported.insert(path + '\n' + why).second)
    std::fprintf(stderr, "Settings file %s: %s; it is not read or written\n", path.c_str(), why.c_str());
}

FileLines loadLines(const std::string& path) {
  FileLines out;
  std::string all, why;
  if (!readRegularFile(path, all, &why, kMaxProfileBytes)) {
    // A file that is not there reads as empty (a write creates it); anything else there is
    // refused.
    struct stat st {};
    // ENOTDIR counts as missing too: a parent in the path is not a folder. As stat follows links,
    // a link to a missing target also reads as empty, while a loop of links fails with ELOOP and
    // is refused.
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return out;
    out.refused = true;
    reportRefusal(path, why);
    return out;
  }
  std::vector<std::string>& lines = out.lines;
  size_t start = 0;
  // Skips a UTF-8 byte order mark; left in place it would stand before the first "[" and that
  // section header would not be recognised.
  if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  while (start < all.size()) {
    size_t nl = all.find('\n', start);
    size_t end = nl == std::string::npos ? all.size() : nl;
    size_t stop = end;
    if (stop > start && all[stop - 1] == '\r') --stop;
    lines.emplace_back(all.substr(start, stop - start));
    // Text after the last newline is still a line, but a closing newline adds no empty one:
    // "a\r\nb" gives two lines and "a\r\n" gives one.
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

// Every line gets CR LF, the last included, so the first write to a file with bare LF ends
// converts all of it.
bool saveLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  // Settings are written often, key by key: replaced safely, without a flush to disk each time.
  return replaceFileContents(path, text.data(), text.size(), false);
}

}  // namespace

struct ProfileWriteBatch::State {
  // file is the name exactly as the caller gave it, which batchFor compares character by
  // character; path is the resolved name that gets written. A write that spells the name in
  // another case therefore goes past the batch to the file.
  std::string file, path;
  std::vector<std::string> lines;
  bool refused = false;  // the file is there but was refused: never written
  bool dirty = false;
  State* previous = nullptr;
};

namespace {

// The innermost batch of this thread, linked to outer ones through previous. batchFor looks at
// this one alone, so writes to an outer batch's file go straight to disk while an inner batch for
// another file is open.
thread_local ProfileWriteBatch::State* t_batch = nullptr;

// The batch of this thread that takes writes to file, or null.
ProfileWriteBatch::State* batchFor(const std::string& file) { return t_batch && t_batch->file == file ? t_batch : nullptr; }

// The lines a write changes: the batch's when this thread batches writes to file (the
// change is kept there), else the file's own, written back by store. Called under the lock.
// A file that is there but refused is not written (refused).
struct EditedLines {
  explicit EditedLines(const std::string& file) : batch(batchFor(file)) {
    if (batch) {
      refused = batch->refused;
      return;
    }
    path = resolveNoCase(file);
    FileLines loaded = loadLines(path);
    own = std::move(loaded.lines);
    refused = loaded.refused;
  }
  // In a batch this is the batch's own list, so an edit takes effect at once and store has just
  // the dirty mark left to set.
  std::vector<std::string>& lines() { return batch ? batch->lines : own; }
  bool store() {
    if (!batch) return saveLines(path, own);
    // Success here means the change is kept in memory; a failure to write the file shows up later,
    // in flush.
    batch->dirty = true;
    return true;
  }
  ProfileWriteBatch::State* batch;
  std::string path;
  std::vector<std::string> own;
  bool refused = false;
};

// The name of a section header line, or nothing.
bool sectionName(std::string_view line, std::string_view& name) {
  // Text after the bracket is ignored: "[ Main ] x" gives "Main", and "[]" gives an empty name.
  // The name is a view into the line and is valid only as long as the line's text is.
  line = trim(line);
  if (line.empty() || line.front() != '[') return false;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = trim(line.substr(1, close - 1));
  return true;
}

// Both parts are views into the line that was split, so they must be copied before that line is
// changed or destroyed.
struct KeyLine {
  std::string_view key, value;
  bool hasEquals = false;
};

KeyLine splitKey(std::string_view line) {
  KeyLine k;
  // The first "=" divides the line, so a value may contain more of them: "path = a=b" gives key
  // "path" and value "a=b".
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    k.key = trim(line);
    return k;
  }
  k.key = trim(line.substr(0, eq));
  k.value = trim(line.substr(eq + 1));
  k.hasEquals = true;
  return k;
}

// Index range [begin, end) of the body lines of a section; begin points at the header.
struct Range {
  size_t header = std::string::npos, end = 0;
  bool found() const { return header != std::string::npos; }
};

// The first header that matches opens the range and the next header of any name closes it. For
// "[A]", "x=1", "[B]" a search for "a" gives header 0 and end 2; the last section ends at the end
// of the list.
Range findSection(const std::vector<std::string>& lines, std::string_view section) {
  Range r;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (!sectionName(lines[i], name)) continue;
    if (!r.found()) {
      if (equalsNoCase(name, section)) r.header = i;
    } else {
      r.end = i;
      return r;
    }
  }
  if (r.found()) r.end = lines.size();
  return r;
}

size_t findKey(const std::vector<std::string>& lines, const Range& r, std::string_view key) {
  for (size_t i = r.header + 1; i < r.end; ++i) {
    KeyLine k = splitKey(lines[i]);
    // A line without "=" is never a key, so a bare word equal to the key does not hide a later
    // "key=value" line.
    if (k.hasEquals && equalsNoCase(k.key, key)) return i;
  }
  return std::string::npos;
}

// Needs profileLock held. It loads the file afresh on each call, so it sees other programs'
// changes but not the writes still waiting in a batch. out is left alone when the section or key
// is missing.
bool lookup(const std::string& file, std::string_view section, std::string_view key, std::string& out) {
  auto lines = loadLines(resolveNoCase(file)).lines;
  Range r = findSection(lines, section);
  if (!r.found()) return false;
  size_t i = findKey(lines, r, key);
  if (i == std::string::npos) return false;
  out = std::string(unquote(splitKey(lines[i]).value));
  return true;
}

std::vector<std::string> sectionLinesLocked(const std::string& file, std::string_view section) {
  std::vector<std::string> out;
  auto lines = loadLines(resolveNoCase(file)).lines;
  Range r = findSection(lines, section);
  if (!r.found()) return out;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    KeyLine k = splitKey(lines[i]);
    // Drops blank lines but keeps "=x", whose key is empty. Blanks around the "=" go, while quotes
    // around the value stay: a = "b" comes out as a="b".
    if (k.key.empty() && !k.hasEquals) continue;
    std::string line(k.key);
    if (k.hasEquals) {
      line += '=';
      line += k.value;
    }
    out.push_back(std::move(line));
  }
  return out;
}

// Packs lines into "a\0b\0\0" within size bytes; returns the bytes before the final zero.
size_t packLines(const std::vector<std::string>& items, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  size_t pos = 0;
  for (const auto& s : items) {
    size_t room = size - 1 - pos;  // keep one byte for the closing zero
    if (room <= 1) break;
    // One byte of room is held back for the entry's own zero. With size 6, "ab" and "cd" become
    // "ab\0c\0\0": after "ab" two bytes of room remain, so "cd" is cut to "c" and 5 is returned.
    size_t n = std::min(s.size(), room - 1);
    std::memcpy(buffer + pos, s.data(), n);
    pos += n;
    buffer[pos++] = '\0';
    if (n < s.size()) break;
  }
  // Without entries the block still needs two zero bytes; the size is at least 2 by now, so they
  // fit, and the result is 1.
  if (pos == 0) buffer[pos++] = '\0';
  buffer[pos] = '\0';
  return pos;
}

}  // namespace

std::string profileString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def, size_t maxChars) {
  std::string value;
  {
    std::lock_guard<std::mutex> g(profileLock());
    // The default stands in for a missing key only; a key with an empty value gives an empty
    // string. The default is trimmed but keeps its quotes, unlike a value from the file.
    if (!lookup(file, section, key, value)) value = std::string(trim(def));
  }
  if (maxChars > 0 && value.size() > maxChars - 1) value.resize(maxChars - 1);
  return value;
}

size_t profileString(const std::string& file, const char* section, const char* key, const char* def, char* buffer,
                     size_t size) {
  if (!buffer || size == 0) return 0;
  std::vector<std::string> items;
  // A null section asks for the list of section names and a null key for the section's keys, both
  // packed as zero-terminated entries. No lock is held here, as the functions called take it
  // themselves.
  if (!section) {
    items = profileSectionNames(file);
  } else if (!key) {
    for (auto& [k, v] : profileSectionPairs(file, section)) items.push_back(k);
  } else {
    // Passing size as the limit cuts the text to size - 1 bytes, which is what lets the copy below
    // include the terminator without overrunning the buffer.
    std::string v = profileString(file, section, key, def ? def : "", size);
    std::memcpy(buffer, v.c_str(), v.size() + 1);
    return v.size();
  }
  return packLines(items, buffer, size);
}

int profileTextToInt(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  constexpr long long kBeyond = 1LL << 32;  // beyond an int either way: where the digits stop counting
  long long v = 0;
  // Capping at 2^32 on each step keeps v * 10 from overflowing however many digits follow, and
  // still lies outside an int, so "-99999999999" clamps to INT_MIN. "12px" gives 12; "- 5" gives
  // 0, because the blank after the sign ends the number.
  for (; *p >= '0' && *p <= '9'; ++p) v = std::min(kBeyond, v * 10 + (*p - '0'));
  return clampToField<int>(negative ? -v : v);
}

bool profileTextToDouble(const std::string& text, double& value) {
  const double v = text.empty() ? 0.0 : parseDoubleC(text.c_str());
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

int profileInt(const std::string& file, const std::string& section, const std::string& key, int def) {
  std::string value;
  {
    std::lock_guard<std::mutex> g(profileLock());
    if (!lookup(file, section, key, value)) return def;
  }
  if (value.empty()) return def;
  return profileTextToInt(value);
}

// The lock is held from loading to storing, so no other write in this process can come between and
// be lost. The range and key index are positions in the list as loaded, so each branch makes its
// change and stores without using them again.
bool writeProfileString(const std::string& file, const char* section, const char* key, const char* value) {
  if (!section) return false;
  std::lock_guard<std::mutex> g(profileLock());
  EditedLines edit(file);
  if (edit.refused) return false;
  std::vector<std::string>& lines = edit.lines();
  Range r = findSection(lines, section);
  if (!key) {
    // Deleting what is not there succeeds without a store, so the file is neither created nor
    // rewritten.
    if (!r.found()) return true;
    lines.erase(lines.begin() + static_cast<long>(r.header), lines.begin() + static_cast<long>(r.end));
    return edit.store();
  }
  if (!r.found()) {
    if (!value) return true;
    // Sets the new section off with an empty line, unless the list is empty or already ends in a
    // blank line.
    if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
    lines.emplace_back("[" + std::string(section) + "]");
    lines.emplace_back(std::string(key) + "=" + value);
    return edit.store();
  }
  size_t i = findKey(lines, r, key);
  if (!value) {
    if (i == std::string::npos) return true;
    lines.erase(lines.begin() + static_cast<long>(i));
    return edit.store();
  }
  if (i != std::string::npos) {
    // Keeps the key as the file spells it and drops the blanks around "=": writing NAME over "Name
    // = old" gives "Name=new". The new text is complete before it replaces the line, since the key
    // is a view into that line.
    lines[i] = std::string(splitKey(lines[i]).key) + "=" + value;
  } else {
    // Steps back over the blank lines at the section's end so that the new key joins the others.
    // For "[A]", "x=1", "", "[B]" the end is 3 and the key goes in at 2; the lower bound keeps it
    // below the header.
    size_t at = r.end;
    while (at > r.header + 1 && trim(lines[at - 1]).empty()) --at;
    lines.insert(lines.begin() + static_cast<long>(at), std::string(key) + "=" + value);
  }
  return edit.store();
}

std::vector<std::string> profileSectionLines(const std::string& file, const std::string& section) {
  std::lock_guard<std::mutex> g(profileLock());
  return sectionLinesLocked(file, section);
}

size_t profileSection(const std::string& file, const char* section, char* buffer, size_t size) {
  if (!section) return packLines({}, buffer, size);
  return packLines(profileSectionLines(file, section), buffer, size);
}

std::vector<std::pair<std::string, std::string>> profileSectionPairs(const std::string& file,
                                                                     const std::string& section) {
  std::vector<std::pair<std::string, std::string>> out;
  // Takes the lines without holding the lock, which profileSectionLines acquires. Repeated keys
  // all appear in the result, whereas a lookup gives the first of them.
  for (const auto& line : profileSectionLines(file, section)) {
    KeyLine k = splitKey(line);
    if (k.hasEquals) out.emplace_back(std::string(k.key), std::string(unquote(k.value)));
  }
  return out;
}

bool writeProfileSection(const std::string& file, const std::string& section, const std::vector<std::string>& body) {
  std::lock_guard<std::mutex> g(profileLock());
  EditedLines edit(file);
  if (edit.refused) return false;
  std::vector<std::string>& lines = edit.lines();
  Range r = findSection(lines, section);
  std::vector<std::string> block;
  block.push_back("[" + section + "]");
  block.insert(block.end(), body.begin(), body.end());
  // The section keeps its place in the file, but everything up to the next header is replaced,
  // comments and trailing blank lines included. The header takes the caller's spelling, and an
  // empty body leaves just the header.
  if (r.found()) {
    lines.erase(lines.begin() + static_cast<long>(r.header), lines.begin() + static_cast<long>(r.end));
    lines.insert(lines.begin() + static_cast<long>(r.header), block.begin(), block.end());
  } else {
    if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
    lines.insert(lines.end(), block.begin(), block.end());
  }
  return edit.store();
}

ProfileWriteBatch::ProfileWriteBatch(const std::string& file) : state_(new State) {
  std::lock_guard<std::mutex> g(profileLock());
  state_->file = file;
  // The name is resolved once, so every flush of this batch writes the same path. The lines are a
  // copy from this moment: a flush also overwrites whatever others wrote to the file since.
  state_->path = resolveNoCase(file);
  FileLines loaded = loadLines(state_->path);
  state_->lines = std::move(loaded.lines);
  state_->refused = loaded.refused;
  state_->previous = t_batch;
  t_batch = state_;
}

ProfileWriteBatch::~ProfileWriteBatch() {
  // Must come before the lock is taken, because flush takes the same mutex. Its result is lost
  // here, so a caller who needs to know whether the file was written calls flush first.
  flush();
  std::lock_guard<std::mutex> g(profileLock());
  // t_batch belongs to the running thread, so a batch must be destroyed on the thread that made
  // it, inner batches before outer ones; otherwise a thread would keep pointing at a deleted
  // state.
  if (t_batch == state_) t_batch = state_->previous;
  delete state_;
}

bool ProfileWriteBatch::flush() {
  std::lock_guard<std::mutex> g(profileLock());
  if (!state_->dirty) return true;
  // Cleared before the save, so a failure is reported once: a further flush returns true without
  // writing until another write marks the batch again.
  state_->dirty = false;
  if (state_->refused) return false;
  return saveLines(state_->path, state_->lines);
}

std::vector<std::string> profileSectionNames(const std::string& file) {
  std::lock_guard<std::mutex> g(profileLock());
  std::vector<std::string> out;
  for (const auto& l : loadLines(resolveNoCase(file)).lines) {
    std::string_view name;
    // The name is a view into the loaded line and is copied into the result before the lines go
    // away. A section that occurs twice is listed twice.
    if (sectionName(l, name)) out.emplace_back(name);
  }
  return out;
}

bool writeProfileBool(const std::string& file, const std::string& section, const std::string& key, bool value) {
  return writeProfileString(file, section.c_str(), key.c_str(), value ? "TRUE" : "FALSE");
}

bool profileBool(const std::string& file, const std::string& section, const std::string& key, bool def) {
  // Any other text is false even when def is true, so "1", "yes" and an empty value all read as
  // false.
  return equalsNoCase(profileString(file, section, key, def ? "TRUE" : "FALSE", 256), "TRUE");
}

bool writeProfileInt(const std::string& file, const std::string& section, const std::string& key, int value) {
  return writeProfileString(file, section.c_str(), key.c_str(), strformatC("%d", value).c_str());
}

bool writeProfileDouble(const std::string& file, const std::string& section, const std::string& key, double value,
                        const char* format) {
  // The format has to consume exactly one double, the sole argument passed; null selects "%g".
  return writeProfileString(file, section.c_str(), key.c_str(), strformatC(format ? format : "%g", value).c_str());
}

double profileDouble(const std::string& file, const std::string& section, const std::string& key, double def) {
  // The default as a missing key gives it: printed "%g" and read back.
  const std::string defText = strformatC("%g", def);
  // The default goes through text so that a missing key gives what "%g" would have stored:
  // 0.1234567 becomes "0.123457", and the result is 0.123457.
  const std::string text = profileString(file, section, key, defText, 256);
  const double fallback = parseDoubleC(defText.c_str());
  double value = fallback;
  return profileTextToDouble(text, value) ? value : fallback;
}

bool writeProfileRect(const std::string& file, const std::string& section, const std::string& key,
                      const ProfileRect& r) {
  return writeProfileString(file, section.c_str(), key.c_str(),
                            strformatC("%d,%d,%d,%d", r.left, r.top, r.width, r.height).c_str());
}

bool profileRect(const std::string& file, const std::string& section, const std::string& key, ProfileRect& out) {
  std::string text;
  {
    std::lock_guard<std::mutex> g(profileLock());
    if (!lookup(file, section, key, text)) return false;
  }
  // Scanned into a local so that a partial match leaves out untouched: "10,20,300" fills three
  // fields and returns false.
  ProfileRect r;
  if (scanC(text.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.width, &r.height) != 4) return false;
  out = r;
  return true;
}

// Section name (lower case) -> its first header line; the body runs to the next header.
struct ProfileSnapshot::Index {
  std::unordered_map<std::string, Range> sections;
};

namespace {
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  // The cast matters, since tolower is undefined for negative char values, which bytes of UTF-8
  // text can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

// Builds in one pass the ranges findSection would find one by one. The lock is released after
// loading, as the rest works on the snapshot's own lines.
ProfileSnapshot::ProfileSnapshot(const std::string& file) : index_(new Index) {
  {
    std::lock_guard<std::mutex> g(profileLock());
    lines_ = loadLines(resolveNoCase(file)).lines;
  }
  std::string current;
  bool open = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    if (!sectionName(lines_[i], name)) continue;
    if (open) index_->sections[current].end = i;
    // Closes the section at any header, even a duplicate that is then skipped. For "[A]", "x=1",
    // "[a]", "y=2", "[B]" section a keeps end 2; left open, it would be stretched to 4 at "[B]"
    // and take in y.
    open = false;
    std::string key = lowerAscii(name);
    if (index_->sections.count(key)) continue;  // the first of duplicates wins
    Range r;
    r.header = i;
    // Holds for the last section; a following header moves it back.
    r.end = lines_.size();
    index_->sections.emplace(key, r);
    current = key;
    open = true;
  }
}

// Defined in this file because Index is complete only here, and delete needs the full type to run
// its destructor.
ProfileSnapshot::~ProfileSnapshot() { delete index_; }

// Needs no lock: the lines and the index do not change after construction, so several threads may
// look up at once.
bool ProfileSnapshot::lookup(const std::string& section, const std::string& key, std::string& value) const {
  auto it = index_->sections.find(lowerAscii(section));
  if (it == index_->sections.end()) return false;
  size_t i = findKey(lines_, it->second, key);
  if (i == std::string::npos) return false;
  value = std::string(unquote(splitKey(lines_[i]).value));
  return true;
}

std::string ProfileSnapshot::string(const std::string& section, const std::string& key, const std::string& def) const {
  std::string value;
  if (!lookup(section, key, value)) value = std::string(trim(def));
  return value;
}

int ProfileSnapshot::integer(const std::string& section, const std::string& key, int def) const {
  std::string value;
  // As in profileInt, an empty value gives the default, while text without leading digits, such as
  // "abc", gives 0.
  if (!lookup(section, key, value) || value.empty()) return def;
  return profileTextToInt(value);
}

}  // namespace orvex::platform
