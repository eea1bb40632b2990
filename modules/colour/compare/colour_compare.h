// The colour comparison: every entry carries its colour for the 2-degree and the 10-degree
// observer, shown in the kinds 1024 (chromaticity, xy or u'v') and 2048 (L*a*b* or
// L*u*v*). The comparison file has the type "COL", version "1.00", and keeps the data,
// reference and result spectra of every entry; the colours are computed again after a load.
//
// The manager is used on the user-interface thread; an add from a worker thread
// (AddGroupFrames at the end of a measurement) is handed to that thread and waited for.
// The add runs under the manager's lock, which the comparison window takes too while it
// reads the entries.
#pragma once

#include <QPointer>
#include <functional>
#include <mutex>
#include <vector>

#include "colorimetry.h"
#include "framework/compare/compare_frm.h"
#include "framework/compare/compare_mng.h"
#include "modules/colour/app/module.h"
#include "modules/colour/app/settings.h"

namespace orvex::colour {

using framework::WORD;

constexpr WORD kCompareChromaticity = 1024;
constexpr WORD kCompareColourSpace = 2048;

class CColCompareData : public framework::CCompareData {
 public:
  CColCompareData() { ZeroResults(); }
  void Reset(BOOL full) override;
  // Result 0 (2 degrees) or 1 (10 degrees); null for another value.
  virtual tagCOLOR_RESULT* GetColorResult(int which);
  // Copies the record into result which; 0 for a null source or another value of which.
  virtual BOOL SetColorResult(int which, const tagCOLOR_RESULT* src);

 private:
  void ZeroResults();
  tagCOLOR_RESULT results_[2];
};

class CColCompareViewData : public framework::CCompareViewData {
 public:
  // 0 2 degrees, 1 10 degrees, 2 neither.
  WORD wObserver = 0;
  // Kind 1024: 0 xy, 1 u'v'; kind 2048: 0 L*a*b*, 1 L*u*v*.
  WORD wAnalysis = 0;

  // A new entry with result which set; 0 for a null record or when memory runs out.
  virtual BOOL AddColorEntry(int which, const tagCOLOR_RESULT* r);
  // Result which of an existing entry; 0 for a null record or a missing entry.
  virtual BOOL SetEntryColor(int index, int which, const tagCOLOR_RESULT* r);
  // The chosen observer's result of an entry; null for a missing entry or observer 2.
  virtual tagCOLOR_RESULT* GetEntryColor(int index);
};

class CColCompareMng : public framework::CCompareMng {
 public:
  CColCompareMng();
  ~CColCompareMng() override;

  // Where the colour settings and the isotemperature tables are read at every computation.
  void SetColourSource(const CChromixSettingParam* settings, const std::vector<double> (*isoTables)[3]) {
    settings_ = settings;
    isoTables_ = isoTables;
  }
  const CChromixSettingParam* ColourSettings() const { return settings_; }
  // The lock of the entries: the add takes it, and the window while it reads them.
  std::recursive_mutex& Lock() { return lock_; }

  void InitViewData() override;
  framework::CCompareViewData* CreateViewData(WORD kind) override;
  framework::CCompareViewData* FindViewData(WORD kind) const override;
  framework::CCompareViewData* GetViewDataAt(int index) const override;
  int UpdateAll(BOOL all, int reference) override;
  int ResetAll() override;
  int RemoveData(int index) override;
  BOOL WriteData(framework::CCompareFile& f, const framework::CCompareSaveHeader& header,
                 const framework::CCompareSaveInfo& info) override;
  BOOL ReadData(framework::CCompareFile& f, framework::CCompareSaveHeader& header,
                const framework::CCompareSaveInfo& info) override;
  // The quantum-yield set's spectra table: the sample blocks of every entry.
  BOOL WriteSpectraTable(framework::CCompareFile& f, const framework::CCompareSaveHeader& header,
                         const framework::CCompareSaveInfo& info) override {
    return WriteSampleTable(f, header, info);
  }
  BOOL ReadSpectraTable(framework::CCompareFile& f, framework::CCompareSaveHeader& header,
                        const framework::CCompareSaveInfo& info) override {
    return ReadSampleTable(f, header, info);
  }
  // The module ini in which every new spectral view data reads its settings for view 1
  // (the PL/EL build), and the Data view writes them when the manager goes.
  void SetViewIni(std::string ini) { viewIni_ = std::move(ini); }
  // The comparison file's type word and version ("COL", "1.00" unless set).
  void SetComparisonType(const char* type, const char* version) {
    type_ = type;
    version_ = version;
  }
  // Kinds 10, 11 and 12 hold n blocks.
  void SetGroupCounts(tagGROUPINFO* info, int n) const override;

  virtual BOOL UpdateColors(BOOL all);
  virtual int ComputeEntryColors(int index);
  virtual int CalcEntryColor(framework::CSovMesSbMem* pool, tagCOLOR_RESULT* result, int group, int index,
                             int measType, int observer);
  virtual BOOL SetColorEntry(WORD kind, int index, int which, const tagCOLOR_RESULT* r);
  // count frames of the source group (with count 1 the frame blockIndex, else frames 0 to
  // count - 1) become new entries named by their numbers; then the colours of the new
  // entries. FALSE when nothing was added.
  virtual BOOL AddGroupFrames(int sourceGroup, int blockIndex, int count);

 private:
  BOOL addFrames(int sourceGroup, int blockIndex, int count);
  CColCompareViewData* colourViewData(WORD kind) const;

  std::vector<std::unique_ptr<CColCompareViewData>> colourViews_;
  const CChromixSettingParam* settings_ = nullptr;
  const std::vector<double> (*isoTables_)[3] = nullptr;
  std::recursive_mutex lock_;
  std::string viewIni_;
};

class CColCompareFrm;

// The module's comparison on the colour comparison manager, and its one window.
class CColourComparison : public IColourComparison, public framework::CCompareHost {
 public:
  explicit CColourComparison(CChromixModule* module);
  // The window goes before the manager it reads.
  ~CColourComparison() override;
  bool Init(framework::CSovMesSbMem* binding) override;
  bool AddGroupFrames(int group, int frame, int count) override;
  void SetFactor(double factor) override { mng_.SetFactor(factor); }
  HWND OpenWindow(const ColourComparisonWindow& w) override;
  int PrintWindow(QPainter* painter, const RECT* page) override;
  void CloseWindow() override;
  bool SaveFile(const std::string& path) override;
  int GroupID() const override { return mng_.GetGroupID(); }
  bool LoadComparisonFile(const std::string& path) override;
  bool LoadQuantumYield(const std::string& path) override { return mng_.LoadQuantumYield(path.c_str()) != 0; }
  bool SaveQuantumYield(const std::string& path, const std::string& text) override {
    return mng_.SaveQuantumYield(path.c_str(), text) != 0;
  }
  bool Clear() override;
  CColCompareMng& Manager() { return mng_; }
  HWND WindowHandle() const override;
  void RedrawGraph() override;
  CColCompareFrm* Window() const;

  // The window's module: the kinds offered (0 data, 1 reference, 2 result, 3 absorbance,
  // 4 chromaticity, 5 colour space), the close, the host call-back.
  bool SupportsKind(int which) const override;
  void ComparisonClosed(framework::CCompareFrm* frame) override;
  LRESULT CallHost(int code, WPARAM wParam, HWND window, int flag) override;

 private:
  CChromixModule* module_;
  CColCompareMng mng_;
  QPointer<CColCompareFrm> frame_;
  std::function<LRESULT(int, WPARAM, HWND, int)> callHost_;
};

}  // namespace orvex::colour
