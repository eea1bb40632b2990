// Judge files: the golden file byte for byte, read back field by field, and malformed
// files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include <vector>

#include "framework/numeric/judge.h"
#include "platform/files.h"
#include "support/bad_paths.h"
#include "support/temp_folder.h"

namespace {

using namespace orvex::framework;
using orvex::test::TempFolder;

const std::string kGolden = std::string(GOLDEN_DIR) + "/find_setup.JDG";

// These values must match find_setup.JDG byte for byte once written, so a change here needs the
// same change in the golden file. The third condition, and the enabled flag and sign of the
// second, stay at their defaults, which puts default values into the file as well.
CSovMesJudgeData goldenSet() {
  CSovMesJudgeData set;
  set.strName = "Lamp check";
  set.strComment = "peak and area";
  CSovMesJudgeCondition& a = set.conditions[0];
  a.nEnabled = 1;
  a.nDevice = 1;
  a.dCursor1 = 400.25;
  a.nType = 3;
  a.nCase = 1;
  a.dValue = 1234.5678;
  a.nSign = 4;
  CSovMesJudgeCondition& b = set.conditions[1];
  b.nDevice = 2;
  b.dCursor1 = 0.1;
  // A very small cursor and the endless fraction below exercise the number format; neither can be
  // written as a short plain decimal.
  b.dCursor2 = 1e-20;
  b.nType = 9;
  b.nCase = 2;
  b.dValue = -1.0 / 3;
  return set;
}

// The doubles are compared exactly, with no tolerance, so the caller must pass values already
// rounded the way the file stores them.
void expectCondition(const CSovMesJudgeCondition& got, const CSovMesJudgeCondition& want) {
  EXPECT_EQ(got.nEnabled, want.nEnabled);
  EXPECT_EQ(got.nType, want.nType);
  EXPECT_EQ(got.nCase, want.nCase);
  EXPECT_EQ(got.nSign, want.nSign);
  EXPECT_EQ(got.nDevice, want.nDevice);
  EXPECT_EQ(got.dCursor1, want.dCursor1);
  EXPECT_EQ(got.dCursor2, want.dCursor2);
  EXPECT_EQ(got.dValue, want.dValue);
}

TEST(JudgeFile, WritesTheGoldenFileAndReadsItBack) {
  TempFolder dir;
  const std::string path = dir.file("set.JDG");
  CSovMesJudgeData set = goldenSet();
  // The writer takes a non-const pointer and updates the count, so starting from 1 makes that
  // change visible below.
  set.nCount = 1;
  ASSERT_EQ(WriteFindSetupFile(path.c_str(), &set), 1);
  EXPECT_EQ(set.nCount, 3);  // three conditions written whatever the count
  EXPECT_EQ(TempFolder::read(path), TempFolder::read(kGolden));

  CSovMesJudgeData back;
  // An old name in the target shows that the read replaces the text instead of adding to it.
  back.strName = "old";
  ASSERT_EQ(ReadFindSetupFile(kGolden.c_str(), &back), 1);
  EXPECT_EQ(back.strName, "Lamp check");
  EXPECT_EQ(back.strComment, "peak and area");
  EXPECT_EQ(back.nCount, 3);
  const CSovMesJudgeData want = goldenSet();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // 15 significant digits: -1/3 comes back as -0.333333333333333.
    CSovMesJudgeCondition w = want.conditions[i];
    if (i == 1) w.dValue = -0.333333333333333;
    expectCondition(back.conditions[i], w);
  }
}

