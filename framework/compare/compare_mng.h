// The comparison analysis of one measure module: its own data-pool group into which every
// spectrum sent to the comparison is copied (block i of a kind = entry i), one view data per
// data kind rebuilt from that group with the kind's y processing and normalisation, the
// entry names, and the comparison file (".cmp").
//
// The manager holds no lock and is used on the user-interface thread only (checked in
// debug builds); a worker thread that adds a measurement hands the add to that thread.
//
// A comparison file is text with CR LF line ends: the type word, the version word, the
// header line of eight TAB-ended fields (block count, point count, four correction flags,
// two cursor positions), then the data section of the derived manager (WriteData and
// ReadData). A header whose counts lie outside 0..65535 (points 1..65535) or name more
// values than the rest of the file can hold is refused before anything is allocated.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/compare/compare_data.h"
#include "framework/core/sbmem.h"

namespace orvex::framework {

// The ten curve colours, tried in this order.
extern const COLORREF kComparePalette[10];

// The text "file" a comparison is written to or read from: the whole content in memory,
// written out (or read in) at once. Lines written with WriteLine end in CR LF; ReadLine
// takes the text up to the next LF and drops one CR before it.
class CCompareFile {
 public:
  // The largest comparison file read: the file helpers measure a file in an int.
  static constexpr size_t kMaxBytes = 0x7FFFFFFF;
  // Reads the whole file: a regular file of at most kMaxBytes (a folder, a FIFO, a device,
  // a loop of symbolic links or a larger file is refused at once); false, with why set, when
  // it cannot be read.
  bool Open(const char* path, std::string* why = nullptr);
  // Writes the content to a new file renamed over the old one; false on any failure (the
  // old file then as it was).
  bool Save(const char* path) const;
  void SetText(std::string text) { text_ = std::move(text); pos_ = 0; }
  const std::string& Text() const { return text_; }
  bool ReadLine(std::string& line);     // false at the end of the text
  void WriteLine(const std::string& line);
  void Reserve(size_t bytes) { text_.reserve(bytes); }
  // Bytes not yet read.
  size_t Remaining() const { return text_.size() - pos_; }

 private:
  std::string text_;
  size_t pos_ = 0;
};

class CCompareSaveHeader {
 public:
  int blockCount = 0, pointCount = 0;
  int dark = 0, sensitivity = 0, deltaLambda = 0, calibrated = 0;
  double cursor1 = 0.0, cursor2 = 0.0;
  std::vector<std::string> names;
  // A quantum-yield set's further fields: the positions of cursors 3 and 4 and the comment.
  double cursor3 = 0.0, cursor4 = 0.0;
  std::string comment;
};

class CCompareSaveInfo {
 public:
  int group = 0;
  std::string type, version;
};

class CCompareMng {
 public:
  CCompareMng();
  virtual ~CCompareMng();
  CCompareMng(const CCompareMng&) = delete;
  CCompareMng& operator=(const CCompareMng&) = delete;

  // View data.
  virtual void InitViewData();  // kinds 1, 2, 4, ..., 64
  virtual void RemoveAllViewData();
  // The view data of kind (made with the kind's default axes when there is none). With four
  // cursors a time-profile kind (0x100 to 0x1FF) carries the quantity code in its low byte,
  // and its axis units follow the code (TwoRangeProfileUnits).
  virtual CCompareViewData* CreateViewData(WORD kind);
  virtual BOOL RemoveViewData(int index);
  virtual CCompareViewData* FindViewData(WORD kind) const;
  virtual CCompareViewData* GetViewDataAt(int index) const;
  virtual int UpdateAll(BOOL all, int reference);
  virtual BOOL UpdateViewData(WORD kind, BOOL all, int reference);
  virtual BOOL SetEntryData(WORD kind, int index, const std::vector<double>& x, const std::vector<double>& y);
  virtual int ResetViewData(WORD kind);
  virtual int ResetAll();
  virtual BOOL RemoveEntry(WORD kind, int index);
  virtual int RemoveData(int index);
  // Copies block blockIndex of every kind of the source group into the comparison as one
  // new entry; 0 (nothing changed) without a binding, for a point count that differs from
  // the compared spectra or a source that holds no block of a compared kind there.
  virtual BOOL AddGroup(int sourceGroup, int blockIndex);
  virtual int DeleteEntry(int index);
  virtual BOOL GetEntryAttrib(int index, tagSOVMES_PLOT_ATTRIB* out) const;
  virtual BOOL SetEntryAttrib(int index, const tagSOVMES_PLOT_ATTRIB* in);
  virtual COLORREF PickFreeColor(const CCompareViewData* vd) const;
  virtual BOOL IsColorUsed(const CCompareViewData* vd, COLORREF c) const;

