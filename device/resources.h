// Resource ids of the device module: every dialog and string has a Japanese and an
// English twin; the ids named here are the Japanese ones and map to the language's twin.
#pragma once

#include <string>

#include "platform/language.h"

namespace orvex::device::resources {

enum : int {
  kDlgControlPanel = 131,
  kDlgControlPage = 137,
  kDlgSetup = 135,
  kDlgSetupPage = 139,
  kDlgDeviceRename = 147,
  kDlgExternalTrigger = 161,
  kDlgWaveCalib = 143,
  kDlgSensCalib = 149,
  kStrDetector = 3,
  kStrFirmware = 5,
  kStrAdBits = 7,
  kStrPortlinkMissing = 8,
  kStrChannels = 11,
  kStrHeadType = 13,
  kStrHeads = 15,
  kStrRange = 17,
  kStrCorrected = 23,
  kStrNotCorrected = 25,
  kStrSuccess = 101,
  kStrDetlinkMissing = 103,
  kStrDeviceNotFound = 105,
  kStrInterfaceError = 107,
  kStrCannotLoad = 109,
  kStrDllInitError = 111,
  kStrAssignedInsufficient = 113,
  kStrCannotCalibrate = 115,
  kStrSpectrographMissing = 117,
  kStrCannotWriteFile = 119,
  kStrParameterChanged = 301,
  kStrAskDark = 303,
  kStrAveraging = 401,
  kStrNumberOfExposure = 403,
  kStrPanelCaption = 405,
  kStrPanelPhotonCounting = 407,
  kStrSetupCaption = 409,
  kStrSetupPhotonCounting = 411,
  kStrMeasureFailed = 415,
  kStrChannelLine = 417,
  kStrFilterWc = 201,
  kStrFilterSpc = 203,
  kStrFilterSc = 205,
  // The fixed text of the external-trigger dialog.
  kStrExternalWarning = kDlgExternalTrigger,
};

// Maps either twin of a pair to the twin of language; other ids come back unchanged.
int twin(int id, platform::Language language);
// The text of a resource id (already mapped); empty when there is none.
const std::string& text(int id);

}  // namespace orvex::device::resources
