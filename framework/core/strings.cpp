/*
 * Holds the framework's texts in Japanese and English and picks the one for the current language.
 * One table couples each Japanese id with its English twin, the other gives texts by id. A lookup
 * first turns the id into the twin of the current language and then fetches its text, so callers
 * may pass either twin. Both tables are built on first use and not changed afterwards.
 */
#include "framework/core/strings.h"

#include "framework/core/sovbaseapp.h"
#include "platform/language.h"

namespace orvex::framework {
namespace {

// A function-local static is initialised once, even when several threads arrive together, so no
// lock is needed here.
const platform::BilingualIds& ids() {
  static const platform::BilingualIds table = [] {
    platform::BilingualIds t{{201, 202}, {207, 208}, {205, 206}, {111, 112}, {109, 110}, {105, 106}, {107, 108},
                             {103, 104}, {101, 102}, {10015, 10016}};
    // Step 2 walks the Japanese ids alone: 2101 to 2111 gives the six pairs 2101/2102 up to
    // 2111/2112.
    for (int id = 2101; id <= 2111; id += 2) t.add(id, id + 1);
    for (int id = 2201; id <= 2215; id += 2) t.add(id, id + 1);
    for (int id : {20001, 20003, 20005, 30001, 30003, 30005}) t.add(id, id + 1);
    for (int id = 30101; id <= 30113; id += 2) t.add(id, id + 1);
    t.add(131, 132);
    t.add(215, 216);
    return t;
  }();
  return table;
}

const platform::StringTable& texts() {
  static const platform::StringTable table{
      {2101, "測定(&A)"}, {2102, "Measure(&A)"}, {2103, "モニタ(&M)"}, {2104, "Monitor(&M)"},
      {2105, "リファレンス(&R)"}, {2106, "Reference(&R)"}, {2107, "ダーク(&D)"}, {2108, "Dark(&D)"},
      {2109, "設定..."}, {2110, "Setup..."}, {2111, "停止"}, {2112, "Stop"},
      {2201, "データ"}, {2202, "Data"}, {2203, "リファレンス"}, {2204, "Reference"},
      {2205, "結果"}, {2206, "Result"}, {2207, "吸光度"}, {2208, "Absorbance"},
      {2209, "時間"}, {2210, "Time"}, {2211, "3D"}, {2212, "3D"},
      {2213, "xy"}, {2214, "xy"}, {2215, "Lab/Luv"}, {2216, "Lab/Luv"},
      {20001, "設定ファイルの検索 ( *.JDG )|*.JDG||"}, {20002, "Find Setup File ( *.JDG )|*.JDG||"},
      {20005, "SOV TXP 形式 ( *.TXP )|*.txp|SOV BIP 形式 ( *.BIP )|*.bip|SOV TXT 形式 ( *.TXT )|*.txt||"},
      {20006, "SOV TXP type ( *.TXP )|*.txp|SOV BIP type ( *.BIP )|*.bip|SOV TXT type ( *.TXT )|*.txt||"},
      {20007, "SOV ComparisonAnalysis type ( *.cmp )|*.cmp|"},
      {30001, "この操作は生データを変更します。\nよろしいですか?"}, {30002, "This operation will change a raw data.\nOK?"},
      {30003, "\"Find\" パラメータにより測定を終了しました"},
      {30004, "Measurement is terminated by \"Find\" parameter"},
      {30005, "この操作は現在のスペクトルデータを消去します\nよろしいですか?"},
      {30006, "This operation will erase a current spectrum data\nOK?"},
      {30101, "DLL ロードエラー [ %s ]"}, {30102, "DLL Load Error [ %s ]"},
      {30103, "データの取得に失敗しました"}, {30104, "Get data failure"},
      {30105, "データの保存に失敗しました"}, {30106, "Save data failure"},
      {30107, "パラメータが不正です"}, {30108, "Invalid Parameter"},
      {30109, "Please choose only one spectrum."}, {30110, "Please choose only one spectrum."},
      {30111, "編集エラー"}, {30112, "Edit error"},
      {30113, "先にリファレンスデータを取得してください。"}, {30114, "Please get a reference data first."}};
  return table;
}

}  // namespace

// The language is asked on each call, so a switch takes effect at the next lookup: 2102 becomes
// 2101 under Japanese and stays 2102 under English.
int SelectResourceID(int id) {
  return ids().map(id, IsJapaneseLanguage() ? platform::Language::Japanese : platform::Language::English);
}

const std::string& LoadFrameworkString(int id) { return texts().text(SelectResourceID(id)); }

int ResourcePairCount() {
  // Every pair is counted once by its Japanese (odd) id.
  int n = 0;
  // An id counts only when it is its pair's own Japanese side, so a pair must start with an odd id
  // below 40000 to be seen; the table above gives 39.
  for (int id = 1; id < 40000; id += 2)
    if (ids().contains(id) && ids().map(id, platform::Language::Japanese) == id) ++n;
  return n;
}

}  // namespace orvex::framework
