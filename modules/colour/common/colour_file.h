// The colour data file: the framework's module data file whose parameter record carries
// five colour settings between the judge set and the group number (LampType, LampFile,
// LampReferFile, UseDeltaColor, RenderingType). The Chromix form is the tag "COL ",
// version 110, extension ".COL": header, colour parameter record and group section.
//
// Files of version 100 or below have the framework's record without the colour fields.
//
// The Lumivolt form: tag "OLE ", version 110, extension ".OLE", the DAZU data-set section
// after the group section (dazu_file.h) and, beside the file, the text results
// "DispMesData.txt" and "AllMesData.txt" (dazu_texts.h). The section and the texts are
// those of the data set the caller names: the set of the window that shows the saved
// group, never whichever window was activated last.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "framework/files/module_file.h"
#include "modules/colour/app/dazu_sets.h"
#include "modules/colour/app/save_parameter.h"
#include "modules/colour/app/settings.h"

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
  // The Lumivolt form on the data set setIndex of sets: a save writes that set's section
  // and text results (-4 when the set does not exist, nothing then written); a load reads
  // the section into it (the set of the window made for the file; a section cut short,
  // damaged or of a later version refuses the whole file with -4, the set, the settings and
  // the data pool as they were). settings: row 19 of the
  // section (the mode's log count) and the text results' ModelNo, WaitTime and LEDGraph.
  CChromixSave(IDazuSets* sets, int setIndex, CChromixSettingParam* settings)
      : sets_(sets), setIndex_(setIndex), settings_(settings), ole_(true) {}

  // The tag of the profile's data file when one is given ("QUA " in the PL/EL build).
  const char* GetFileTag() override { return tag_ ? tag_ : ole_ ? "OLE " : "COL "; }
  void SetFileTag(const char* tag) { tag_ = tag; }
  int GetFileVersion() override { return 110; }

  // The Lumivolt form: the data file, then the text results beside it (DAZU mode 3: the
  // LED DispMesData.txt alone; modes 0 to 2: DispMesData.txt and, after it, AllMesData.txt).
  // A text result that fails answers -4; the data file is then complete.
  int Save(const char* path, framework::CSovSaveParameter* record, framework::CSovMesSbMem* pool) override;
  // The local time on line 1 of the text results (now when null).
  const std::tm* textTime = nullptr;
  // Whether the last load read a DAZU section into the set, and its version.
  bool DazuSectionRead() const { return dazuRead_; }
  int32_t DazuSectionVersion() const { return dazuVersion_; }

  // The group section, and in the Lumivolt form the DAZU section after it.
  size_t SizeOfGroupInfo(const tagGROUPINFO* info) override;
  BOOL WriteGroup(framework::CSovSaveBuffer& out, framework::CSovMesSbMem* pool, int group, uint32_t* written) override;
  BOOL ReadGroup(framework::CSovSaveCursor& in, framework::CSovMesSbMem* pool, int* group) override;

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

 private:
  IDazuSets* sets_ = nullptr;
  int setIndex_ = -1;
  CChromixSettingParam* settings_ = nullptr;
  bool ole_ = false;
  const char* tag_ = nullptr;
  std::vector<uint8_t> dazuBytes_;
  bool dazuReady_ = false;
  bool dazuRead_ = false;
  int32_t dazuVersion_ = 0;
};

// The colour application's file codec on the colour data file.
class CChromixFileCodec : public IColourFileCodec {
 public:
  // tag: the data file's tag (null: "COL ").
  explicit CChromixFileCodec(const char* tag = nullptr) : tag_(tag) {}
  int Save(const char* path, const colour::CChromixSaveParameter& record, framework::CSovMesSbMem& pool) override;
  int Load(const char* path, colour::CChromixSaveParameter& record, framework::CSovMesSbMem& pool) override;

  // The application's record to the file's and back.
  static void ToFile(const colour::CChromixSaveParameter& from, CChromixSaveParameter* to);
  static void FromFile(const CChromixSaveParameter& from, colour::CChromixSaveParameter* to);

 private:
  const char* tag_;
};

// The Lumivolt codec: the ".OLE" form. A save takes the DAZU set of the window that shows
// the saved group; a load fills the set of the window created last (the one made for the
// file).
class CLumivoltFileCodec : public IColourFileCodec {
 public:
  // setOfGroup: the set index of the window showing a group (-1 for none).
  CLumivoltFileCodec(IDazuSets* sets, CChromixSettingParam* settings, std::function<int(int group)> setOfGroup)
      : sets_(sets), settings_(settings), setOfGroup_(std::move(setOfGroup)) {}
  int Save(const char* path, const colour::CChromixSaveParameter& record, framework::CSovMesSbMem& pool) override;
  int Load(const char* path, colour::CChromixSaveParameter& record, framework::CSovMesSbMem& pool) override;

 private:
  IDazuSets* sets_;
  CChromixSettingParam* settings_;
  std::function<int(int)> setOfGroup_;
};

}  // namespace orvex::colour::file
