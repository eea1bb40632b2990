/*
 * Chooses between Japanese and English and looks up resource ids and texts. languageFromIni reads
 * the choice from an ini file, such as the one factoryDefaultCopy locates, and falls back on
 * systemCountryCode; the resulting Language picks the twin in BilingualIds::map. StringTable is
 * independent of the language and goes by id alone.
 */
#include "language.h"

#include <cstdlib>
#include <string_view>

#include "files.h"
#include "profile.h"

namespace orvex::platform {

int systemCountryCode() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* n : names) {
    const char* v = std::getenv(n);
    // The first variable that is set and not empty decides alone: with LC_ALL=C and LANG=ja_JP the
    // answer is 1, as LANG is not reached.
    if (!v || !*v) continue;
    std::string_view s(v);
    std::string_view lang = s.substr(0, s.find_first_of("_.@"));
    size_t us = s.find('_');
    std::string_view territory = us == std::string_view::npos ? std::string_view{} : s.substr(us + 1, 2);
    return (equalsNoCase(lang, "ja") || equalsNoCase(territory, "JP")) ? 81 : 1;
  }
  return 1;
}

Language languageFromIni(const std::string& languageIni) {
  if (languageIni.empty()) return Language::English;
  std::string value = profileString(languageIni, "Main", "Language", "", 128);
  if (!value.empty())
    return equalsNoCase(value, "JAPANESE") || equalsNoCase(value, "JAPAN") ? Language::Japanese : Language::English;
  return systemCountryCode() == 81 ? Language::Japanese : Language::English;
}

std::string factoryDefaultCopy(const std::string& folder, const std::string& iniFileName) {
  std::string dir = joinPath(folder, "FactoryDefault");
  if (auto d = findNoCase(folder, "FactoryDefault")) dir = *d;
  return resolveNoCase(joinPath(dir, iniFileName));
}

BilingualIds::BilingualIds(std::initializer_list<std::pair<int, int>> pairs) {
  for (auto [ja, en] : pairs) add(ja, en);
}

void BilingualIds::add(int japaneseId, int englishId) {
  // Both ids lead to the same pair, so map needs one lookup whichever twin it is given. Adding an
  // id again replaces its earlier entry.
  twins_[japaneseId] = {japaneseId, englishId};
  twins_[englishId] = {japaneseId, englishId};
}

int BilingualIds::map(int id, Language language) const {
  auto it = twins_.find(id);
  if (it == twins_.end()) return id;
  return language == Language::Japanese ? it->second.first : it->second.second;
}

StringTable::StringTable(std::initializer_list<std::pair<int, const char*>> entries) {
  for (auto [id, t] : entries) texts_[id] = t;
}

const std::string& StringTable::text(int id) const {
  // A static string, because the function returns a reference that must outlive the call.
  static const std::string empty;
  auto it = texts_.find(id);
  return it == texts_.end() ? empty : it->second;
}

}  // namespace orvex::platform
