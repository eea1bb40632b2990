// The group files: a data-pool group saved to and loaded from a ".bip" or ".txp" table, or
// handed to the measure module for its own file types.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "framework/tables/columndata.h"
#include "host/app.h"
#include "host/strings.h"
#include "host/util.h"
#include "orvex/datapool.h"
#include "platform/cnumber.h"
#include "platform/files.h"

namespace orvex::host {

using framework::CColumnData;
using framework::DoubleArray;
using framework::HasExtension;

namespace {

// Kind-mask bits 0 to 6 and the block kinds they name; also the kind order of the
// columns of a table without header values.
constexpr int kMaskKinds[7] = {BLOCKKIND_SAMPLE,  BLOCKKIND_REFERENCE, BLOCKKIND_RESULT, BLOCKKIND_RESULT2,
                               BLOCKKIND_RESULT3, BLOCKKIND_EMISSION,  BLOCKKIND_DARK};

// The kind named by a mask with exactly one of bits 0 to 6 set, else 0.
int singleKindOf(uint16_t mask) {
  for (int b = 0; b < 7; ++b)
    if (mask == (1u << b)) return kMaskKinds[b];
  return 0;
}

// The block count field of a kind in the group information.
// The answer of the save routines for a group without a measured spectrum of the kinds asked.
constexpr int kNothingMeasured = -4;

uint16_t& countField(tagGROUPINFO& info, int kind) {
  switch (kind) {
    case BLOCKKIND_SAMPLE: return info.wSampleCount;
    case BLOCKKIND_RESULT: return info.wResultCount;
    case BLOCKKIND_REFERENCE: return info.wReferenceCount;
    case BLOCKKIND_RESULT2: return info.wResult2Count;
    case BLOCKKIND_RESULT3: return info.wResult3Count;
    case BLOCKKIND_EMISSION: return info.wEmissionCount;
    default: return info.wDarkCount;
  }
}

// An x axis of channel numbers (consecutive integers from 0 or 1) says the data carry no
// wavelength calibration.
bool isChannelAxis(const DoubleArray& x) {
  if (x.empty() || (x[0] != 0.0 && x[0] != 1.0)) return false;
  for (size_t i = 1; i < x.size(); ++i)
    if (x[i] != x[i - 1] + 1.0) return false;
  return true;
}

// Why a save answered result: the system's reason when it left one, else what the result
// code says.
std::string saveFailureReason(int result, int savedErrno) {
  if (savedErrno != 0) return std::strerror(savedErrno);
  switch (result) {
    case -10: return "The data hold nothing that this file type can carry.";
    case -5:
    case -2: return "The data to be saved are not in the data pool.";
    case -1: return "The kinds of data asked for cannot be written.";
    default: return platform::strformatC("The writer answered %d.", result);
  }
}

}  // namespace

int COrvexApp::SaveToFileCommand(const char* path, int group, uint16_t mask) {
  if (!path || !*path) return 0;
  std::string name = path;
  if (std::string(platform::fileNamePart(name)).find('.') == std::string::npos) {
    std::string ext = settings_.defaultExtension;
    if (ext.rfind("*.", 0) == 0) ext = ext.substr(2);
    name += "." + ext;
    if (FileExists(name.c_str()) && message(IDS_REPLACE_FILE, MB_YESNO | MB_ICONEXCLAMATION, name) != IDYES) return 0;
  }
  return SaveGroupFile(name.c_str(), group, mask, activeModule()) ? 1 : 0;
}

BOOL COrvexApp::SaveGroupFile(const char* path, int group, uint16_t mask, tagTOOL_PARAM* module) {
  if (!path) return FALSE;
  int result;
  errno = 0;
  bool ours = HasExtension(path, ".bip") || HasExtension(path, ".txp");
  if (!ours) {
    result = moduleEvent(module, APLEV_SAVE_MODULE_FILE, const_cast<char*>(path), group, mask);
  } else {
    result = std::popcount(static_cast<unsigned>(mask & 0xFF)) == 1 ? SaveKindFrames(path, group, mask)
                                                                      : SaveFrameKinds(path, group, mask);
  }
  if (result == 0) return TRUE;
  int savedErrno = errno;
  if (result == -3) {
    message(IDS_DISK_FULL, MB_OK);
  } else if (result == kNothingMeasured) {
    message(IDS_NOTHING_MEASURED, MB_OK);
  } else {
    // The module's writer reports its own reasons; the host names the file.
    std::string reason = ours ? saveFailureReason(result, savedErrno)
                              : platform::strformatC("The measure module answered %d.", result);
    message(IDS_SAVE_FILE_FAILED, MB_OK | MB_ICONEXCLAMATION, path, reason);
  }
  return FALSE;
}

int COrvexApp::SaveKindFrames(const char* path, int group, uint16_t mask) {
  tagGROUPINFO info{};
  if (Datapool_GetGroupInformation(group, &info) != 1) return -2;
  int kind = singleKindOf(mask);
  if (!kind) return -1;
  int count = countField(info, kind);
  // A run that delivered no frame leaves no spectrum: nothing is written as if measured.
  if (count <= 0) return kNothingMeasured;
  auto* times = static_cast<const double*>(Datapool_GetGroupDataPtr(group, GROUPITEM_BLOCKVALUES));
  auto* axis = static_cast<const double*>(Datapool_GetGroupDataPtr(group, GROUPITEM_XAXIS));
  if (!times || !axis) return -2;
  DoubleArray x(axis, axis + info.wPoints);
  CColumnData table;
  for (int b = 0; b < count; ++b) {
    auto* block = static_cast<const double*>(Datapool_GetBlockDataPtr(group, b, kind));
    if (!block) return -2;
    // The x values go with the first column; the later ones keep them.
    if (!table.AddColumn(times[b], b == 0 ? &x : nullptr, DoubleArray(block, block + info.wPoints))) return -10;
  }
  return table.SaveFile(path);
}

int COrvexApp::SaveFrameKinds(const char* path, int group, uint16_t mask) {
  if (!path) return -1;
  tagTOOL_PARAM* module = activeModule();
  if (!module) return -10;
  // The frame shown by the window that owns the group, whichever window has the focus.
  int frame = moduleEvent(module, APLEV_LOAD_STATE, nullptr, windowOfGroup(module, group), 0);
  if (frame < 0) return -2;
  tagGROUPINFO info{};
  if (Datapool_GetGroupInformation(group, &info) != 1) return -5;
  auto* axis = static_cast<const double*>(Datapool_GetGroupDataPtr(group, GROUPITEM_XAXIS));
  if (!axis) return -2;
  DoubleArray x(axis, axis + info.wPoints);
  CColumnData table;
  bool failed = false, unmeasured = false;
  for (unsigned bit = 1, b = 0; bit < 255 && !failed; bit <<= 1, ++b) {
    if (!(mask & bit)) continue;
    if (b >= 7) {
      failed = true;  // bit 7 names no kind
      break;
    }
    auto* block = static_cast<const double*>(Datapool_GetBlockDataPtr(group, frame, kMaskKinds[b]));
    if (!block) continue;
    if (frame >= countField(info, kMaskKinds[b])) {  // allocated, but the run delivered no such frame
      unmeasured = true;
      continue;
    }
    DoubleArray y(block, block + info.wPoints);
    failed = !table.AddColumn(&x, &y);
  }
  // A table without a column would hold nothing of the group.
  if (failed) return -10;
  if (table.ColumnCount() == 0) return unmeasured ? kNothingMeasured : -10;
  return table.SaveFileNoHeader(path);
}

BOOL COrvexApp::LoadGroupFile(const char* path, int group, uint16_t mask, tagTOOL_PARAM* module) {
  fileError_.clear();
  fileErrorShown_ = false;
  auto fail = [&](std::string why) {
    fileError_ = std::move(why);
    return FALSE;
  };
  if (!path || !*path) return fail("no file name");
  if (!HasExtension(path, ".bip") && !HasExtension(path, ".txp")) {
    if (!module || !module->hasName()) return fail("no measure module for this file type");
    if (moduleEvent(module, APLEV_LOAD_MODULE_FILE, const_cast<char*>(path), group, 0) != 0) {
      ui_.messageBox("Error!.  [ LoadFromFile ]", settings_.softwareName, MB_OK);
      fileErrorShown_ = true;
      return fail("the measure module refused the file");
    }
    return TRUE;
  }
  CColumnData table;
  if (!table.LoadFile(path)) return fail(table.ErrorText());
  const DoubleArray& x = table.XValues();
  if (x.empty() || x.size() > 0xFFFF) return fail("the table has no usable x values");

  // The kinds of the columns: for a table with header values every column is a frame of
  // the one kind the mask names; without header values the columns follow the kinds the
  // mask names (when it names two or more, as the saver wrote them), else the fixed order.
  std::vector<int> kinds;
  size_t columns = 0;
  if (table.HeaderCount() == 0) {
    for (int b = 0; b < 7; ++b)
      if (mask & (1u << b)) kinds.push_back(kMaskKinds[b]);
    if (kinds.size() < 2) kinds.assign(std::begin(kMaskKinds), std::end(kMaskKinds));
    while (columns < kinds.size() && static_cast<int>(columns) < table.ColumnCount() &&
           !table.Column(static_cast<int>(columns)).empty())
      ++columns;
    kinds.resize(columns);
  } else if (int kind = singleKindOf(mask)) {
    columns = std::min<size_t>(static_cast<size_t>(table.HeaderCount()), 0xFFFF);
    kinds.assign(columns, kind);
  }
  if (columns == 0) return fail("the file holds no spectrum for the kinds asked for");
  for (size_t k = 0; k < columns; ++k) {
    if (table.Column(static_cast<int>(k)).size() != x.size()) {
      message(IDS_RAGGED_TABLE, MB_OK | MB_ICONEXCLAMATION, path);
      fileErrorShown_ = true;
      return fail(platform::strformatC("column %zu holds %zu of %zu values", k + 1,
                                       table.Column(static_cast<int>(k)).size(), x.size()));
    }
  }

  tagGROUPINFO info{};
  info.wPoints = static_cast<uint16_t>(x.size());
  info.bDark = 1;
  info.bSensitivity = 1;
  info.bDeltaLambda = 0;
  info.bWavelength = isChannelAxis(x) ? 0 : 1;
  for (int kind : kinds) ++countField(info, kind);
  if (Datapool_AllocGroup(group, &info) != 1) return fail("the data pool cannot hold the table");
  const int bytes = static_cast<int>(x.size() * sizeof(double));
  for (size_t k = 0; k < columns; ++k)
    if (Datapool_SetBlockData(group, -1, table.Column(static_cast<int>(k)).data(), bytes, kinds[k]) < 0)
      return fail("a column could not be stored");
  Datapool_SetGroupData(group, x.data(), bytes, GROUPITEM_XAXIS);
  if (table.HeaderCount() > 0)
    Datapool_SetGroupData(group, table.HeaderValues().data(), static_cast<int>(columns * sizeof(double)),
                          GROUPITEM_BLOCKVALUES);
  return TRUE;
}

}  // namespace orvex::host
