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
  // The file is written straight from the pool's arrays, one frame per column.
  std::vector<const double*> blocks(static_cast<size_t>(count));
  for (int b = 0; b < count; ++b) {
    blocks[static_cast<size_t>(b)] = static_cast<const double*>(Datapool_GetBlockDataPtr(group, b, kind));
    if (!blocks[static_cast<size_t>(b)]) return -2;
    if (info.wPoints == 0) return -10;  // a frame without values
  }
  framework::TableView view{times, static_cast<size_t>(count), axis, count > 0 ? info.wPoints : 0u, blocks.data(),
                            blocks.size()};
  return framework::SaveTableFile(path, view);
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

class COrvexApp::GroupLoad : public framework::ColumnSink {
 public:
  GroupLoad(COrvexApp& app, int group, uint16_t mask, const char* path)
      : app_(app), group_(group), mask_(mask), path_(path) {}
  bool begin(const CColumnData& table, int) override { return prepare(table, true); }
  bool column(int index, const double* values, int count) override;
  double* target(int index, int count) override;
  // Allocates the group for the table's x and header values; streamed: its columns are
  // still to come (a binary table, whose columns all hold one value per x value).
  bool prepare(const CColumnData& table, bool streamed);

  bool started = false;
  std::string error;

 private:
  bool failed(std::string why) {
    error = std::move(why);
    return false;
  }
  COrvexApp& app_;
  int group_;
  uint16_t mask_;
  const char* path_;
  std::vector<int> kinds_;  // the kind of each column stored
  bool lost_ = false;       // a block was taken but could not be reached
};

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
    // A module whose reader refused the file says which and why (noted on this thread).
    platform::clearFileRefusal();
    if (moduleEvent(module, APLEV_LOAD_MODULE_FILE, const_cast<char*>(path), group, 0) != 0) {
      const std::string refusal = platform::lastFileRefusal();
      ui_.messageBox(refusal.empty() ? std::string("Error!.  [ LoadFromFile ]") : "Error!.  [ LoadFromFile ] " + refusal,
                     settings_.softwareName, MB_OK);
      fileErrorShown_ = true;
      return fail(refusal.empty() ? std::string("the measure module refused the file") : refusal);
    }
    return TRUE;
  }
  // A binary table's columns go straight into the group as they are read; a text table's
  // are read whole first (a row holds one value of every column).
  GroupLoad load(*this, group, mask, path);
  CColumnData table;
  if (!table.LoadFile(path, &load)) return fail(load.error.empty() ? table.ErrorText() : load.error);
  if (load.started) return TRUE;
  if (!load.prepare(table, false)) return fail(load.error);
  for (int k = 0; k < table.ColumnCount(); ++k)
    if (!load.column(k, table.Column(k).data(), static_cast<int>(table.Column(k).size()))) return fail(load.error);
  return TRUE;
}

bool COrvexApp::GroupLoad::prepare(const CColumnData& table, bool streamed) {
  started = true;
  const DoubleArray& x = table.XValues();
  if (x.empty() || x.size() > 0xFFFF) return failed("the table has no usable x values");

  // The kinds of the columns: for a table with header values every column is a frame of
  // the one kind the mask names; without header values the columns follow the kinds the
  // mask names (when it names two or more, as the saver wrote them), else the fixed order.
  size_t columns = 0;
  if (table.HeaderCount() == 0) {
    for (int b = 0; b < 7; ++b)
      if (mask_ & (1u << b)) kinds_.push_back(kMaskKinds[b]);
    if (kinds_.size() < 2) kinds_.assign(std::begin(kMaskKinds), std::end(kMaskKinds));
    while (columns < kinds_.size() && static_cast<int>(columns) < table.ColumnCount() &&
           !table.Column(static_cast<int>(columns)).empty())
      ++columns;
    kinds_.resize(columns);
  } else if (int kind = singleKindOf(mask_)) {
    columns = std::min<size_t>(static_cast<size_t>(table.HeaderCount()), 0xFFFF);
    kinds_.assign(columns, kind);
  }
  if (columns == 0) return failed("the file holds no spectrum for the kinds asked for");
  for (size_t k = 0; k < columns && !streamed; ++k) {
    if (table.Column(static_cast<int>(k)).size() != x.size()) {
      app_.message(IDS_RAGGED_TABLE, MB_OK | MB_ICONEXCLAMATION, path_);
      app_.fileErrorShown_ = true;
      return failed(platform::strformatC("column %zu holds %zu of %zu values", k + 1,
                                         table.Column(static_cast<int>(k)).size(), x.size()));
    }
  }

  tagGROUPINFO info{};
  info.wPoints = static_cast<uint16_t>(x.size());
  info.bDark = 1;
  info.bSensitivity = 1;
  info.bDeltaLambda = 0;
  info.bWavelength = isChannelAxis(x) ? 0 : 1;
  for (int kind : kinds_) ++countField(info, kind);
  if (Datapool_AllocGroup(group_, &info) != 1) return failed("the data pool cannot hold the table");
  const int bytes = static_cast<int>(x.size() * sizeof(double));
  Datapool_SetGroupData(group_, x.data(), bytes, GROUPITEM_XAXIS);
  if (table.HeaderCount() > 0)
    Datapool_SetGroupData(group_, table.HeaderValues().data(), static_cast<int>(columns * sizeof(double)),
                          GROUPITEM_BLOCKVALUES);
  return true;
}

double* COrvexApp::GroupLoad::target(int index, int count) {
  tagGROUPINFO info{};
  if (index < 0 || static_cast<size_t>(index) >= kinds_.size() || Datapool_GetGroupInformation(group_, &info) != 1 ||
      info.wPoints < count)
    return nullptr;
  // The next block of the kind is taken with nothing copied into it yet (a block takes up to
  // its size in bytes), and the reader fills it in place.
  const int kind = kinds_[static_cast<size_t>(index)];
  const double none = 0;
  const int block = Datapool_SetBlockData(group_, -1, &none, 0, kind);
  auto* to = block < 0 ? nullptr : static_cast<double*>(Datapool_GetBlockDataPtr(group_, block, kind));
  if (!to) lost_ = true;  // column() then refuses the file
  return to;
}

bool COrvexApp::GroupLoad::column(int index, const double* values, int count) {
  if (lost_) return failed("a column could not be stored");
  if (index < 0 || static_cast<size_t>(index) >= kinds_.size()) return true;  // beyond the kinds asked for
  if (Datapool_SetBlockData(group_, -1, values, count * static_cast<int>(sizeof(double)), kinds_[index]) < 0)
    return failed("a column could not be stored");
  return true;
}

}  // namespace orvex::host
