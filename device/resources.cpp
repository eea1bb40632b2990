/*
 * Holds the module's texts in Japanese and English and the pairing between the ids of the two
 * languages. A caller first maps an id with twin() and then fetches the string with text(), which
 * does no mapping itself. Both tables are function-local statics, built on first use and then
 * shared by later calls.
 */
#include "resources.h"

namespace orvex::device::resources {
namespace {

const platform::BilingualIds& pairs() {
  static const platform::BilingualIds ids = [] {
    // Each pair is the Japanese id, then the English one. The two are usually neighbours, but 8
    // goes with 21, and 7 is its own twin because its text reads the same in both languages.
    // Dialog ids such as 131 and 132 are paired here although they have no entry in the string
    // table.
    platform::BilingualIds t{{145, 146}, {137, 138}, {131, 132}, {135, 136}, {139, 140}, {149, 150},
                             {143, 144}, {161, 162}, {1, 2},     {3, 4},     {5, 6},     {7, 7},
                             {8, 21},    {9, 10},    {11, 12},   {13, 14},   {15, 16},   {17, 18},
                             {19, 20},   {23, 24},   {25, 26},   {201, 202}, {203, 204}, {205, 206},
                             {301, 302}, {303, 304}, {305, 306}};
    // The regular runs, odd id Japanese and next even id English: 101/102 up to 119/120, then
    // 401/402 up to 417/418. A new string outside these runs needs its own pair in the list above.
    for (int j = 101; j <= 119; j += 2) t.add(j, j + 1);
    for (int j = 401; j <= 417; j += 2) t.add(j, j + 1);
    return t;
  }();
  return ids;
}

const platform::StringTable& strings() {
  // Twins carry the same placeholders in the same order, since one set of arguments has to fit
  // whichever language is chosen: 415 and 416 both take one %d. Keep this when editing a text. The
  // 201 to 206 entries are file filters, in which the bars separate label and pattern.
  static const platform::StringTable table{
      {3, "検出器"},
      {4, "Detector"},
      {5, "ファームウェア Ver : %s"},
      {6, "Firmware Ver : %s"},
      {7, "A/D : %d bit"},
      {8, "[ Portlink.DLL ]が見つかりません。"},
      {21, "[ Portlink.DLL ]is missing."},
      {11, "チャンネル数 : %d ch"},
      {12, "Num of ch : %d ch"},
      {13, "ヘッドタイプ : %s"},
      {14, "Head Type : %s"},
      {15, "ヘッド数 : %d"},
      {16, "Num of head : %d"},
      {17, "範囲 : %s"},
      {18, "Range : %s"},
      {23, "補正済み"},
      {24, "Corrected"},
      {25, "未補正"},
      {26, "Not corrected"},
      {101, "正常終了しました。"},
      {102, "Success."},
      {103, "[ Detlink.DLL ]が見つかりません。"},
      {104, "[ Detlink.DLL ]is missing."},
      {105, "SOV デバイスが見つかりません。"},
      {106, "SOV Device is not found."},
      {107, "SCSI インターフェースエラー"},
      {108, "SCSI I/F Error"},
      {109, "[ %s ]をロードできません。"},
      {110, "Can not load [ %s ]."},
      {111, "DLL の初期化エラーです。"},
      {112, "DLL initializing error."},
      {113, "割り当て数が不足しています。\nさらにポイントを割り当ててください。"},
      {114, "Assigned number is insufficient.\nPlease assign more points."},
      {115, "校正データを作成できません。"},
      {116, "Can not make a calibration data."},
      {301, "パラメータが変更されました。"},
      {302, "Parameter has been changed."},
      {303, "ダーク補正データを測定しますか?"},
      {304, "Do you  want to measure dark correction data?"},
      {401, "積算"},
      {402, "Averaging"},
      {403, "露光回数"},
      {404, "Number of Exposure"},
      {405, "SOV"},
      {406, "SOV"},
      {407, "(フォトンカウンティング)"},
      {408, "(PhotonCounting)"},
      {409, "SOV 設定"},
      {410, "SOV Setup"},
      {411, "(フォトンカウンティング)"},
      {412, "(PhotonCounting)"},
      {415, "測定に失敗しました (状態 %d)。"},
      {416, "Measurement failed (status %d)."},
      {417, "チャンネル: %d"},
      {418, "Channel: %d"},
      {117, "分光器が見つかりません。"},
      {118, "Spectrograph is missing."},
      {119, "ファイルを書き込めません。"},
      {120, "Can not write the file."},
      {161, "外部トリガーモードが選択されています。\nトリガー端子にトリガー信号を入力しないと SOV "
            "コントローラーは正しく動作しません。\n外部トリガーモードを使用しますか?"},
      {162, "Please note that the External Trigger Mode is chosen.\nSOV controller doesn't work properly, when "
            "not inputting a trigger signalinto the trigger terminal.\nDo you want to use External Trigger Mode?"},
      {201, "波長校正ファイル ( *.wc )|*.wc|"},
      {202, "Wavelength Calibration file ( *.wc )|*.wc|"},
      {203, "波長校正ファイル ( *.spc )|*.spc|"},
      {204, "Wavelength Calibration file ( *.spc )|*.spc|"},
      {205, "感度補正ファイル ( *.sc )|*.sc|"},
      {206, "Sensitivity Correction file ( *.sc )|*.sc|"},
  };
  return table;
}

}  // namespace

int twin(int id, platform::Language language) { return pairs().map(id, language); }

const std::string& text(int id) { return strings().text(id); }

}  // namespace orvex::device::resources
