// User-interface language and bilingual resources.
//
// Each deliverable takes its language from key Language of section [Main] in the copy of
// its own ini file in the "FactoryDefault" folder next to it: "JAPANESE" or "JAPAN" (any
// case) mean Japanese, any other non-empty text English. When the value is empty or
// missing, the system's country code decides: 81 means Japanese. On Linux the country code
// stands for the locale (LC_ALL, LC_MESSAGES, LANG in that order): a Japanese language or
// territory ("ja_JP.UTF-8", "ja", "en_JP") gives 81, anything else 1.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>

#include "export.h"

namespace orvex::platform {

enum class Language { Japanese, English };

// A text in both languages (UTF-8): the one form in which the deliverables keep the texts
// of their menus, bars and dialogs.
struct BilingualText {
  const char* japanese;
  const char* english;
  constexpr const char* in(bool japaneseLanguage) const { return japaneseLanguage ? japanese : english; }
  constexpr const char* in(Language language) const { return in(language == Language::Japanese); }
};

// One entry of a table of bilingual texts named by key (usually an enum).
template <typename Key>
struct BilingualEntry {
  Key key;
  BilingualText text;
};

// The text of key in a table of bilingual texts, in the language asked for; null when the
// table has no such key.
template <typename Key, std::size_t N>
constexpr const char* bilingualText(const BilingualEntry<Key> (&table)[N], Key key, bool japaneseLanguage) {
  for (const BilingualEntry<Key>& entry : table)
    if (entry.key == key) return entry.text.in(japaneseLanguage);
  return nullptr;
}

ORVEX_PLATFORM_API int systemCountryCode();

// The language rule applied to a language ini; an empty path means English.
ORVEX_PLATFORM_API Language languageFromIni(const std::string& languageIni);

// The path of a deliverable's language ini: folder + "FactoryDefault/" + iniFileName,
// matched without regard to case.
ORVEX_PLATFORM_API std::string factoryDefaultCopy(const std::string& folder, const std::string& iniFileName);

// A deliverable's table of (Japanese id, English id) pairs: maps either twin to the twin
// of the language; ids in no pair come back unchanged.
class ORVEX_PLATFORM_API BilingualIds {
 public:
  BilingualIds() = default;
  BilingualIds(std::initializer_list<std::pair<int, int>> pairs);
  void add(int japaneseId, int englishId);
  int map(int id, Language language) const;
  bool contains(int id) const { return twins_.count(id) > 0; }

 private:
  // id -> (japanese, english) of its pair
  std::unordered_map<int, std::pair<int, int>> twins_;
};

// A deliverable's string table: resource id -> UTF-8 text.
class ORVEX_PLATFORM_API StringTable {
 public:
  StringTable() = default;
  StringTable(std::initializer_list<std::pair<int, const char*>> entries);
  void add(int id, std::string text) { texts_[id] = std::move(text); }
  // The text of id; empty when there is none.
  const std::string& text(int id) const;
  bool contains(int id) const { return texts_.count(id) > 0; }

 private:
  std::unordered_map<int, std::string> texts_;
};

}  // namespace orvex::platform
