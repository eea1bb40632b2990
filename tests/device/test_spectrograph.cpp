// A spectrograph plug-in for the device module's tests: it keeps its state in memory and
// counts the calls it receives, which the tests read through Spect_Calls.
#include <cstdlib>
#include <cstring>

#include "orvex/spectrograph.h"

namespace {

tagSPECTPARAMETER state{0, {}, 0, 546.1, 1, 50, 0, 2};
tagSPECTENTRY gratings[2];
// Given only while TEST_SPECT_TABLES is set; TEST_SPECT_REFUSE refuses every command.
tagSPECTENTRY grooves[2], modes[2];
tagSPECTENTRY names[1];
int opens = 0, closes = 0, sends = 0;
char lastType[64];

}  // namespace

extern "C" {

ORVEX_EXPORT short DEV_OpenEx(const tagDEVOPENINFO*, const char* type) {
  ++opens;
  strcpy(gratings[0].text, "600 g/mm");
  strcpy(gratings[1].text, "1200 g/mm");
  strcpy(grooves[0].text, "500nm");
  strcpy(grooves[1].text, "750nm");
  strcpy(modes[0].text, "Spectrograph");
  strcpy(modes[1].text, "Monochromator");
  strcpy(names[0].text, "Test Spectrograph 300");
  strncpy(lastType, type ? type : "", sizeof lastType - 1);
  return 10;
}

ORVEX_EXPORT short DEV_CloseEx(short, int) {
  ++closes;
  return 0;
}

ORVEX_EXPORT short DEV_GetCurrentParameter(short, int, tagSPECTPARAMETER* out) {
  if (!out) return -3;
  *out = state;
  return 0;
}

ORVEX_EXPORT tagSPECTENTRY* DEV_GetParameterEntryTable(short, int, int id, short* count) {
  if (id == SPECT_TABLE_GRATINGS) {
    *count = 2;
    return gratings;
  }
  if (getenv("TEST_SPECT_TABLES") && (id == SPECT_TABLE_GROOVES || id == SPECT_TABLE_MODES)) {
    *count = 2;
    return id == SPECT_TABLE_GROOVES ? grooves : modes;
  }
  if (id == SPECT_TABLE_SPECTROGRAPH) {
    *count = 1;
    return names;
  }
  *count = 0;
  return nullptr;
}

ORVEX_EXPORT short DEV_SendCommand(short, int, const tagSPECTPARAMETER* p) {
  ++sends;
  if (getenv("TEST_SPECT_REFUSE")) return -3;
  if (p->flags & SPECT_FLAG_WAVELENGTH) state.wavelength = p->wavelength;
  if (p->flags & SPECT_FLAG_GRATING) state.grating = p->grating;
  if (p->flags & SPECT_FLAG_MODE) state.mode = p->mode;
  if (p->flags & SPECT_FLAG_ENTRANCE_SLIT) state.entranceSlit = p->entranceSlit;
  return 0;
}

// The spectrum type of the last open.
ORVEX_EXPORT const char* Spect_LastType() { return lastType; }

// Opens, closes and commands received so far.
ORVEX_EXPORT void Spect_Calls(int* o, int* c, int* s) {
  *o = opens;
  *c = closes;
  *s = sends;
}

}  // extern "C"
