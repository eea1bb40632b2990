// The flash data file ".GTE": the framework's module data file (tag "GTE ", version 110)
// whose settings record carries, after the framework's fields, the window's time offset,
// the selected procedure and the procedures with their delay settings, steps, operands and
// operators. Header, header texts, group section, the whole-file save renamed over the
// target and the bounded parse are the framework's.
//
// Procedure record: default flag, name, user setting, use shutter, shutter names 1 and 2,
// function type, delay record (88 bytes and the time-table path), spectrum judge, step
// count and steps, operand count and operands, operator count and operators (int32 each).
// Step record: unit, file path, memory id, kind (int16), data name, measure, pause and
// judge flags, pause shutters 1 and 2, measure shutters 1 and 2, judge condition (48 bytes).
// Operand record: index and file path.
//
// Reading checks every count against the bytes left over its smallest record before
// building anything; a Select outside the procedures and a spectrum-judge flag other than
// 0 or 1 read as 0. A file of a version below 110 is refused (-4) before any record; a
// procedure block cut short or damaged refuses the whole file (-4, no group left).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/files/module_file.h"
#include "modules/flash/core/procedure.h"

namespace orvex::flash {

class CFlashSaveParameter : public framework::CSovSaveParameter {
 public:
  CFlashSaveParameter() = default;
  ~CFlashSaveParameter() override = default;

  // Deep copies of the list; none for a null list.
  void SetProcedures(const std::vector<std::unique_ptr<CFlashProcedure>>* list);
  // Appends deep copies to list (cleared first).
  void GetProcedures(std::vector<std::unique_ptr<CFlashProcedure>>* list) const;
  void ClearProcedures() { procedures.clear(); }

  double dTimeOffset = -1.0;  // seconds
  int32_t nSelect = 0;
  std::vector<std::unique_ptr<CFlashProcedure>> procedures;
};

class CFlashSave : public framework::CSovSave {
 public:
  static constexpr int kVersion = 110;
  // The smallest records: a procedure with empty texts and lists, a step, an operand.
  static constexpr size_t kDelayRecordBytes = 88;
  static constexpr size_t kJudgeRecordBytes = 48;
  static constexpr size_t kMinProcedureBytes = 4 + 4 + 8 + 8 + 4 + kDelayRecordBytes + 4 + 12;
  static constexpr size_t kMinStepBytes = 4 + 4 + 4 + 2 + 4 + 12 + 16 + kJudgeRecordBytes;
  static constexpr size_t kMinOperandBytes = 8;

  const char* GetFileTag() override { return "GTE "; }
  int GetFileVersion() override { return kVersion; }

  // Refuses a file of a version below 110 with -4 before reading any record; otherwise the
  // framework's parse. A refused file leaves the record without procedures.
  int Parse(const uint8_t* bytes, size_t size, const char* path, framework::CSovSaveParameter* record,
            framework::CSovMesSbMem* pool) override;

  // The flash record when the record is a CFlashSaveParameter, else the framework's.
  size_t SizeOfSaveParameter(const framework::CSovSaveParameter* p) override;
  BOOL WriteSaveParameter(framework::CSovSaveBuffer& out, const framework::CSovSaveParameter* p,
                          uint32_t* written) override;
  BOOL ReadSaveParameter(framework::CSovSaveCursor& in, framework::CSovSaveParameter* p) override;

  size_t SizeOfSettings(const CFlashSaveParameter* p);
  size_t SizeOfProcedure(const CFlashProcedure* p);
  // The flash block after the framework record (time offset, Select, count, procedures).
  BOOL WriteSettings(framework::CSovSaveBuffer& out, const CFlashSaveParameter* p, uint32_t* written);
  BOOL ReadSettings(framework::CSovSaveCursor& in, CFlashSaveParameter* p);
  BOOL WriteProcedure(framework::CSovSaveBuffer& out, const CFlashProcedure* p);
  BOOL WriteDelaySettings(framework::CSovSaveBuffer& out, const CDelaySettings* d);
  BOOL WriteStep(framework::CSovSaveBuffer& out, const CFlashStep* s);
  BOOL WriteOperand(framework::CSovSaveBuffer& out, const CFlashOperand* o);
  BOOL WriteJudge(framework::CSovSaveBuffer& out, const CSpectrumJudgeCond* j);
  BOOL ReadProcedure(framework::CSovSaveCursor& in, CFlashProcedure* p);
  BOOL ReadDelaySettings(framework::CSovSaveCursor& in, CDelaySettings* d);
  BOOL ReadStep(framework::CSovSaveCursor& in, CFlashStep* s);
  BOOL ReadOperand(framework::CSovSaveCursor& in, CFlashOperand* o);
  BOOL ReadJudge(framework::CSovSaveCursor& in, CSpectrumJudgeCond* j);
};

}  // namespace orvex::flash