TEST(JudgeFile, MalformedFiles) {
  // The head stops just before the count line, so each case adds its own count and then as many
  // conditions as it wants.
  const std::string head = "#\r\nname\r\ncomment\r\n";
  // A condition takes three lines: the enabled flag; the device and two cursors; then type, case,
  // value and sign. The expected condition `first` below spells out the same numbers.
  const std::string one = " 1\r\n   2  410.5 690.5\r\n    5  2 12.5  3\r\n";
  CSovMesJudgeCondition first;
  first.nEnabled = 1;
  first.nDevice = 2;
  first.dCursor1 = 410.5;
  first.dCursor2 = 690.5;
  first.nType = 5;
  first.nCase = 2;
  first.dValue = 12.5;
  first.nSign = 3;
  const CSovMesJudgeCondition none;  // a new condition's defaults
  // Matches a condition whose second line lacks the second cursor and whose third line stops after
  // the type. The fields not present keep the defaults of a new condition.
  CSovMesJudgeCondition partial = none;
  partial.nEnabled = 1;
  partial.nDevice = 2;
  partial.dCursor1 = 410.5;
  partial.nType = 5;
  // For an answer of 0 the expected count is 2, the value the set had before the call, and c0 and
  // c1 are not compared. Counts outside 0 .. 3, such as 7 or -1, are read as 3.
  struct Case {
    const char* name;
    std::string text;
    BOOL answer;
    int count;
    CSovMesJudgeCondition c0, c1;
  } cases[] = {
      {"blank first line", "\r\n" + head + "3\r\n" + one, 0, 2, none, none},
      {"empty file", "", 0, 2, none, none},
      {"no number sign", "name\r\n", 0, 2, none, none},
      {"count 1 reads one", head + "1\r\n" + one + one, 1, 1, first, none},
      {"count 0 reads none", head + "0\r\n" + one, 1, 0, none, none},
      {"count 7 reads three", head + "7\r\n" + one + one + one, 1, 3, first, first},
      {"count -1 reads three", head + "-1\r\n" + one + one + one, 1, 3, first, first},
      {"missing fields keep the defaults", head + "2\r\n" + one + " 1\r\n   2  410.5\r\n    5\r\n", 1, 2, first,
       partial},
      {"cut in the second condition", head + "3\r\n" + one + " 1\r\n   2  410", 0, 2, none, none},
      {"cut inside the last line", head + "2\r\n" + one + " 1\r\n   2  410.5\r\n    5  2", 1, 2, first,
       [&] {
         // The text stops after "5  2", so type and case are there while value and sign keep their
         // defaults. A line cut this way is still accepted, whereas a condition lacking its whole
         // third line is refused.
         CSovMesJudgeCondition c = partial;
         c.nCase = 2;
         return c;
       }()},
      {"no final line feed", head + "2\r\n" + one + " 1\r\n   2  410.5 690.5\r\n    5  2 12.5  3", 1, 2, first,
       first},
      {"line feeds only", "#\nname\ncomment\n2\n 1\n   2  410.5 690.5\n    5  2 12.5  3\n" + one, 1, 2, first, first},
      {"stray carriage returns are dropped", head + "2\r\n" + one + " 1\r\r\n   2  410.5\r 690.5\r\n    5  2 12.5  3\r\n",
       1, 2, first, first},
      {"count line missing", "#\r\nname\r\ncomment\r\n", 0, 2, none, none},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("bad.JDG", c.text);
    CSovMesJudgeData set;
    // A new set has count 3, so 2 tells a set left alone from one that was reset.
    set.nCount = 2;
    set.conditions[1].nType = 7;  // a set's own value, replaced only by a condition read
    ASSERT_EQ(ReadFindSetupFile(path.c_str(), &set), c.answer);
    EXPECT_EQ(set.nCount, c.count);
    if (!c.answer) continue;
    expectCondition(set.conditions[0], c.c0);
    // With count 0 or 1 the second condition must keep the 7 put there above: the reader touches
    // only the conditions the count covers.
    if (c.count >= 2) expectCondition(set.conditions[1], c.c1);
    else EXPECT_EQ(set.conditions[1].nType, 7);
  }
}

