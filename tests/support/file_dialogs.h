// The modules' open and save dialogs answered in place of the operator for the lifetime of
// the object: every request is kept, and each is answered with the path set (nothing for
// Cancel).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/file_dialog.h"

namespace orvex::test {

struct AnsweredFileDialogs {
  AnsweredFileDialogs() {
    platform::setFileDialogHandler([this](const platform::FileDialogRequest& r) {
      asked.push_back(r);
      return answer;
    });
  }
  ~AnsweredFileDialogs() { platform::setFileDialogHandler(nullptr); }
  AnsweredFileDialogs(const AnsweredFileDialogs&) = delete;
  AnsweredFileDialogs& operator=(const AnsweredFileDialogs&) = delete;

  std::vector<platform::FileDialogRequest> asked;
  std::optional<std::string> answer;
};

// Whether a request is the comparison file's dialog: ".cmp", its filter, the overwrite
// prompt on a save.
inline bool IsComparisonFileDialog(const platform::FileDialogRequest& r) {
  return r.defaultExtension == "cmp" && r.filter == "SOV ComparisonAnalysis type ( *.cmp )|*.cmp|" &&
         (r.open || (r.flags & platform::OFN_OVERWRITEPROMPT));
}

}  // namespace orvex::test