  // Data pool.
  virtual BOOL Init(CSovMesSbMem* pool);
  virtual BOOL PrepareGroup();
  virtual BOOL DeleteMemGroup();
  virtual int SetDataPool(CSovMesSbMem* pool) { pool_ = pool; return 1; }
  virtual int GetGroupInfo() const;
  virtual int GetGroupID() const { return group_; }

  // Files.
  virtual BOOL SaveFile(const char* path);
  // A file that cannot be read, is of another type or is cut short or damaged is refused
  // whole: the comparison stays as it was, and the refusal is noted with the file and its
  // cause for the caller's message (platform::noteFileRefused).
  virtual BOOL LoadFile(const char* path);
  // The same on a text in memory (SaveText fills text).
  BOOL SaveText(std::string& text);
  BOOL LoadText(const std::string& text);
  // A new group from a group image of the module data file's layout; size bounds the
  // image (the image must lie inside it). The new group id, -1 or 0 when refused.
  virtual int CreateGroupFromImage(const BYTE** cursor, size_t size = SIZE_MAX);

  virtual CSovMesGraphParameter* GetGraphParameter(WORD kind) const;
  virtual int SetFactor(double f) { factor_ = f; return 1; }
  virtual BOOL CopyValues(const double* src, int count, std::vector<double>& out) const;
  virtual BOOL ProcessValues(const CSovMesGraphParameter* param, const double* src, int count,
                             std::vector<double>& out) const;
  virtual int KindToBlock(WORD kind) const;
  virtual WORD BlockToKind(int block) const;

  virtual BOOL WriteFileInfo(CCompareFile& f, const CCompareSaveInfo& info);
  virtual BOOL WriteHeader(CCompareFile& f, const CCompareSaveHeader& header);
  virtual BOOL WriteData(CCompareFile& f, const CCompareSaveHeader& header, const CCompareSaveInfo& info);
  virtual BOOL ReadFileInfo(CCompareFile& f, CCompareSaveInfo& info);
  virtual BOOL ReadHeader(CCompareFile& f, CCompareSaveHeader& header);
  virtual BOOL ReadData(CCompareFile& f, CCompareSaveHeader& header, const CCompareSaveInfo& info);
  // The shape of a comparison group of n entries: kind 10 only in the base manager.
  virtual void SetGroupCounts(tagGROUPINFO* info, int n) const;
  virtual double GetCursorPosition(BOOL second) const;
  virtual int SetCursorPosition(BOOL second, double position);
  // Position of cursor 1 to 4 (cursor 0 to 3) in the view data of kind; 0 without it.
  virtual double GetCursorPositionOf(WORD kind, int cursor) const;

  // Four cursors (two ranges) in every view data made from now on.
  void SetFourCursors(bool on) { fourCursors_ = on; }
  bool FourCursors() const { return fourCursors_; }