// Paths that are no judge file and the golden file cut at every line end (down to its first
// two bytes, which once read as a whole set of three default conditions) are refused at
// once: the set stays as it was, and the refusal names the file and why.
TEST(JudgeFile, PathsAndCutFilesAreRefusedAndChangeNothing) {
  TempFolder dir;
  const std::string good = TempFolder::read(kGolden);
  struct Case {
    std::string kind, path, cause;
  };
  std::vector<Case> cases;
  for (const orvex::test::BadPath& bad : orvex::test::badPaths(dir, "x.JDG")) cases.push_back({bad.kind, bad.path, ""});
  size_t line = 0;
  // Each step moves the cut just past the next line feed, so `line` is the number of whole lines
  // kept. At the last line feed the cut equals the file size and the loop ends, which leaves the
  // complete file out. The golden file has to end with a line feed: without one, find returns
  // npos, and npos + 1 wraps round to 0.
  for (size_t cut = 0; cut < good.size(); cut = good.find('\n', cut) + 1, ++line) {
    // Before the fourth line the reader does not know the count and can only ask for the 4 head
    // lines. From then on the count of 3 is known and the total is 4 + 3 x 3 = 13.
    const std::string why = cut == 0 ? "not a judge file (it does not begin with \"#\")"
                                     : "the file is cut short (it ends after line " + std::to_string(line) +
                                           (line < 4 ? " of 4)" : " of 13)");
    // The cut offset in the name keeps the files apart; they are all written before the first one
    // is read.
    cases.push_back({"cut after line " + std::to_string(line), dir.write("cut" + std::to_string(cut) + ".JDG", good.substr(0, cut)), why});
  }
  cases.push_back({"two bytes", dir.write("two.JDG", good.substr(0, 2)), "the file is cut short (it ends after line 1 of 4)"});
  // Guards the table itself: a golden file of another length would make the totals in the expected
  // messages wrong.
  ASSERT_EQ(line, 13u);
  CSovMesJudgeData before = goldenSet();
  // Name and count differ from those in the golden file, so a cut file that was partly stored
  // would show up in the comparisons below.
  before.strName = "kept";
  before.nCount = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CSovMesJudgeData set = before;
    // The refusal outlasts a call, so it is cleared first; otherwise the text read below could
    // belong to the case before.
    orvex::platform::clearFileRefusal();
    EXPECT_EQ(ReadFindSetupFile(c.path.c_str(), &set), 0);
    EXPECT_EQ(set.nCount, 2);
    // Formatting both sets compares the texts and all three conditions at once. The count needs
    // its own check above, because the formatter writes 3 whatever nCount holds.
    EXPECT_EQ(FormatFindSetupText(set), FormatFindSetupText(before));
    const std::string refusal = orvex::platform::lastFileRefusal();
    if (c.cause.empty()) {
      // rfind with position 0 can match only at the start, so this tests for the prefix. The
      // reason after it is left open for these paths.
      EXPECT_EQ(refusal.rfind(c.path + ": ", 0), 0u) << refusal;
    } else {
      EXPECT_EQ(refusal, c.path + ": " + c.cause);
    }
  }
}

TEST(JudgeFile, NamesAndRefusedPaths) {
  TempFolder dir;
  CSovMesJudgeData set = goldenSet();
  const std::string path = dir.write("named.JDG", "#\r\n  padded name \r\n\r\n0\r\n");
  ASSERT_EQ(ReadFindSetupFile(path.c_str(), &set), 1);
  // Only the line ending is removed; leading and trailing blanks belong to the name, and an empty
  // line is a valid comment.
  EXPECT_EQ(set.strName, "  padded name ");
  EXPECT_EQ(set.strComment, "");
  EXPECT_EQ(set.nCount, 0);
  // A text ends at its first NUL, as the written text would.
  const std::string nul = dir.write("nul.JDG", std::string("#\r\nna\0me\r\nco\0x\r\n0\r\n", 19));
  // The text above is built with an explicit length, 3 + 7 + 6 + 3 = 19 bytes, since a plain
  // literal would stop at its first NUL and give only "#", the line ending and "na".
  ASSERT_EQ(ReadFindSetupFile(nul.c_str(), &set), 1);
  EXPECT_EQ(set.strName, "na");
  EXPECT_EQ(set.strComment, "co");

  EXPECT_EQ(ReadFindSetupFile(nullptr, &set), 0);
  EXPECT_EQ(ReadFindSetupFile(path.c_str(), nullptr), 0);
  EXPECT_EQ(ReadFindSetupFile(dir.file("missing.JDG").c_str(), &set), 0);
  EXPECT_EQ(ReadFindSetupFile(dir.path().c_str(), &set), 0);  // a folder
  const std::string fifo = dir.file("fifo.JDG");
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that simply
  // opened the path would hang the test here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadFindSetupFile(fifo.c_str(), &set), 0);  // refused without waiting for a writer
  EXPECT_EQ(WriteFindSetupFile(nullptr, &set), 0);
  EXPECT_EQ(WriteFindSetupFile(path.c_str(), nullptr), 0);
  // The parent folders do not exist, and the writer does not create them.
  EXPECT_EQ(WriteFindSetupFile(dir.file("no/such/folder.JDG").c_str(), &set), 0);
  // Writing replaces an existing file.
  ASSERT_EQ(WriteFindSetupFile(path.c_str(), &set), 1);
  // The refused calls left the set as read from nul.JDG, so the file now holds that text in place
  // of the padded name.
  EXPECT_EQ(TempFolder::read(path), FormatFindSetupText(set));
}

}  // namespace
