// The host's settings: the module lists, the host ini's sections and keys and the
// condition register "Setting.mng".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvex/device.h"
#include "orvex/wintypes.h"

namespace orvex::host {

// One entry of the device list (one per channel) or of the measure-module list.
struct tagTOOL_PARAM {
  int32_t nChannel = 0;      // channel id (device entries)
  char szName[128] = {};     // display name: the ini key; empty counts as absent
  char szPath[260] = {};     // library path: the ini value
  HINSTANCE hModule = 0;     // the loaded library, 0 until loaded
  int32_t nCommandId = 0;    // menu command id
  int32_t nHandle = 0;       // HDEV of the device module or module number of the measure module
  HWND hPanel = 0;           // control panel of the active device
  RECT rect = {};            // zero; only part of the equality test

  bool hasName() const { return szName[0] != '\0'; }
  void setName(const std::string& name);
  void setPath(const std::string& path);
};
bool operator==(const tagTOOL_PARAM& a, const tagTOOL_PARAM& b);

using ToolList = std::vector<tagTOOL_PARAM>;

constexpr size_t kModuleSectionSize = 0x4000;
constexpr size_t kMaxModuleEntries = 100;

// Parses a whole section block ("key=value\0...\0\0") into list (emptied first): a line
// without "=" or ending in "=" ends the parsing, a key beginning with ";" is skipped, and
// at most 100 entries are taken.
void ParseModuleSection(const char* sectionText, ToolList& list);
// Reads the section of ini into a 16384-byte block and parses it.
void ReadModuleSection(const std::string& ini, const char* section, ToolList& list);

struct tagHOSTSETTING {
  std::string softwareName;
  std::string productNumber;
  std::string supportOS;
  std::string copyRight;
  std::string defaultExtension = "*.bip";
  std::string splashImagePath;
  ToolList modules;
  ToolList devices;
  std::string dataName;
  int barMeasurement = 0;
  BOOL monitorStart = TRUE;
  BOOL showMeasurementBar = TRUE;
  BOOL showSelectBar = TRUE;
  int startWaitTime = 10;
  std::string selectSetting;
  std::string previousSetting;
  BOOL previousStart = FALSE;
  std::vector<std::string> conditions;
  int startApplication = 0;
  int fileType = 2;
};

// [About], [SplashImage], [ORVEX_DEVICE], [Standard Measurement] and the [Main] keys.
void ReadHostSettings(const std::string& ini, tagHOSTSETTING& s);
// [ORVEX_APPLICATION] and [ApplicationEx] StartApplication.
void ReadModuleList(const std::string& ini, tagHOSTSETTING& s);
// ShowMeasurementBar, ShowSelectBar and FileType of [Main]. False when the ini cannot be
// written.
bool WriteMainKeys(const std::string& ini, const tagHOSTSETTING& s);
// Every loaded measure module into [ORVEX_APPLICATION], then StartApplication.
bool WriteModuleList(const std::string& ini, const tagHOSTSETTING& s);

// The built-in condition and the word that stands for the PreviousSetting key.
inline constexpr const char* kFactoryDefault = "FactoryDefault";
inline constexpr const char* kPreviousSetting = "PreviousSetting";

// A condition name names a folder directly inside the condition root: no separators, not
// "." or "..", not empty.
bool IsConditionName(const std::string& name);
// Why a name cannot be a condition's (a line for the operator); empty when it can.
std::string ConditionNameProblem(const std::string& name, bool japanese = false);

// Reads "Setting.mng" (register) against the condition root (settingRoot) and builds the
// condition list.
void ReadConditionRegister(const std::string& registerPath, const std::string& settingRoot, tagHOSTSETTING& s);
bool WriteConditionRegister(const std::string& registerPath, const tagHOSTSETTING& s);

}  // namespace orvex::host
