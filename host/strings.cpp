/*
 * Supplies the host's message texts in Japanese or English. A request passes through two tables:
 * the id map first turns the given id into the one for the wanted language, then the text table is
 * read with that id. A new message therefore needs a pair in the map and a text under both of its
 * ids. Both tables are built on first use and not changed here afterwards.
 */
#include "host/strings.h"

namespace orvex::host {

const platform::BilingualIds& HostIds() {
  // Each pair is Japanese first, English second. The twin cannot be worked out by adding 1: 40003
  // goes with 40004, but 151 goes with 160 and 158 with 162. The map also pairs ids, such as 101
  // and 102, that have no entry in the text table below.
  static const platform::BilingualIds ids{
      {101, 102},     {103, 104},     {105, 106},     {107, 108},     {109, 110},     {129, 130},
      {133, 134},     {135, 136},     {151, 160},     {159, 161},     {158, 162},     {167, 163},
      {168, 164},     {165, 166},     {2001, 2002},   {2003, 2004},   {2005, 2006},   {2007, 2008},
      {2009, 2010},   {2011, 2012},   {40015, 40016}, {40001, 40002}, {40003, 40004}, {40005, 40006},
      {40007, 40008}, {40009, 40010}, {40011, 40012}, {40013, 40014}, {40019, 40020}, {40021, 40022},
      {40023, 40024}, {40025, 40026}, {40027, 40028}, {40029, 40030}, {40031, 40032}, {40033, 40034}, {40035, 40036},
      {40037, 40038}, {40039, 40040}, {40041, 40042}, {40043, 40044}, {40045, 40046}};
  return ids;
}

namespace {

const platform::StringTable& texts() {
  // The texts are stored raw, with "%s" still to be filled in by the user of the text. Both
  // languages must keep the same number of "%s" in the same order: 40039 and 40040 each take two,
  // the file and then the reason. In 129 and 130 newlines part seven fields, the first one empty,
  // and only the fourth differs by language, so no newline may be dropped.
  static const platform::StringTable table{
      {129, "\nOrvex\nOrvex\nOrvex ドキュメント (*.sov)\n.sov\nOrvex.Document\nOrvex.Document"},
      {130, "\nOrvex\nOrvex\nOrvex Document (*.sov)\n.sov\nOrvex.Document\nOrvex.Document"},
      {133, "Copyright (C)"},
      {134, "Copyright (C)"},
      {135, "Windows9x, Me, NT, 2000"},
      {136, "Windows9x, Me, NT, 2000"},
      {2001, "測定(&A)"},
      {2002, "Measure(&A)"},
      {2003, "モニタ(&M)"},
      {2004, "Monitor(&M)"},
      {2005, "リファレンス(&R)"},
      {2006, "Reference(&R)"},
      {2007, "ダーク(&D)"},
      {2008, "Dark(&D)"},
      {2009, "設定..."},
      {2010, "Setup..."},
      {2011, "停止"},
      {2012, "Stop"},
      {40001, "ORVEX_APPLICATION モジュールを読み込めません。\n操作を中止します。"},
      {40002, "Can not load ORVEX_APPLICATION module.\nOperation is canceled."},
      {40003, "測定中です。\n操作を中止します。"},
      {40004, "Measurement is in progress.\nOperation is canceled."},
      {40005, "ディスクの空き容量が不足しています。\n操作を中止します。"},
      {40006, "Not enough disk space.\nOperation is canceled."},
      {40007, "ファイルを保存できませんでした。"},
      {40008, "Could not save a file."},
      {40009, "測定条件を満たしました。"},
      {40010, "Measurement conditions were fulfilled."},
      {40011, "この操作を中止しますか？"},
      {40012, "Do you want to abort this operation?"},
      {40013, "飽和"},
      {40014, "Saturated"},
      {40015, "選択"},
      {40016, "Select"},
      {40019, "%s は既に存在します。\n置き換えますか？"},
      {40020, "%s file already exists.\nDo you want to replace it?"},
      {40021, "同じ名前の設定が既に存在します。\n置き換えますか？"},
      {40022, "Setting name already exists.\nDo you want to replace it?"},
      {40023, "既定の設定は上書きできません。"},
      {40024, "Default setting can't be over write."},
      {40025, "露光時間を調整しています。"},
      {40026, "Adjusting Exposure Time now."},
      {40027, "高精度モードを調整しています。"},
      {40028, "Adjust Hight Quality Mode"},
      {40029, "%s を読み込めません。\n行の値がヘッダーより少ないため、スペクトル表が不完全です。"},
      {40030, "Could not load %s.\nIts rows hold fewer values than its header: the spectrum table is incomplete."},
      {40031, "設定ファイルを配置できませんでした。\n%s"},
      {40032, "Could not put a settings file in place.\n%s"},
      {40033, "測定が停止しませんでした。\nチャンネル: %s"},
      {40034, "The measurement did not stop.\nChannel: %s"},
      {40035, "測定条件を保存できませんでした。\n%s"},
      {40036, "Could not store the measurement condition.\n%s"},
      {40037, "保存するスペクトルがありません。測定でフレームが得られませんでした。"},
      {40038, "There is no measured spectrum to save: the measurement delivered no frame."},
      {40039, "%s を保存できませんでした。\n%s"},
      {40040, "Could not save %s.\n%s"},
      {40041, "%s を開けませんでした。\n%s"},
      {40042, "Could not open %s.\n%s"},
      {40043, "この名前は測定条件に使えません。\n%s"},
      {40044, "This name cannot be used for a measurement condition.\n%s"},
      {40045, "次の測定モジュールを読み込めませんでした。これらを除いて起動します。\n%s"},
      {40046, "These measure modules could not be loaded; the program starts without them.\n%s"},
  };
  return table;
}

}  // namespace

const std::string& HostText(int id, platform::Language language) {
  // For example, 40003 asked for in English is mapped to 40004 and gives "Measurement is in
  // progress."; 40004 asked for in Japanese goes back to 40003.
  return texts().text(HostIds().map(id, language));
}

}  // namespace orvex::host
