// The colour data file: the framework's module data file whose parameter record carries
// five colour settings between the judge set and the group number (LampType, LampFile,
// LampReferFile, UseDeltaColor, RenderingType). The Chromix form is the tag "COL ",
// version 110, extension ".COL": header, colour parameter record and group section.
//
// Files of version 100 or below have the framework's record without the colour fields.
#pragma once

#include <cstdint>
#include <string>

#include "framework/files/module_file.h"
#include "modules/colour/app/save_parameter.h"

namespace orvex::colour::file {

// Everything stored of a colour window besides its group: the framework's record and the
// five colour fields (defaults 2, "", "", 0, 1). The framework's Reset leaves them alone.
class CChromixSaveParameter : public framework::CSovSaveParameter {
 public:
  CChromixSaveParameter() = default;
  ~CChromixSaveParameter() override = default;

  int32_t LampType = 2;
  std::string LampFile;
  std::string LampReferFile;
  int32_t UseDeltaColor = 0;
  int32_t RenderingType = 1;
};

class CChromixSave : public framework::CSovSave {
 public:
  // The Chromix form checks the free space of the target drive, as the older framework does.
  CChromixSave() { bCheckFreeSpace = true; }

  const char* GetFileTag() override { return "COL "; }
  int GetFileVersion() override { return 110; }

  // The colour record when the record is a CChromixSaveParameter, else the framework's.
  size_t SizeOfSaveParameter(const framework::CSovSaveParameter* p) override;
  BOOL WriteSaveParameter(framework::CSovSaveBuffer& out, const framework::CSovSaveParameter* p,
                          uint32_t* written) override;
  BOOL ReadSaveParameter(framework::CSovSaveCursor& in, framework::CSovSaveParameter* p) override;

  // The colour parameter record; FALSE for a null record or at the first write that does not
  // fit; the bytes written go to *written only on success.
  BOOL WriteColorSaveParameter(framework::CSovSaveBuffer& out, const CChromixSaveParameter* p, uint32_t* written);
  // Reads the record, fields 7 to 11 only when the record's version (set by Load) is above
  // 100; FALSE when the span ends early or a count is out of bounds.
  BOOL ReadColorSaveParameter(framework::CSovSaveCursor& in, CChromixSaveParameter* p);
};

// The colour application's file codec on the colour data file.
class CChromixFileCodec : public IColourFileCodec {
 public:
  int Save(const char* path, const colour::CChromixSaveParameter& record, framework::CSovMesSbMem& pool) override;
  int Load(const char* path, colour::CChromixSaveParameter& record, framework::CSovMesSbMem& pool) override;

  // The application's record to the file's and back.
  static void ToFile(const colour::CChromixSaveParameter& from, CChromixSaveParameter* to);
  static void FromFile(const CChromixSaveParameter& from, colour::CChromixSaveParameter* to);
};

}  // namespace orvex::colour::file
