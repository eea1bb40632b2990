// Fuzz target: the colour data-file reader on arbitrary bytes, in its forms: ".COL" (and
// ".PLEL" for bytes that begin with the tag "QUA "), and,
// for bytes that begin with the tag "OLE " (any case), ".OLE" with its DAZU data-set
// section read into a test data set. A file that loads composes and loads again with the
// same colour fields and views, and (".OLE") the same data-set section.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../dazu_fake.h"
#include "framework/core/sbmem.h"
#include "modules/colour/common/colour_file.h"
#include "modules/colour/common/dazu_file.h"
#include "platform/binding.h"

namespace {

using namespace orvex::framework;
using orvex::colour::CChromixSettingParam;
using orvex::colour::file::CChromixSave;
using orvex::colour::file::CChromixSaveParameter;

CSovMesSbMem* pool() {
  static CSovMesSbMem* p = [] {
    static auto lib =
        orvex::platform::Library::load(orvex::platform::moduleFolderOf(reinterpret_cast<const void*>(&pool)), "Datapool.dll");
    if (!lib) __builtin_trap();
    if (auto init = lib->entryAs<int (*)()>("Datapool_Initialize")) init();
    auto* b = new CSovMesSbMem;
    if (b->Load("Datapool.dll") != 0) __builtin_trap();
    return b;
  }();
  return p;
}

// The PL/EL build's ".PLEL": the colour form under the tag "QUA ".
bool quaTag(const uint8_t* data, size_t size) { return size >= 4 && data[0] == 'Q' && data[1] == 'U' && data[2] == 'A' && data[3] == ' '; }

bool oleTag(const uint8_t* data, size_t size) {
  if (size < 4) return false;
  auto up = [](uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; };
  return up(data[0]) == 'O' && up(data[1]) == 'L' && up(data[2]) == 'E' && data[3] == ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool ole = oleTag(data, size);
  orvex::test::FakeDazuSets sets;
  CChromixSettingParam settings;
  sets.Add(orvex::test::MakeSweep(0));
  CChromixSave save = ole ? CChromixSave(&sets, 0, &settings) : CChromixSave();
  const bool qua = quaTag(data, size);
  if (qua) save.SetFileTag("QUA ");
  CChromixSaveParameter record;
  const int result = save.Parse(data, size, ole ? "fuzz.OLE" : "fuzz.COL", &record, pool());
  if (result != 0) {
    if (result != -2 && result != -4) __builtin_trap();
    if (record.nGroup != -1 || sets.loads != 0) __builtin_trap();
    return 0;
  }
  if (record.nGroup <= 0 || record.judge.nCount < 0 || record.judge.nCount > 3) __builtin_trap();
  // An ".OLE" file loads only with its whole section read into the set.
  if (ole && !save.DazuSectionRead()) __builtin_trap();
  if (ole && sets.sets[0].readingTexts.size() != 18) __builtin_trap();
  std::vector<uint8_t> again;
  // A loaded file of version 100 or below composes as a current one (with the colour fields).
  if (save.Compose(&record, pool(), &again) != 0) __builtin_trap();
  orvex::test::FakeDazuSets other;
  other.Add(orvex::colour::CDazuDataSet{});
  CChromixSettingParam otherSettings;
  CChromixSave reread = ole ? CChromixSave(&other, 0, &otherSettings) : CChromixSave();
  if (qua) reread.SetFileTag("QUA ");
  CChromixSaveParameter back;
  if (reread.Parse(again.data(), again.size(), "again", &back, pool()) != 0) __builtin_trap();
  if (back.GetViewCount() != record.GetViewCount() || back.LampFile != record.LampFile ||
      back.LampReferFile != record.LampReferFile || back.RenderingType != record.RenderingType ||
      back.LampType != record.LampType || back.UseDeltaColor != record.UseDeltaColor)
    __builtin_trap();
  if (ole) {
    if (!reread.DazuSectionRead()) __builtin_trap();
    // Every stored member back (the log count of the mode through the settings).
    if (orvex::colour::file::ComposeDazuDataSet(sets.sets[0], settings) !=
        orvex::colour::file::ComposeDazuDataSet(other.sets[0], otherSettings))
      __builtin_trap();
  }
  pool()->DeleteGroupID(back.nGroup);
  pool()->DeleteGroupID(record.nGroup);
  return 0;
}
