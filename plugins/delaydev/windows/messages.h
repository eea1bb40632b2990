// The messages between the Delaydev windows, their spin edits and the dialog manager, and
// the texts the windows show.
#pragma once

#include <QApplication>

#include "orvex/wintypes.h"
#include "platform/language.h"
#include "platform/window.h"

namespace orvex::delaydev {

constexpr UINT WM_DLGMGR_OPENSETUP = platform::WM_USER + 1;
constexpr UINT WM_DLGMGR_SETVISIBLE = platform::WM_USER + 3;
constexpr UINT WM_DLGMGR_REFRESHLABELS = platform::WM_USER + 4;
constexpr UINT WM_SPINEDIT_STEP = platform::WM_USER + 5;
constexpr UINT WM_SPINEDIT_ARROW = platform::WM_USER + 6;
constexpr UINT WM_SPINEDIT_KILLFOCUS = platform::WM_USER + 7;
constexpr UINT WM_DLGMGR_REFRESH = platform::WM_USER + 8;
constexpr UINT WM_DLGMGR_WRITEALL = platform::WM_USER + 100;
constexpr UINT WM_DLGMGR_WRITEDELAYS = platform::WM_USER + 101;
constexpr UINT WM_DLGMGR_SINGLESHOT = platform::WM_USER + 102;

constexpr int kVkLeft = 37;
constexpr int kVkRight = 39;

enum class Text {
  FailedToApply,
  CommunicationError,
  SingleShotFailed,
  CannotOpenSetup,
  DelayApplyRefused,
  DelayApplyLost,
  SetupApplyRefused,
  SetupApplyLost,
};

// The text of key in the windows' language.
const char* windowText(Text key, platform::Language language);
// The status line after a change: empty for 0.
const char* statusText(int result, platform::Language language);

// The wait cursor while it lives.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The answer of two operations run one after the other: the first that is not 0.
constexpr int firstFailure(int first, int second) { return first != 0 ? first : second; }

}  // namespace orvex::delaydev
