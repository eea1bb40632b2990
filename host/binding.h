// Binding of the device modules and measure modules by file name: libraries are loaded
// once and never unloaded, so the answer of an entry point's look-up by name is kept per
// library and serves every later call; a missing library or entry point gives the fixed
// answer of each operation.
#pragma once

#include <string>

#include "orvex/aplmod.h"
#include "orvex/device.h"
#include "orvex/wintypes.h"

namespace orvex::host {

// Loads the library a settings value names ("Detcore.dll", "C:\Orvex\Detcore.dll") from
// folder; the same path twice gives the same handle. 0 when it does not load, with the
// reason in error.
HINSTANCE LoadModuleLibrary(const std::string& folder, const std::string& windowsName, std::string* error = nullptr);
// The exported symbol of a loaded library, null for 0, an unknown handle or a missing name
// (looked up on each call).
void* ModuleEntry(HINSTANCE module, const char* name);

// Device-module calls. Handles, channels, codes and types travel as 16-bit values;
// answers typed short come back sign-extended.
namespace dev {
int OpenEx(HINSTANCE m, const tagDEVOPENINFO* info, int reserved);
int CloseEx(HINSTANCE m, int hdev);
int GetDLLVersion(HINSTANCE m, char* buffer, int size);
int GetDLLDate(HINSTANCE m, char* buffer, int size);
int CreateUI(HINSTANCE m, int hdev, HWND parent);
int DestroyUI(HINSTANCE m, int hdev);
int SetupPlugIn(HINSTANCE m, int hdev);
int IsImageGrabber(HINSTANCE m);
int GetImageBasicInfo(HINSTANCE m, int hdev, int channel, short* points, short* frames, short* bits, short* heads);
int PreProcessRecordImage(HINSTANCE m, int hdev, int channel, int points, int frames);
int PostProcessRecordImage(HINSTANCE m, int hdev, int channel, int value);
int RecordImageFrame(HINSTANCE m, double* destination, int hdev, int channel, const RECT* region);
int RecordImageFrameBurst(HINSTANCE m, int hdev, int channel);
int Measurement(HINSTANCE m, int hdev, int type, const int* channels, int count, int extra);
int Parameter(HINSTANCE m, int hdev, int code, int get, void* buffer, int value, int channel);
int Snap(HINSTANCE m, int hdev, int channel);
int GetIniPath(HINSTANCE m, char* buffer, int size, int channel);
int SetIniParameter(HINSTANCE m);
}  // namespace dev

// Measure-module calls, arguments passed unchanged.
namespace apl {
int GetDLLVersion(HINSTANCE m, char* buffer, int size);
int GetDLLDate(HINSTANCE m, char* buffer, int size);
int OpenModule(HINSTANCE m, const tagSOVMES_OPENMODULE* record);
int CloseModule(HINSTANCE m, int module);
int CreateUI(HINSTANCE m, int module, int createFlag);
int DestroyUI(HINSTANCE m, int module, int windowId);
int SetMesLogUnitID(HINSTANCE m, int module, int windowId, int channel);
int SetMesDataFile(HINSTANCE m, int module, int windowId, const char* path);
int SetupPlugIn(HINSTANCE m, int module, int focusedChannel);
int DoEventAction(HINSTANCE m, int module, uint16_t event, void* data, int p1, int p2);
int GetIniPath(HINSTANCE m, char* buffer, int size);
int SetIniParameter(HINSTANCE m);
}  // namespace apl

}  // namespace orvex::host
