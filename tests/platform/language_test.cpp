/*
 * Checks how Japanese or English is chosen, and how ids and texts that exist in both languages are
 * looked up. The first test writes small INI files and changes the process environment, so guard
 * objects put the variables back when it ends. The other two work on tables built in place, with
 * the Japanese member of each pair first.
 */
#include "platform/language.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_folder.h"

namespace {

namespace plat = orvex::platform;
using orvex::test::TempFolder;
using plat::Language;

// Copies the variable's value at construction, because a later setenv may invalidate the pointer
// getenv returned, and restores it on destruction. A variable that was not set is unset again
// rather than left empty. Only the name's pointer is kept, so the name must outlive the guard, as
// a string literal does.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    had_ = v != nullptr;
    if (v) old_ = v;
  }
  ~EnvGuard() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

TEST(Language, RuleOfTheFactoryDefaultCopy) {
  // LC_ALL and LC_MESSAGES take precedence over LANG, so both are cleared below to let each row's
  // LANG decide.
  EnvGuard all("LC_ALL"), messages("LC_MESSAGES"), lang("LANG");
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  TempFolder dir;
  struct Case {
    const char* value;  // null: no Language key at all
    const char* locale;
    Language expect;
  } cases[] = {
      {"JAPANESE", "en_US.UTF-8", Language::Japanese},
      {"japan", "en_US.UTF-8", Language::Japanese},
      {"Japan", "C", Language::Japanese},
      {"JAPANES", "ja_JP.UTF-8", Language::English},  // any other text means English
      {"English", "ja_JP.UTF-8", Language::English},
      {"", "ja_JP.UTF-8", Language::Japanese},        // empty: the country code decides
      {"", "en_US.UTF-8", Language::English},
      {"", "en_JP.UTF-8", Language::Japanese},
      {nullptr, "ja", Language::Japanese},
      {nullptr, "C", Language::English},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string name = "Mod" + std::to_string(i++) + ".ini";
    // A null value writes no key, while "" writes "Language=" with nothing after it; both must
    // fall back to the locale.
    std::string text = c.value ? std::string("[Main]\r\nLanguage=") + c.value + "\r\n" : "[Main]\r\n";
    dir.write("FactoryDefault/" + name, text);
    ::setenv("LANG", c.locale, 1);
    // The deliverables name the copy with an upper-case extension.
    std::string copy = plat::factoryDefaultCopy(dir.path(), name.substr(0, name.size() - 4) + ".INI");
    EXPECT_EQ(plat::languageFromIni(copy), c.expect) << (c.value ? c.value : "(none)") << " " << c.locale;
  }
  EXPECT_EQ(plat::languageFromIni(""), Language::English);
}

TEST(Language, BilingualIdsMapEitherTwin) {
  // 145 is the Japanese id and 146 its English twin; either one maps to the id of the requested
  // language.
  plat::BilingualIds ids{{145, 146}, {137, 138}};
  EXPECT_EQ(ids.map(145, Language::English), 146);
  EXPECT_EQ(ids.map(146, Language::English), 146);
  EXPECT_EQ(ids.map(146, Language::Japanese), 145);
  EXPECT_EQ(ids.map(137, Language::Japanese), 137);
  EXPECT_EQ(ids.map(999, Language::English), 999);  // ids in no pair come back unchanged
  plat::StringTable strings{{145, "日本語の文"}, {146, "English text"}};
  EXPECT_EQ(strings.text(ids.map(145, Language::English)), "English text");
  EXPECT_EQ(strings.text(ids.map(146, Language::Japanese)), "日本語の文");
  EXPECT_EQ(strings.text(1), "");
}

TEST(Language, BilingualTextTableByKey) {
  enum class Key { Open, Close, Missing };
  // Missing has no row, so its lookup gives null, not the empty text StringTable gives for an
  // unknown id.
  static constexpr plat::BilingualEntry<Key> kTable[] = {{Key::Open, {"開く", "Open"}}, {Key::Close, {"閉じる", "Close"}}};
  // The lookup is a constant expression, so a table can be checked where it is written.
  static_assert(plat::bilingualText(kTable, Key::Close, false)[0] == 'C');
  EXPECT_STREQ(plat::bilingualText(kTable, Key::Open, true), "開く");
  EXPECT_STREQ(plat::bilingualText(kTable, Key::Close, false), "Close");
  EXPECT_EQ(plat::bilingualText(kTable, Key::Missing, true), nullptr);
  constexpr plat::BilingualText text{"閉", "close"};
  EXPECT_STREQ(text.in(Language::Japanese), "閉");
  EXPECT_STREQ(text.in(Language::English), "close");
}

}  // namespace
