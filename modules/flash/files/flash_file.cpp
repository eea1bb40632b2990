/*
 * Turns the settings record of a data file into bytes and back, the framework's fields first and
 * the flash block behind them. Each Write function has a Read partner that visits the same fields
 * in the same order, because no marker separates one field from the next. A field added on one
 * side is therefore also needed on the other, in the size functions and in the kMin constants. Any
 * failing field ends the whole chain with 0. ReadSettings builds its procedures apart from the
 * record and hands them over at the end, while Parse refuses old versions before any of this runs.
 */
#include "modules/flash/files/flash_file.h"

#include <limits>
#include <new>
#include <string>

namespace orvex::flash {

using framework::CSovSaveBuffer;
using framework::CSovSaveCursor;
using framework::CSovSaveParameter;

namespace {

// A count that fits the bytes left over its smallest record.
bool countFits(int32_t n, size_t left, size_t smallest) { return n >= 0 && static_cast<size_t>(n) <= left / smallest; }

// Goes through an int32_t so that the stored width stays four bytes whatever the size of int, and
// *v keeps its old value when the cursor has too little left.
bool takeInt(CSovSaveCursor& in, int* v) {
  int32_t x = 0;
  if (!in.takeInt(&x)) return false;
  *v = x;
  return true;
}

}  // namespace

// The clear comes before the copying, so list must not be this record's own vector. Null entries
// are dropped, which moves the copies behind them down by one position.
void CFlashSaveParameter::SetProcedures(const std::vector<std::unique_ptr<CFlashProcedure>>* list) {
  procedures.clear();
  if (!list) return;
  for (const auto& p : *list)
    if (p) procedures.push_back(std::make_unique<CFlashProcedure>(*p));
}

// Dereferences each entry without a check; this relies on SetProcedures and ReadSettings storing
// no null pointers.
void CFlashSaveParameter::GetProcedures(std::vector<std::unique_ptr<CFlashProcedure>>* list) const {
  if (!list) return;
  list->clear();
  for (const auto& p : procedures) list->push_back(std::make_unique<CFlashProcedure>(*p));
}

int CFlashSave::Parse(const uint8_t* bytes, size_t size, const char* path, CSovSaveParameter* record,
                      framework::CSovMesSbMem* pool) {
  // Null arguments and inputs shorter than the eight bytes of tag and version skip the version
  // test and go straight to the framework's parse.
  if (record && pool && path && bytes && size >= 8) {
    // The settings block sits after the header texts, which files below 110 do not have.
    int version = 0;
    // Up to four digits, ending at the first other character: "110" followed by a space runs
    // through 1, 11 and 110. No digit at all gives 0, which counts as older.
    for (int i = 4; i < 8 && bytes[i] >= '0' && bytes[i] <= '9'; ++i) version = version * 10 + (bytes[i] - '0');
    bool tag = true;
    for (int i = 0; i < 4; ++i) {
      // ASCII letters are compared without regard to case: 'g' (103) becomes 71, the code of 'G'.
      const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(GetFileTag()[i]);
      if ((a >= 'a' && a <= 'z' ? a - 32 : a) != (b >= 'a' && b <= 'z' ? b - 32 : b)) tag = false;
    }
    // A foreign tag is not judged here; the framework's parse decides about it.
    if (tag && version < kVersion) {
      // LoadSettingsFile tests for a negative group, so the record must not keep an id from
      // earlier use.
      record->nGroup = -1;
      loadError_ = "version " + std::to_string(version) + " is older than this format (110)";
      return framework::kSaveReadWrite;
    }
  }
  const int result = CSovSave::Parse(bytes, size, path, record, pool);
  // A file refused after its settings block (in its group section) leaves no procedures.
  if (result != framework::kSaveDone)
    if (auto* f = dynamic_cast<CFlashSaveParameter*>(record)) f->ClearProcedures();
  return result;
}

// Has to count the bytes WriteProcedure puts out. The kMin constants already hold the fixed fields
// and the four-byte length of each text, so only characters and list entries are added: a
// five-letter name, one operator and nothing else give 132 + 5 + 4 = 141.
size_t CFlashSave::SizeOfProcedure(const CFlashProcedure* p) {
  if (!p) return 0;
  size_t n = kMinProcedureBytes + p->strName.size() + p->strShutterName1.size() + p->strShutterName2.size() +
             p->delay.strTimeTablePath.size();
  for (const CFlashStep& s : p->steps) n += kMinStepBytes + s.strFilePath.size() + s.strDataName.size();
  for (const CFlashOperand& o : p->operands) n += kMinOperandBytes + o.strFilePath.size();
  n += 4 * p->operators.size();
  return n;
}

size_t CFlashSave::SizeOfSettings(const CFlashSaveParameter* p) {
  if (!p) return 0;
  // The time offset (8 bytes), Select (4) and the procedure count (4).
  size_t n = 16;
  for (const auto& proc : p->procedures) n += SizeOfProcedure(proc.get());
  return n;
}

// Branches on the record type just as WriteSaveParameter does, so size and output agree on whether
// the flash block is there.
size_t CFlashSave::SizeOfSaveParameter(const CSovSaveParameter* p) {
  const auto* f = dynamic_cast<const CFlashSaveParameter*>(p);
  return CSovSave::SizeOfSaveParameter(p) + (f ? SizeOfSettings(f) : 0);
}

// The two parts report their sizes separately, and written is set after both succeeded; on failure
// it keeps its old value.
BOOL CFlashSave::WriteSaveParameter(CSovSaveBuffer& out, const CSovSaveParameter* p, uint32_t* written) {
  const auto* f = dynamic_cast<const CFlashSaveParameter*>(p);
  if (!f) return CSovSave::WriteSaveParameter(out, p, written);
  uint32_t base = 0, block = 0;
  if (!CSovSave::WriteSaveParameter(out, p, &base) || !WriteSettings(out, f, &block)) return 0;
  if (written) *written = base + block;
  return 1;
}

// The framework's fields have to be taken first: that leaves the cursor at the start of the flash
// block.
BOOL CFlashSave::ReadSaveParameter(CSovSaveCursor& in, CSovSaveParameter* p) {
  auto* f = dynamic_cast<CFlashSaveParameter*>(p);
  if (!CSovSave::ReadSaveParameter(in, p)) return 0;
  return f ? ReadSettings(in, f) : 1;
}

// The count is stored as an int32_t, hence the upper limit on the list.
BOOL CFlashSave::WriteSettings(CSovSaveBuffer& out, const CFlashSaveParameter* p, uint32_t* written) {
  if (!p || p->procedures.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return 0;
  const size_t start = out.size();
  if (!out.putDouble(p->dTimeOffset) || !out.putInt(p->nSelect) ||
      !out.putInt(static_cast<int32_t>(p->procedures.size())))
    return 0;
  for (const auto& proc : p->procedures)
    if (!WriteProcedure(out, proc.get())) return 0;
  if (written) *written = static_cast<uint32_t>(out.size() - start);
  return 1;
}

// A null procedure fails the write instead of being skipped, since the count is already in the
// buffer and would no longer match the records behind it.
BOOL CFlashSave::WriteProcedure(CSovSaveBuffer& out, const CFlashProcedure* p) {
  if (!p) return 0;
  if (!out.putInt(p->bDefault) || !WriteString(out, &p->strName, nullptr) || !out.putInt(p->bUserSetting) ||
      !out.putInt(p->bUseShutter) || !WriteString(out, &p->strShutterName1, nullptr) ||
      !WriteString(out, &p->strShutterName2, nullptr) || !out.putInt(p->nFunctionType) ||
      !WriteDelaySettings(out, &p->delay) || !out.putInt(p->bSpectrumJudge) ||
      !out.putInt(static_cast<int32_t>(p->steps.size())))
    return 0;
  for (const CFlashStep& s : p->steps)
    if (!WriteStep(out, &s)) return 0;
  if (!out.putInt(static_cast<int32_t>(p->operands.size()))) return 0;
  for (const CFlashOperand& o : p->operands)
    if (!WriteOperand(out, &o)) return 0;
  if (!out.putInt(static_cast<int32_t>(p->operators.size()))) return 0;
  for (int op : p->operators)
    if (!out.putInt(op)) return 0;
  return 1;
}

// The && chain runs left to right, so the order of the operands is the layout of the record.
// ReadDelaySettings must follow it exactly.
BOOL CFlashSave::WriteDelaySettings(CSovSaveBuffer& out, const CDelaySettings* d) {
  return d && out.putInt(d->nCurrentIndex) && out.putDouble(d->dCurrentDelay) && out.putDouble(d->dStart) &&
         out.putDouble(d->dEnd) && out.putDouble(d->dStep) && out.putInt(d->nStartUnit) && out.putInt(d->nEndUnit) &&
         out.putInt(d->nStepUnit) && out.putInt(d->nChannel) && out.putDouble(d->dGateWidth) &&
         out.putInt(d->nGateWidthUnit) && out.putInt(d->nGateChannel) && out.putInt(d->bUseTimeTable) &&
         WriteString(out, &d->strTimeTablePath, nullptr) && out.putInt(d->nListUnit) && out.putDouble(d->dTimeZero);
}

// Values of a kind stand together: both cursors, both operators, then both values. Four ints and
// four doubles make the 48 bytes of kJudgeRecordBytes.
BOOL CFlashSave::WriteJudge(CSovSaveBuffer& out, const CSpectrumJudgeCond* j) {
  return j && out.putInt(j->nAutoJudge) && out.putDouble(j->dCursor1) && out.putDouble(j->dCursor2) &&
         out.putInt(j->nOperator1) && out.putInt(j->nOperator2) && out.putDouble(j->dValue1) &&
         out.putDouble(j->dValue2) && out.putInt(j->nJudgeType);
}

// wKind takes two bytes where the other numbers here take four, so a step with empty texts has 94
// bytes.
BOOL CFlashSave::WriteStep(CSovSaveBuffer& out, const CFlashStep* s) {
  return s && out.putInt(s->nUnit) && WriteString(out, &s->strFilePath, nullptr) && out.putInt(s->nMemoryID) &&
         out.putWord(s->wKind) && WriteString(out, &s->strDataName, nullptr) && out.putInt(s->bMeasFlag) &&
         out.putInt(s->bPauseFlag) && out.putInt(s->bJudgeFlag) && out.putInt(s->bPauseShutter1) &&
         out.putInt(s->bPauseShutter2) && out.putInt(s->bMeasShutter1) && out.putInt(s->bMeasShutter2) &&
         WriteJudge(out, &s->judge);
}

BOOL CFlashSave::WriteOperand(CSovSaveBuffer& out, const CFlashOperand* o) {
  return o && out.putInt(o->nIndex) && WriteString(out, &o->strFilePath, nullptr);
}

BOOL CFlashSave::ReadSettings(CSovSaveCursor& in, CFlashSaveParameter* p) {
  if (!p) return 0;
  double offset = 0.0;
  int32_t select = 0, count = 0;
  // Tested before reserve, so a damaged count cannot ask for a huge list. With 300 bytes left, 300
  // / 132 = 2: a count of 2 passes and 3 is refused.
  if (!in.takeDouble(&offset) || !in.takeInt(&select) || !in.takeInt(&count) ||
      !countFits(count, in.left(), kMinProcedureBytes))
    return 0;
  // Built apart: a block that fails leaves the record's procedures as they were.
  std::vector<std::unique_ptr<CFlashProcedure>> list;
  // Objects in memory can be larger than their records, so memory may run out even with a count
  // that fits; that becomes an ordinary failed read.
  try {
    list.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      auto proc = std::make_unique<CFlashProcedure>();
      if (!ReadProcedure(in, proc.get())) return 0;
      list.push_back(std::move(proc));
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Nothing in the record changes before this point.
  p->dTimeOffset = offset;
  // With three procedures 0 to 2 are kept, while -1 and 3 become 0. An empty list also gives 0,
  // which then names no entry.
  p->nSelect = select >= 0 && select < count ? select : 0;
  p->procedures = std::move(list);
  return 1;
}

// Fills p in place, so a failure leaves it half read; ReadSettings throws such a procedure away.
// The one variable n carries the counts of steps, operands and operators in turn, each checked
// just before its list is sized.
BOOL CFlashSave::ReadProcedure(CSovSaveCursor& in, CFlashProcedure* p) {
  if (!p) return 0;
  int32_t n = 0;
  if (!takeInt(in, &p->bDefault) || !ReadString(in, &p->strName) || !takeInt(in, &p->bUserSetting) ||
      !takeInt(in, &p->bUseShutter) || !ReadString(in, &p->strShutterName1) ||
      !ReadString(in, &p->strShutterName2) || !takeInt(in, &p->nFunctionType) ||
      !ReadDelaySettings(in, &p->delay) || !takeInt(in, &p->bSpectrumJudge) || !in.takeInt(&n) ||
      !countFits(n, in.left(), kMinStepBytes))
    return 0;
  // The spectrum-judge flag chooses between two entries.
  if (p->bSpectrumJudge != 0 && p->bSpectrumJudge != 1) p->bSpectrumJudge = 0;
  p->steps.assign(static_cast<size_t>(n), CFlashStep{});
  for (CFlashStep& s : p->steps)
    if (!ReadStep(in, &s)) return 0;
  if (!in.takeInt(&n) || !countFits(n, in.left(), kMinOperandBytes)) return 0;
  p->operands.assign(static_cast<size_t>(n), CFlashOperand{});
  for (CFlashOperand& o : p->operands)
    if (!ReadOperand(in, &o)) return 0;
  // An operator is a bare int32, so its smallest record is 4 bytes.
  if (!in.takeInt(&n) || !countFits(n, in.left(), 4)) return 0;
  p->operators.assign(static_cast<size_t>(n), 0);
  for (int& op : p->operators)
    if (!takeInt(in, &op)) return 0;
  return 1;
}

// Stops at the first field that cannot be read; the fields behind it keep the values they had.
BOOL CFlashSave::ReadDelaySettings(CSovSaveCursor& in, CDelaySettings* d) {
  return d && takeInt(in, &d->nCurrentIndex) && in.takeDouble(&d->dCurrentDelay) && in.takeDouble(&d->dStart) &&
         in.takeDouble(&d->dEnd) && in.takeDouble(&d->dStep) && takeInt(in, &d->nStartUnit) &&
         takeInt(in, &d->nEndUnit) && takeInt(in, &d->nStepUnit) && takeInt(in, &d->nChannel) &&
         in.takeDouble(&d->dGateWidth) && takeInt(in, &d->nGateWidthUnit) && takeInt(in, &d->nGateChannel) &&
         takeInt(in, &d->bUseTimeTable) && ReadString(in, &d->strTimeTablePath) && takeInt(in, &d->nListUnit) &&
         in.takeDouble(&d->dTimeZero);
}

BOOL CFlashSave::ReadJudge(CSovSaveCursor& in, CSpectrumJudgeCond* j) {
  return j && takeInt(in, &j->nAutoJudge) && in.takeDouble(&j->dCursor1) && in.takeDouble(&j->dCursor2) &&
         takeInt(in, &j->nOperator1) && takeInt(in, &j->nOperator2) && in.takeDouble(&j->dValue1) &&
         in.takeDouble(&j->dValue2) && takeInt(in, &j->nJudgeType);
}

BOOL CFlashSave::ReadStep(CSovSaveCursor& in, CFlashStep* s) {
  return s && takeInt(in, &s->nUnit) && ReadString(in, &s->strFilePath) && takeInt(in, &s->nMemoryID) &&
         in.takeWord(&s->wKind) && ReadString(in, &s->strDataName) && takeInt(in, &s->bMeasFlag) &&
         takeInt(in, &s->bPauseFlag) && takeInt(in, &s->bJudgeFlag) && takeInt(in, &s->bPauseShutter1) &&
         takeInt(in, &s->bPauseShutter2) && takeInt(in, &s->bMeasShutter1) && takeInt(in, &s->bMeasShutter2) &&
         ReadJudge(in, &s->judge);
}

BOOL CFlashSave::ReadOperand(CSovSaveCursor& in, CFlashOperand* o) {
  return o && takeInt(in, &o->nIndex) && ReadString(in, &o->strFilePath);
}

}  // namespace orvex::flash
