/*
 * Gives the module's texts in Japanese or English by resource id. Either twin of a pair may be
 * asked for: the id is first turned into the twin of the current language, then looked up in the
 * module's table, and what the table lacks is left to the framework. A new bilingual text needs
 * both its texts and an entry in one of the pair lists.
 */
#include "modules/flash/core/flash_strings.h"

#include <map>

#include "framework/core/sovbaseapp.h"
#include "framework/core/strings.h"

namespace orvex::flash {

namespace {
struct Pair {
  int japanese, english;
};
// The twins are not always neighbours (20103 goes with 20114), so the English id cannot be had by
// adding 1.
constexpr Pair kPairs[] = {{164, 165},     {1312, 1313},   {162, 163},     {1318, 1319},   {166, 167},
                           {20101, 20102}, {20103, 20114}, {30007, 30008}, {30009, 30010}, {2113, 2114}};
// The module's own texts that are no pair of the map: the language picks the twin.
constexpr Pair kOwn[] = {{20003, 20004}, {30117, 30118}, {30201, 30202}, {30203, 30204}, {30205, 30206}};

// Texts with %s are formats: both twins must keep the same number and order of placeholders.
const std::map<int, std::string>& texts() {
  static const std::map<int, std::string> t = {
      {164, "ディレイ"},
      {165, "Delay"},
      {1312, "ディレイ / シャッター"},
      {1313, "Delay / Shutter"},
      {162, "一時停止"},
      {163, "Pause"},
      {1318, "測定手順"},
      {1319, "Measurement Procedure"},
      {166, "スペクトル判定"},
      {167, "Spectrum Judgement"},
      {20101, "校正データ ( *.txp )|*.txp||"},
      {20102, "Calibration Data ( *.txp )|*.txp||"},
      {20103, "Delay Time Table(*.txt)|*.txt||"},
      {20114, "Delay Time Table(*.txt)|*.txt||"},
      {30007, "データ : %s\nリファレンス : %s\n二つの検出器の間の校正データを測定します。\nよろしいですか?"},
      {30008,
       "Data : %s\nReference : %s\nThis operation will make a calibration data measurement between two "
       "detectors\nOK?"},
      {30009, "選択した測定手順を削除します。\nよろしいですか?"},
      {30010, "This operation will delete a selected measurement process.\nOK?"},
      {2113, "ディレイ"},
      {2114, "Delay"},
      {20003, "SOV Flash type ( *.GTE )|*.gte|"},
      {20004, "SOV Flash type ( *.GTE )|*.gte|"},
      {30117, "ディレイジェネレータがディレイ %s を受け付けませんでした。"},
      {30118, "The delay generator did not accept the delay %s."},
      {30201, "データ名 :"},
      {30202, "DataName :"},
      {30203, "ディレイ時間 :"},
      {30204, "DelayTime :"},
      {30205, "ディレイ時間 : "},
      {30206, "DelayTime : "},
  };
  return t;
}
}  // namespace

int SelectFlashResourceID(int id) {
  const bool japanese = framework::IsJapaneseLanguage() != 0;
  for (const Pair& p : kPairs)
    if (id == p.japanese || id == p.english) return japanese ? p.japanese : p.english;
  // The ids of kOwn arrive here too, from LoadFlashString, and must come back unchanged for their
  // text to be found.
  return framework::SelectResourceID(id);
}

std::string LoadFlashString(int id) {
  const bool japanese = framework::IsJapaneseLanguage() != 0;
  // In English 30201 becomes 30202. The loop runs on after a match, so an id may stand in one pair
  // only.
  for (const Pair& p : kOwn)
    if (id == p.japanese || id == p.english) id = japanese ? p.japanese : p.english;
  id = SelectFlashResourceID(id);
  auto it = texts().find(id);
  if (it != texts().end()) return it->second;
  return framework::LoadFrameworkString(id);
}

}  // namespace orvex::flash
