// A spectrograph plug-in for the device module's tests: it keeps its state in memory and
// counts the calls it receives, which the tests read through Spect_Calls.
#include <cstring>

#include "orvex/spectrograph.h"

namespace {

tagSPECTPARAMETER state{0, {}, 0, 546.1, 1, 50, 0, 2};
tagSPECTENTRY gratings[2];
int opens = 0, closes = 0, sends = 0;

}  // namespace

extern "C" {

ORVEX_EXPORT short DEV_OpenEx(const tagDEVOPENINFO*, const char*) {
  ++opens;
  strcpy(gratings[0].text, "600 g/mm");
  strcpy(gratings[1].text, "1200 g/mm");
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
  *count = 0;
  return nullptr;
}

ORVEX_EXPORT short DEV_SendCommand(short, int, const tagSPECTPARAMETER* p) {
  ++sends;
  if (p->flags & SPECT_FLAG_WAVELENGTH) state.wavelength = p->wavelength;
  if (p->flags & SPECT_FLAG_GRATING) state.grating = p->grating;
  return 0;
}

// Opens, closes and commands received so far.
ORVEX_EXPORT void Spect_Calls(int* o, int* c, int* s) {
  *o = opens;
  *c = closes;
  *s = sends;
}

}  // extern "C"
