/*
 * Moves the host's settings between ini-style files and tagHOSTSETTING, and splits module sections
 * into tool entries. Text keys pass through one helper that bounds their length, and both module
 * lists go through ReadModuleSection and ParseModuleSection. The condition register is checked
 * against the folders on disk while it is read, so a stored name that no longer exists falls back
 * to the factory condition. The writers try all their keys and report failure if one of them
 * failed.
 */
#include "host/settings.h"

#include <dirent.h>

#include <cstring>

#include "platform/files.h"
#include "platform/profile.h"

namespace orvex::host {
namespace {

void copyField(char* field, size_t size, const std::string& text) {
  // Keeps one byte for the terminator: a 128-byte name field takes at most 127 bytes and longer
  // text is cut. A size of 0 would wrap around, so the field must have at least one byte.
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

std::string text(const std::string& ini, const char* section, const char* key, const std::string& def,
                 size_t chars) {
  return platform::profileString(ini, section, key, def, chars + 1);
}

bool exists(const std::string& path) { return platform::isFolder(path) || platform::isFile(path); }

}  // namespace

void tagTOOL_PARAM::setName(const std::string& name) { copyField(szName, sizeof szName, name); }
void tagTOOL_PARAM::setPath(const std::string& path) { copyField(szPath, sizeof szPath, path); }

bool operator==(const tagTOOL_PARAM& a, const tagTOOL_PARAM& b) {
  // Names and paths are compared up to their terminators, so leftover bytes behind a shorter text
  // do not matter.
  return a.nChannel == b.nChannel && std::strcmp(a.szName, b.szName) == 0 && std::strcmp(a.szPath, b.szPath) == 0 &&
         a.hModule == b.hModule && a.nCommandId == b.nCommandId && a.nHandle == b.nHandle &&
         a.hPanel == b.hPanel && std::memcmp(&a.rect, &b.rect, sizeof a.rect) == 0;
}

void ParseModuleSection(const char* sectionText, ToolList& list) {
  list.clear();
  if (!sectionText) return;
  // Each line ends in a NUL and an empty line ends the block. With "A=x\0B=y\0\0" the pointer goes
  // from offset 0 to 4 and then to 8, where the loop stops.
  for (const char* line = sectionText; *line && list.size() < kMaxModuleEntries; line += std::strlen(line) + 1) {
    const char* eq = std::strchr(line, '=');
    // Tested before the ";" check, so a commented line must also hold "=" and a value, or the
    // entries after it are not read.
    if (!eq || eq[1] == '\0') return;
    if (line[0] == ';') continue;
    tagTOOL_PARAM entry;
    // Splits at the first "=", so "Dev=a=b" gives the name "Dev" and the path "a=b".
    entry.setName(std::string(line, static_cast<size_t>(eq - line)));
    entry.setPath(eq + 1);
    list.push_back(entry);
  }
}

void ReadModuleSection(const std::string& ini, const char* section, ToolList& list) {
  // Zero-filled, so a section that yields nothing parses as an empty block and leaves the list
  // empty.
  std::vector<char> block(kModuleSectionSize, '\0');
  platform::profileSection(ini, section, block.data(), block.size());
  ParseModuleSection(block.data(), list);
}

void ReadHostSettings(const std::string& ini, tagHOSTSETTING& s) {
  // The values already in s serve as the defaults, so the caller should fill in its own defaults
  // before the call.
  s.softwareName = text(ini, "About", "SoftwareName", s.softwareName, 127);
  s.productNumber = text(ini, "About", "ProductNumber", s.productNumber, 127);
  s.supportOS = text(ini, "About", "SupportOS", s.supportOS, 127);
  s.copyRight = text(ini, "About", "CopyRight", s.copyRight, 127);
  // A look-up in two steps: ImageName holds the name of another key in the same section, and that
  // key holds the path. Without ImageName the path stays as it was.
  std::string imageKey = text(ini, "SplashImage", "ImageName", "", 255);
  s.splashImagePath = imageKey.empty() ? s.splashImagePath
                                       : text(ini, "SplashImage", imageKey.c_str(), s.splashImagePath, 259);
  ReadModuleSection(ini, "ORVEX_DEVICE", s.devices);
  s.dataName = text(ini, "Standard Measurement", "DataName", s.dataName, 259);
  s.monitorStart = platform::profileBool(ini, "Main", "MonitorStart", s.monitorStart);
  s.showMeasurementBar = platform::profileBool(ini, "Main", "ShowMeasurementBar", s.showMeasurementBar);
  s.showSelectBar = platform::profileBool(ini, "Main", "ShowSelectBar", s.showSelectBar);
  s.fileType = platform::profileInt(ini, "Main", "FileType", s.fileType);
}

void ReadModuleList(const std::string& ini, tagHOSTSETTING& s) {
  ReadModuleSection(ini, "ORVEX_APPLICATION", s.modules);
  s.startApplication = platform::profileInt(ini, "ApplicationEx", "StartApplication", 0);
}

bool WriteMainKeys(const std::string& ini, const tagHOSTSETTING& s) {
  bool ok = platform::writeProfileBool(ini, "Main", "ShowMeasurementBar", s.showMeasurementBar);
  // The write stands before "&& ok" so that it still runs after an earlier key has failed; the
  // other order would skip it.
  ok = platform::writeProfileBool(ini, "Main", "ShowSelectBar", s.showSelectBar) && ok;
  return platform::writeProfileInt(ini, "Main", "FileType", s.fileType) && ok;
}

bool WriteModuleList(const std::string& ini, const tagHOSTSETTING& s) {
  bool ok = true;
  // Modules that did not load are passed over; nothing is written for them here.
  for (const tagTOOL_PARAM& m : s.modules)
    if (m.hModule) ok = platform::writeProfileString(ini, "ORVEX_APPLICATION", m.szName, m.szPath) && ok;
  return platform::writeProfileInt(ini, "ApplicationEx", "StartApplication", s.startApplication) && ok;
}

bool IsConditionName(const std::string& name) { return ConditionNameProblem(name).empty(); }

std::string ConditionNameProblem(const std::string& name, bool japanese) {
  if (name.empty()) return japanese ? "名前が空です。" : "The name is empty.";
  if (name == "." || name == "..")
    return "\"" + name + (japanese ? "\" はフォルダーを指す名前です。" : "\" names a folder, not a condition.");
  if (name.find_first_of("/\\") != std::string::npos)
    return japanese ? "名前に \"/\" や \"\\\" は使えません。" : "A name may not hold \"/\" or \"\\\".";
  return {};
}

void ReadConditionRegister(const std::string& registerPath, const std::string& settingRoot, tagHOSTSETTING& s) {
  const char* section = "Selected setting";
  auto present = [&](const std::string& name) {
    // The name is checked first, so one with a separator or ".." is never joined to the root and
    // looked up outside it.
    return IsConditionName(name) && exists(platform::joinPath(settingRoot, name));
  };
  s.selectSetting = text(registerPath, section, "SelectSetting", kFactoryDefault, 127);
  if (!present(s.selectSetting)) s.selectSetting = kFactoryDefault;
  s.previousSetting = text(registerPath, section, "PreviousSetting", "", 127);
  // An empty name means there is no previous condition and stays empty; only a name that is set
  // but not present is replaced.
  if (!s.previousSetting.empty() && !present(s.previousSetting)) s.previousSetting = kFactoryDefault;
  s.startWaitTime = platform::profileInt(registerPath, section, "StartWaitTime", 10);
  s.previousStart = platform::profileBool(registerPath, section, "PreviousStart", false);

  s.conditions.clear();
  s.conditions.push_back(kFactoryDefault);
  // Lists the fixed word and not the stored name, so whoever takes a choice from this list must
  // translate it back through previousSetting.
  if (!s.previousSetting.empty()) s.conditions.push_back(kPreviousSetting);
  // If the root cannot be opened the list keeps just the entries made above. Folders follow in the
  // order readdir gives them, unsorted.
  if (DIR* dir = ::opendir(settingRoot.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != ".." && platform::isFolder(platform::joinPath(settingRoot, name)))
        s.conditions.push_back(name);
    }
    ::closedir(dir);
  }
}

bool WriteConditionRegister(const std::string& registerPath, const tagHOSTSETTING& s) {
  const char* section = "Selected setting";
  // The condition list is not stored, since ReadConditionRegister rebuilds it from the folders.
  bool ok = platform::writeProfileString(registerPath, section, "SelectSetting", s.selectSetting.c_str());
  ok = platform::writeProfileString(registerPath, section, "PreviousSetting", s.previousSetting.c_str()) && ok;
  ok = platform::writeProfileInt(registerPath, section, "StartWaitTime", s.startWaitTime) && ok;
  return platform::writeProfileBool(registerPath, section, "PreviousStart", s.previousStart) && ok;
}

}  // namespace orvex::host