  // The quantum-yield set (".QUA"): the type and version lines, the set line (entry count,
  // point count, four correction flags, positions of cursors 1 to 4, the comment), then
  // the spectra table of the derived manager (WriteSpectraTable, ReadSpectraTable): a name
  // line, a title line and one line per point (x, then every entry's sample value). The
  // names of entries after the first carry their quantum yield ("%s(QY=%f)", from the Data
  // view) in the title line; the name line cuts them before their first "(".
  // SaveQuantumYield writes a new file renamed over the old one; 0 when there is no group,
  // fewer names than entries or the file cannot be written.
  virtual BOOL SaveQuantumYield(const char* path, const std::string& text);
  // A set that cannot be read, is of another type, has counts outside 1..65535 or more
  // values than the file can hold, or is cut short or damaged anywhere is refused whole
  // (the comparison, its names and its cursors unchanged; the refusal noted with its cause).
  // On success the set's spectra replace the comparison group, every entry list is emptied,
  // and the Data view's stored cursor indexes become the points nearest the set's cursor
  // positions (used once again).
  virtual BOOL LoadQuantumYield(const char* path);
  BOOL SaveQuantumYieldText(std::string& out, const std::string& text);
  BOOL LoadQuantumYieldText(const std::string& text);
  // The same file as SaveFile; the text is not written.
  virtual BOOL SaveFileWithText(const char* path, const std::string& text) { (void)text; return SaveFile(path); }
  virtual BOOL WriteQuantumYieldLine(CCompareFile& f, const CCompareSaveHeader& header);
  virtual BOOL ReadQuantumYieldLine(CCompareFile& f, CCompareSaveHeader& header);
  // Lines 4 on of a quantum-yield set; nothing (1) in the base manager.
  virtual BOOL WriteSpectraTable(CCompareFile& f, const CCompareSaveHeader& header, const CCompareSaveInfo& info);
  virtual BOOL ReadSpectraTable(CCompareFile& f, CCompareSaveHeader& header, const CCompareSaveInfo& info);

  // Names. SetName replaces TAB, CR and LF by blanks (a name is one field of a line).
  const std::vector<std::string>& Names() const { return names_; }
  std::string GetName(int index) const;
  BOOL SetName(int index, const std::string& name);

  WORD DisplayKind() const { return displayKind_; }
  void SetDisplayKind(WORD kind) { displayKind_ = kind; }
  const std::string& Type() const { return type_; }
  const std::string& Version() const { return version_; }
  CSovMesSbMem* DataPool() const { return pool_; }
  int ViewDataCount() const { return static_cast<int>(viewData_.size()); }

 protected:
  // The spectrum section shared by the managers whose groups hold kinds 10, 12 and 11: the
  // names line, the titles line and one line per point (x axis, calibration axis, then the
  // data, reference and result values of every entry).
  BOOL WriteSpectrumSection(CCompareFile& f, const CCompareSaveHeader& header, const CCompareSaveInfo& info);
  BOOL ReadSpectrumSection(CCompareFile& f, CCompareSaveHeader& header, const CCompareSaveInfo& info);
  // The sample table of a quantum-yield set (the colour manager's spectra table).
  BOOL WriteSampleTable(CCompareFile& f, const CCompareSaveHeader& header, const CCompareSaveInfo& info);
  BOOL ReadSampleTable(CCompareFile& f, CCompareSaveHeader& header, const CCompareSaveInfo& info);
  // The default axes of a new view data of that kind.
  virtual void SetDefaultAxes(CCompareViewData* vd) const;

  std::string type_, version_;
  // Four cursors: a new time profile of cursor 3 or 4 (codes 2, 3) is drawn against time.
  bool timeForCursorsThreeAndFour_ = true;

 private:
  BOOL load(CCompareFile& f, std::string* why);
  int allocReadGroup(tagGROUPINFO info, const CCompareSaveHeader& h, const char** cause);
  BOOL save(CCompareFile& f);
  BOOL loadQuantumYield(CCompareFile& f, std::string* why);
  BOOL saveQuantumYield(CCompareFile& f, const std::string& text);
  static void checkThread();

  std::vector<std::unique_ptr<CCompareViewData>> viewData_;
  CSovMesSbMem* pool_ = nullptr;
  int group_ = -1;
  double factor_ = 1.0;
  WORD displayKind_ = 1;
  bool fourCursors_ = false;
  std::vector<std::string> names_;
};

}  // namespace orvex::framework
