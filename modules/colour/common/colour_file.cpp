/*
 * Stores and loads colour measurement files by overriding the framework's hooks for the parameter
 * record and the group section. The two codecs convert between the application's record and the
 * file's record and run one CChromixSave per call. In the Lumivolt form the size pass composes the
 * DAZU section and keeps its bytes, and the group write puts out those same bytes, so
 * SizeOfGroupInfo has to run before WriteGroup. Loading works on local copies and hands them over
 * at the end, and the text results follow once the data file has been saved.
 */
#include "modules/colour/common/colour_file.h"

#include <filesystem>
#include <new>

#include "framework/core/sbmem.h"
#include "modules/colour/common/dazu_file.h"
#include "modules/colour/common/dazu_texts.h"

namespace orvex::colour::file {

using framework::CSovSaveBuffer;
using framework::CSovSaveCursor;
using framework::CSovSaveParameter;
using framework::CSovSaveViewParameter;

namespace {

// The smallest a view record can be: 14 fixed bytes, an empty reserved text, the graph
// record's 268 fixed bytes and its five empty texts.
constexpr size_t kMinViewBytes = 14 + 4 + 268 + 5 * 4;

}  // namespace

size_t CChromixSave::SizeOfSaveParameter(const CSovSaveParameter* p) {
  // The cast also gives null for a null record, so that case goes to the framework's version like
  // a plain framework record.
  const auto* c = dynamic_cast<const CChromixSaveParameter*>(p);
  if (!c) return CSovSave::SizeOfSaveParameter(p);
  // The 12 bytes are the 32-bit LampType, UseDeltaColor and RenderingType; the two lamp texts are
  // sized by their content. A field added to WriteColorSaveParameter needs its bytes counted here
  // too.
  return CSovSave::SizeOfSaveParameter(p) + 12 + SizeOfString(&c->LampFile) + SizeOfString(&c->LampReferFile);
}

BOOL CChromixSave::WriteSaveParameter(CSovSaveBuffer& out, const CSovSaveParameter* p, uint32_t* written) {
  const auto* c = dynamic_cast<const CChromixSaveParameter*>(p);
  if (!c) return CSovSave::WriteSaveParameter(out, p, written);
  return WriteColorSaveParameter(out, c, written);
}

BOOL CChromixSave::ReadSaveParameter(CSovSaveCursor& in, CSovSaveParameter* p) {
  auto* c = dynamic_cast<CChromixSaveParameter*>(p);
  if (!c) return CSovSave::ReadSaveParameter(in, p);
  return ReadColorSaveParameter(in, c);
}

BOOL CChromixSave::WriteColorSaveParameter(CSovSaveBuffer& out, const CChromixSaveParameter* p, uint32_t* written) {
  if (!p) return 0;
  const size_t start = out.size();
  // The order of this chain is the file layout, and ReadColorSaveParameter has to take the fields
  // in the same order. The chain stops at the first failure, leaving what was already put in the
  // buffer. The view count is checked against INT32_MAX before the cast, so it cannot turn
  // negative.
  if (!WriteString(out, &p->strSetting1, nullptr) || !WriteString(out, &p->strSetting2, nullptr) ||
      !out.putInt(p->nUseDefault) || !out.putInt(p->wDisplayMask) || !WriteMeasUnit(out, &p->unit, nullptr) ||
      !WriteJudgeData(out, &p->judge, nullptr) || !out.putInt(p->LampType) || !WriteString(out, &p->LampFile, nullptr) ||
      !WriteString(out, &p->LampReferFile, nullptr) || !out.putInt(p->UseDeltaColor) ||
      !out.putInt(p->RenderingType) || !out.putInt(p->nGroup) || !WriteWindowSize(out, &p->windowSize, nullptr) ||
      !out.putInt(p->nReserved) || p->views.size() > static_cast<size_t>(INT32_MAX) ||
      !out.putInt(static_cast<int32_t>(p->views.size())))
    return 0;
  for (const auto& v : p->views)
    if (!WriteViewParameter(out, v.get(), nullptr)) return 0;
  // Measured as growth of the buffer, so bytes that stood in it before this record are not
  // counted.
  if (written) *written = static_cast<uint32_t>(out.size() - start);
  return 1;
}

BOOL CChromixSave::ReadColorSaveParameter(CSovSaveCursor& in, CChromixSaveParameter* p) {
  if (!p) return 0;
  // The mask is a 32-bit value in the file but a 16-bit field in the record, hence the local to
  // read it into.
  int32_t mask = 0, n = 0;
  if (!ReadString(in, &p->strSetting1) || !ReadString(in, &p->strSetting2) || !in.takeInt(&p->nUseDefault) ||
      !in.takeInt(&mask) || !ReadMeasUnit(in, &p->unit) || !ReadJudgeData(in, &p->judge))
    return 0;
  // For an older record the five fields keep what p already holds, which for a freshly made record
  // is the defaults. wVersion must therefore be set before this call.
  if (p->wVersion > 100) {
    if (!in.takeInt(&p->LampType) || !ReadString(in, &p->LampFile) || !ReadString(in, &p->LampReferFile) ||
        !in.takeInt(&p->UseDeltaColor) || !in.takeInt(&p->RenderingType))
      return 0;
  }
  if (!in.takeInt(&p->nGroup) || !ReadWindowSize(in, &p->windowSize) || !in.takeInt(&p->nReserved) ||
      !in.takeInt(&n))
    return 0;
  // Only the low 16 bits are kept: a stored 0x12345 becomes 0x2345.
  p->wDisplayMask = static_cast<uint16_t>(mask & 0xFFFF);
  // No more view records than the bytes left can hold.
  if (n < 0 || static_cast<size_t>(n) > in.left() / kMinViewBytes) return 0;
  // The count is bounded by now: a view takes at least 306 bytes, so with 1000 bytes left a count
  // above 3 has been refused. Dividing the bytes left avoids a product that could overflow.
  try {
    for (int32_t i = 0; i < n; ++i) {
      // A new scratch for each pass keeps values of one view from reaching the next. Views are
      // appended without clearing the list first, so p should arrive with none; after a failure it
      // holds those read so far.
      CSovSaveViewParameter scratch;
      if (!ReadViewParameter(in, &scratch)) return 0;
      p->views.push_back(std::make_unique<CSovSaveViewParameter>(scratch));
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory ends as a failed read instead of an exception passing through the
    // framework's load.
    return 0;
  }
  return 1;
}

// ---- the Lumivolt form ----

size_t CChromixSave::SizeOfGroupInfo(const tagGROUPINFO* info) {
  const size_t group = CSovSave::SizeOfGroupInfo(info);
  if (!ole_) return group;
  // The section of the named set; none when the set does not exist (the write then fails).
  dazuBytes_.clear();
  // Cleared before the lookup, so a section composed for an earlier save cannot be written when
  // the set is missing now.
  dazuReady_ = false;
  const CDazuDataSet* set = DataSetAt(sets_, setIndex_);
  if (set) {
    // Stands in when the caller gave no settings, since composing the section needs a settings
    // object.
    static const CChromixSettingParam defaults;
    dazuBytes_ = ComposeDazuDataSet(*set, settings_ ? *settings_ : defaults);
    dazuReady_ = true;
  }
  return group + dazuBytes_.size();
}

BOOL CChromixSave::WriteGroup(CSovSaveBuffer& out, framework::CSovMesSbMem* pool, int group, uint32_t* written) {
  // Collected in a local because written may be null, and so that the caller's count stays
  // unchanged when the section after the group fails.
  uint32_t groupBytes = 0;
  if (!CSovSave::WriteGroup(out, pool, group, &groupBytes)) return 0;
  if (ole_) {
    // Without a section from the size pass the write fails. Composing it again here could give a
    // length other than the one already reported.
    if (!dazuReady_ || !out.put(dazuBytes_.data(), dazuBytes_.size())) return 0;
    groupBytes += static_cast<uint32_t>(dazuBytes_.size());
  }
  if (written) *written = groupBytes;
  return 1;
}

BOOL CChromixSave::ReadGroup(CSovSaveCursor& in, framework::CSovMesSbMem* pool, int* group) {
  // Reset first, so that after a failed load or a Chromix load the accessors do not report the
  // section of an earlier one.
  dazuRead_ = false;
  dazuVersion_ = 0;
  if (!CSovSave::ReadGroup(in, pool, group)) return 0;
  if (!ole_) return 1;
  // The section is read whole before anything takes it: a section cut short, damaged or of
  // a version this build does not know refuses the file, whose group then goes again. It
  // goes into the set of the window made for the file; without such a set it is read all
  // the same (and dropped), so that a damaged file is refused either way.
  const CDazuDataSet* current = DataSetAt(sets_, setIndex_);
  // Starts as a copy of the window's set, so members the section does not fill go back to
  // LoadDataSet with their present values.
  CDazuDataSet members = current ? *current : CDazuDataSet{};
  CChromixSettingParam scratch;
  int32_t version = 0;
  // By this point the framework has already put the group into the pool. Each refusal removes it,
  // sets the caller's group to -1 and records the reason, and its 0 is passed on as the result of
  // ReadGroup.
  auto refuse = [&](const char* why) {
    pool->DeleteGroupID(*group);
    *group = -1;
    loadError_ = why;
    return 0;
  };
  // Without a set the settings are read into the scratch as well, so a dropped section leaves the
  // application's settings alone.
  if (!ReadDazuDataSet(in, &members, current && settings_ ? settings_ : &scratch, &version))
    return refuse(version > kDazuSectionVersion ? "its DAZU section is of a version this program does not know"
                                                 : "the file is cut short or damaged in its DAZU section");
  // A section read without a set still counts as a successful load, but dazuRead_ then stays
  // false.
  if (current) {
    if (!sets_->LoadDataSet(setIndex_, members)) return refuse("its DAZU section could not be taken by the window");
    dazuRead_ = true;
    dazuVersion_ = version;
  }
  return 1;
}

int CChromixSave::Save(const char* path, CSovSaveParameter* record, framework::CSovMesSbMem* pool) {
  const int result = CSovSave::Save(path, record, pool);
  // The texts describe a stored file, so a failed save returns its own code and leaves them
  // unwritten.
  if (!ole_ || result != 0) return result;
  const CDazuDataSet* set = sets_ ? sets_->DataSet(setIndex_) : nullptr;
  if (!set) return framework::kSaveReadWrite;
  static const CChromixSettingParam defaults;
  CTextResultSource src;
  src.sets = sets_;
  src.setIndex = setIndex_;
  src.settings = settings_ ? settings_ : &defaults;
  src.pool = pool;
  src.group = record->nGroup;
  // strText1 is where ToFile puts the application's comment.
  src.comment = record->strText1;
  src.when = textTime;
  const std::string disp = TextResultPath(path, "DispMesData.txt");
  // The data file is written whole by now. A set without a measured point has no text
  // results; one without its result view gets the displayed-data header alone (its writer
  // answers 0 then): neither is a failed save, a text file that cannot be written is.
  if (set->mode != 3 && set->measuredPoints <= 0) return 0;
  const bool headerOnly = !sets_->HasResultView(setIndex_);
  // An answer of 0 is accepted only for a set without a result view, and then only if the file
  // exists.
  const auto written = [&](int ok) { return ok || (headerOnly && std::filesystem::exists(disp)); };
  if (set->mode == 3) return written(WriteLedDispMesData(disp.c_str(), src)) ? 0 : framework::kSaveReadWrite;
  // A failure here ends the save before AllMesData.txt is tried.
  if (!written(WriteDispMesData(disp.c_str(), src))) return framework::kSaveReadWrite;
  const std::string all = TextResultPath(path, "AllMesData.txt");
  return WriteAllMesData(all.c_str(), src) ? 0 : framework::kSaveReadWrite;
}

// ---- the application's codec ----

void CChromixFileCodec::ToFile(const colour::CChromixSaveParameter& from, CChromixSaveParameter* to) {
  // The framework's record has general text fields; this pairing must mirror FromFile, or texts
  // change places between a save and a load.
  to->strSetting1 = from.strSaveDirectory;
  to->strSetting2 = from.strSampleName;
  to->strText1 = from.strComment;
  to->strText2 = from.strInformation;
  to->nUseDefault = from.bUseDefault;
  to->wDisplayMask = from.wDisplayMask;
  to->unit.Copy(from.unit);
  to->judge.Copy(from.judge);
  to->LampType = from.LampType;
  to->LampFile = from.LampFile;
  to->LampReferFile = from.LampReferFile;
  to->UseDeltaColor = from.UseDeltaColor;
  to->RenderingType = from.RenderingType;
  to->nGroup = from.nGroup;
  to->windowSize.rect = from.rcFrame;
  to->windowSize.heights.assign(from.paneHeights.begin(), from.paneHeights.end());
  to->nReserved = from.nReserved;
  // Emptied first, so a target used before does not keep its old views in front of the new ones.
  to->views.clear();
  for (const CChromixViewParameter& v : from.views) {
    auto view = std::make_unique<CSovSaveViewParameter>();
    view->wKind = v.wKind;
    view->graph.CopyFrom(&v.graph);
    to->views.push_back(std::move(view));
  }
}

void CChromixFileCodec::FromFile(const CChromixSaveParameter& from, colour::CChromixSaveParameter* to) {
  to->strSaveDirectory = from.strSetting1;
  to->strSampleName = from.strSetting2;
  to->strComment = from.strText1;
  to->strInformation = from.strText2;
  to->bUseDefault = from.nUseDefault;
  to->wDisplayMask = from.wDisplayMask;
  // The cast limits the assignment to the CMeasUnit part, so anything the application's unit type
  // adds keeps its value.
  static_cast<framework::CMeasUnit&>(to->unit) = from.unit;
  to->judge.Copy(from.judge);
  to->LampType = from.LampType;
  to->LampFile = from.LampFile;
  to->LampReferFile = from.LampReferFile;
  to->UseDeltaColor = from.UseDeltaColor;
  to->RenderingType = from.RenderingType;
  to->nGroup = from.nGroup;
  to->rcFrame = from.windowSize.rect;
  to->paneHeights.assign(from.windowSize.heights.begin(), from.windowSize.heights.end());
  to->nReserved = from.nReserved;
  to->views.clear();
  for (const auto& v : from.views) {
    CChromixViewParameter view;
    view.wKind = v->wKind;
    v->graph.CopyTo(&view.graph);
    to->views.push_back(view);
  }
}

int CChromixFileCodec::Save(const char* path, const colour::CChromixSaveParameter& record,
                            framework::CSovMesSbMem& pool) {
  CChromixSaveParameter r;
  ToFile(record, &r);
  CChromixSave save;
  save.SetFileTag(tag_);
  return save.Save(path, &r, &pool);
}

int CChromixFileCodec::Load(const char* path, colour::CChromixSaveParameter& record, framework::CSovMesSbMem& pool) {
  CChromixSaveParameter r;
  CChromixSave save;
  save.SetFileTag(tag_);
  const int result = save.Load(path, &r, &pool);
  if (result == 0) FromFile(r, &record);
  // FromFile has already copied the group on success; this line matters for a failure, where the
  // other fields stay as they were and the group becomes -1.
  record.nGroup = result == 0 ? r.nGroup : -1;
  return result;
}

int CLumivoltFileCodec::Save(const char* path, const colour::CChromixSaveParameter& record,
                             framework::CSovMesSbMem& pool) {
  CChromixSaveParameter r;
  CChromixFileCodec::ToFile(record, &r);
  // The set of the window that shows the saved group.
  const int set = setOfGroup_ ? setOfGroup_(record.nGroup) : -1;
  // With set -1 the size pass finds no data set and the group write fails, so the save reports an
  // error instead of leaving out the section.
  CChromixSave save(sets_, set, settings_);
  return save.Save(path, &r, &pool);
}

int CLumivoltFileCodec::Load(const char* path, colour::CChromixSaveParameter& record, framework::CSovMesSbMem& pool) {
  CChromixSaveParameter r;
  // The window created last, made for this file, owns the last set.
  CChromixSave save(sets_, sets_ ? sets_->Count() - 1 : -1, settings_);
  const int result = save.Load(path, &r, &pool);
  if (result == 0) CChromixFileCodec::FromFile(r, &record);
  record.nGroup = result == 0 ? r.nGroup : -1;
  return result;
}

}  // namespace orvex::colour::file
