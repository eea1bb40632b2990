/*
 * Gives the module's ids and texts in the current language. An id first goes through the pair
 * table, which leads to its Japanese or English twin, and the twin is then looked up among the
 * texts; whatever the module does not own is passed to the framework. Both tables are built at
 * their first use and kept until the program ends, so references to module texts stay valid.
 */
#include "modules/specan/app/strings.h"

#include "framework/core/sovbaseapp.h"
#include "framework/core/strings.h"
#include "platform/language.h"

namespace orvex::specan {
namespace {

const platform::BilingualIds& ids() {
  static const platform::BilingualIds table = [] {
    platform::BilingualIds t;
    // The first id of a pair is the odd, Japanese one and the English twin follows it directly.
    for (int id : {211, 301, 305, 303, 307, 309, 2205, 2207, 2301, 2121, 2123, 3605, 3613, 3607, 3609, 3611, 40101,
                   40109, 40103, 40105, 40107, 40201, 40203, 40205})
      t.add(id, id + 1);
    // Six message pairs, from 30011 with 30012 up to 30021 with 30022.
    for (int id = 30011; id <= 30021; id += 2) t.add(id, id + 1);
    return t;
  }();
  return table;
}

const platform::StringTable& texts() {
  static const platform::StringTable table{
      {2121, "校正"}, {2122, "Calibration"}, {2123, "OCS"}, {2124, "OCS"},
      {2205, "結果"}, {2206, "Result"}, {2207, "吸光度"}, {2208, "Absorbance"},
      {2301, "CmpAna"}, {2302, "CmpAna"},
      {3605, "透過率"}, {3606, "Transmittance"}, {3607, "結合比"}, {3608, "Couppling Ratio"},
      {3609, "過剰損失"}, {3610, "Excess Loss"}, {3611, "アイソレーション"}, {3612, "ISO"},
      {3613, "挿入損失"}, {3614, "Insertion Loss"},
      {40101, "透過率"}, {40102, "Transmittance"}, {40103, "結合比"}, {40104, "Couppling Ratio"},
      {40105, "過剰損失"}, {40106, "Excess Loss"}, {40107, "アイソレーション"}, {40108, "ISO"},
      {40109, "挿入損失"}, {40110, "Insertion Loss"},
      {40201, "データ"}, {40202, "Data"}, {40203, "リファレンス"}, {40204, "Reference"},
      {40205, "波長"}, {40206, "Wave"},
      {20003, "SOV SpectrumAnalyzer type ( *.SPA )|*.spa|"},
      {20004, "SOV SpectrumAnalyzer type ( *.SPA )|*.spa|"},
      {20103, "SOV File ( *.bip *.txp )|*.bip;*.txp||"},
      {20104, "SOV File ( *.bip *.txp )|*.bip;*.txp||"},
      {30011, "No. %d のファイバーを接続してください。\nよろしいですか?"},
      {30012, "Please connect the fiber of No. %d.\nOK?"},
      {30013, "校正データを保存しますか?"}, {30014, "Is calibration data saved?"},
      {30015, "校正測定を開始します。"}, {30016, "Calibration measurement is started."},
      {30017, "リファレンスデータを取得します。 \nよろしいですか?"}, {30018, "Reference data is acquired. \nOK?"},
      {30019, "校正データの取得を開始します。\nよろしいですか?"},
      {30020, "Acquisition of calibration data is started.\nOK?"},
      {30021, "光スイッチをチャンネル No. %d に切り替えられませんでした。"},
      {30022, "The optical switch could not be moved to channel No. %d."}};
  return table;
}

}  // namespace

int SelectBandviewResourceID(int id) {
  // Callers need not know who owns an id: one outside the pairs goes through the framework's map.
  if (!ids().contains(id)) return framework::SelectResourceID(id);
  return ids().map(id, framework::IsJapaneseLanguage() ? platform::Language::Japanese : platform::Language::English);
}

const std::string& LoadBandviewString(int id) {
  // The file filters are one text in both languages.
  const int mapped = (id == 20003 || id == 20004 || id == 20103 || id == 20104)
                         ? (framework::IsJapaneseLanguage() ? (id | 1) : ((id | 1) + 1))
                         : SelectBandviewResourceID(id);
  // A pair may have no text here, such as 211, which names a bar. The framework is then asked with
  // the id as it was given, not with the mapped one.
  if (texts().contains(mapped)) return texts().text(mapped);
  return framework::LoadFrameworkString(id);
}

int BandviewPairCount() {
  int n = 0;
  // Steps through the odd ids, because each pair begins with one; the bound lies above the highest
  // pair, 40205. The table above gives 30.
  for (int id = 1; id < 50000; id += 2)
    if (ids().contains(id) && ids().map(id, platform::Language::Japanese) == id) ++n;
  return n;
}

}  // namespace orvex::specan
