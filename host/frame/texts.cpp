/*
 * Holds the fixed texts of the frame's menus, bars and dialogs in Japanese and English and looks
 * one up by id. Both languages sit side by side in one constant table, and text() walks it and
 * converts the chosen string to a QString. Nothing is cached and no language is remembered, so
 * each caller passes the language, and a widget keeps the text it was given until it is set again.
 */
#include "host/frame/texts.h"

#include <array>
#include <utility>

namespace orvex::host::frame {
namespace {

// One text in both languages. The pointers refer to string literals, so nothing has to be freed
// and the table can be constexpr.
struct Pair {
  T id;
  // UTF-8, as text() decodes it with fromUtf8; this source file has to be saved in that encoding.
  const char* ja;
  const char* en;
};

// In menu texts '&' marks the mnemonic key, which Japanese labels carry in brackets, as in "(&F)".
// The part after a tab is the shortcut that makeAction splits off, so it must be a key name
// QKeySequence understands and should agree in both languages. CountDown contains a %d, which a
// translation has to keep. The order of the rows has no meaning, but an id must appear once, since
// the first match wins.
constexpr Pair kTexts[] = {
    {T::File, "ファイル(&F)", "&File"},
    {T::New, "新規作成(&N)\tCtrl+N", "&New\tCtrl+N"},
    {T::Open, "開く(&O)...\tCtrl+O", "&Open...\tCtrl+O"},
    {T::OpenAs, "形式を指定して開く(&I)...\tCtrl+I", "Open as(&I)...\tCtrl+I"},
    {T::Close, "閉じる(&C)", "&Close"},
    {T::Save, "上書き保存(&S)\tCtrl+S", "&Save\tCtrl+S"},
    {T::SaveAs, "名前を付けて保存(&A)...", "Save &as..."},
    {T::SaveAll, "すべて保存(&L)", "Save a&ll"},
    {T::LoadCondition, "測定条件の読み込み(&R)...", "Load MeasurementCondition(&R)..."},
    {T::SaveCondition, "測定条件の保存(&W)...", "Save MeasurementCondition(&W)..."},
    {T::SaveSelectedProfile, "選択プロファイルの保存...", "Save SelectedProfile..."},
    {T::SaveTimeProfile, "時間プロファイルの保存...", "Save TimeProfile..."},
    {T::LoadComparison, "比較解析の読み込み...", "Load Comparison analysis..."},
    {T::SaveComparison, "比較解析の保存...", "Save Comparison analysis..."},
    {T::Properties, "プロパティ(&E)...", "Prop&erties..."},
    {T::AutoSaveSetup, "自動保存の設定...", "Auto Save Setup..."},
    {T::Print, "印刷(&P)...\tCtrl+P", "&Print...\tCtrl+P"},
    {T::PrintPreview, "印刷プレビュー(&V)", "Print Pre&view"},
    {T::PrintSetup, "プリンタの設定(&R)...", "P&rint Setup..."},
    {T::Exit, "終了(&X)", "E&xit"},
    {T::Edit, "編集(&E)", "&Edit"},
    {T::Cut, "切り取り(&T)\tCtrl+X", "Cu&t\tCtrl+X"},
    {T::Copy, "コピー(&C)\tCtrl+C", "&Copy\tCtrl+C"},
    {T::Paste, "貼り付け(&P)\tCtrl+V", "&Paste\tCtrl+V"},
    {T::View, "表示(&V)", "&View"},
    {T::ToolBar, "ツール バー(&T)", "&Tool bar"},
    {T::StatusBar, "ステータス バー(&S)", "&Status bar"},
    {T::MeasurementBar, "測定バー", "Measurement bar"},
    {T::SelectBar, "選択バー", "Select bar"},
    {T::Module, "モジュール(&M)", "&Module"},
    {T::Tool, "ツール(&T)", "&Tool"},
    {T::Setup, "設定(&S)", "&Setup"},
    {T::DeviceSetup, "デバイス設定...", "Device Setup..."},
    {T::MeasureSetup, "測定設定...", "Measure Setup..."},
    {T::Measurement, "測定(&A)", "Me&asurement"},
    {T::Measure, "測定(&A)\tCtrl+A", "Me&asure\tCtrl+A"},
    {T::Monitor, "モニタ(&M)\tCtrl+M", "&Monitor\tCtrl+M"},
    {T::Reference, "リファレンス(&R)\tCtrl+R", "&Reference\tCtrl+R"},
    {T::Dark, "ダーク(&D)\tCtrl+D", "&Dark\tCtrl+D"},
    {T::Data, "データ(&D)", "&Data"},
    {T::Table, "テーブル", "Table"},
    {T::Comparison, "比較解析", "Comparison analysis"},
    {T::Window, "ウィンドウ(&W)", "&Window"},
    {T::Cascade, "重ねて表示", "Cascade"},
    {T::TileVertically, "上下に並べて表示(&V)", "Tile &Vertically"},
    {T::TileHorizontally, "左右に並べて表示(&H)", "Tile &Horizontally"},
    {T::Help, "ヘルプ(&H)", "&Help"},
    {T::About, "バージョン情報(&A)...", "&About Orvex..."},
    {T::Nothing, "なし", "Nothing."},
    {T::Ready, "レディ", "Ready"},
    {T::AboutCaption, "バージョン情報", "About Orvex"},
    {T::AutoSaveCaption, "自動保存の設定", "Auto Save Setup"},
    {T::FileType, "ファイルの種類", "File Type"},
    {T::PropertiesCaption, "データのプロパティ", "Data Properties"},
    {T::WarningCaption, "！ 警告 ！", "! Warning !"},
    {T::AutoGainCaption, "露光時間の自動調整", "Auto Exposure Time"},
    {T::ExposureTime, "露光時間：", "Exposure Time:"},
    {T::OK, "OK", "OK"},
    {T::Cancel, "キャンセル", "Cancel"},
    {T::Yes, "はい(&Y)", "&Yes"},
    {T::No, "いいえ(&N)", "&No"},
    {T::MeasurementCondition, "測定条件", "Measurement Condition"},
    {T::StartsWithCondition, "で起動します。", ""},
    {T::CountDown, "起動待ち時間 : %d 秒", "Start up waitting time : %d sec"},
    {T::LoadConditionCaption, "測定条件の読み込み", "Load Measurement Condition"},
    {T::ConditionName, "測定条件名", "Measurement Condition Name"},
    {T::PreSaveCaption, "測定条件の保存", "Save Measurement Condition"},
    {T::PreSaveQuestion, "測定条件を保存しますか？", "Do you want to save the measurement condition?"},
    {T::UseNextTime, "次回の起動時にこの条件を使う", "Use this for next execution"},
    {T::UsrSaveCaption, "測定条件に名前を付けて保存", "SaveAs for measurement condition"},
    {T::UsrSaveName, "測定条件名", "Measurement condition name"},
    {T::FileInformation, "ファイル情報", "File Information"},
    {T::Comment, "コメント", "Comment"},
    {T::OpenCaption, "開く", "Open"},
    {T::SaveCaption, "名前を付けて保存", "Save As"},
    {T::PrintToFile, "PDF ファイルに印刷", "Print to PDF file"},
};

}  // namespace

// A linear search is enough for a table this small. text(T::New, false) gives "&New\tCtrl+N", with
// mnemonic and shortcut still in it, so a caller that wants a plain label must strip them. An id
// without a row gives a null QString and no error, which shows up as an empty label.
QString text(T id, bool japanese) {
  for (const Pair& p : kTexts)
    if (p.id == id) return QString::fromUtf8(japanese ? p.ja : p.en);
  return {};
}

}  // namespace orvex::host::frame
