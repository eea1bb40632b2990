// The plug-in's state, tables, limits, parameter sets and generic handlers.
#include <cstring>

#include "auxdev_fixture.h"

namespace orvex::auxdev::test {
namespace {

// Turns an entry's text into a std::string, so that the expectations compare the characters and
// not addresses.
std::string text(const tagSPECTENTRY& e) { return entryText(e); }

TEST_F(AuxdevTest, TablesFromTheInstalledGratings) {
  // The blank line in the section is skipped without using up a number, so "plain" becomes entry
  // 3.
  make("[Installed Grating]\r\n1200g/500nm\r\n300g/1000nm\r\nplain\r\nnm/600g\r\nkey=150g/x\r\n");
  EXPECT_EQ(app->Open(), kHandle);
  struct Row {
    const char *label, *lines, *nm;
  };
  // The lines text ends before the "g" and keeps the number prefix: "1 : 1200g/500nm" gives "1 :
  // 1200". The nm text is what stands between the "/" and the end of "nm", without the prefix. A
  // label that lacks a part still has its entry, with an empty text, so the three tables stay in
  // step by index.
  const Row rows[] = {{"1 : 1200g/500nm", "1 : 1200", "500nm"},
                      {"2 : 300g/1000nm", "2 : 300", "1000nm"},
                      {"3 : plain", "", ""},
                      {"4 : nm/600g", "4 : nm/600", ""},  // "nm" before the "/"
                      {"5 : key=150g/x", "5 : key=150", ""}};
  short lineCount = 0, nmCount = 0;
  const tagSPECTENTRY* lines = app->GetParameterEntryTable(SPECTID_GRATING_LINES, &lineCount);
  const tagSPECTENTRY* nm = app->GetParameterEntryTable(SPECTID_GRATING_NM, &nmCount);
  ASSERT_EQ(lineCount, 5);
  ASSERT_EQ(nmCount, 5);
  ASSERT_EQ(app->labels().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(text(app->labels()[i]), rows[i].label);
    EXPECT_EQ(text(lines[i]), rows[i].lines);
    EXPECT_EQ(text(nm[i]), rows[i].nm);
    EXPECT_EQ(lines[i].index, i);
    EXPECT_EQ(nm[i].index, i);
    // Or-ing the two reserved fields lets one check show that both are 0.
    EXPECT_EQ(lines[i].reserved[0] | lines[i].reserved[1], 0);
  }
  // The mode table (514) and the spectrograph names (520) are not given.
  for (int id : {514, 520, 513}) {
    // The count starts at 9, so the 0 expected below must have been written by the call itself.
    short count = 9;
    EXPECT_EQ(app->GetParameterEntryTable(id, &count), nullptr);
    EXPECT_EQ(count, 0);
  }
}

TEST_F(AuxdevTest, TablesStayValidAcrossOpensWhileLoaded) {
  make();
  app->Open();
  short count = 0;
  // The pointer is kept through the rest of the test, as a caller would keep it. The expectations
  // below compare addresses, not only contents.
  const tagSPECTENTRY* first = app->GetParameterEntryTable(SPECTID_GRATING_LINES, &count);
  // A second unit's open reads the same section: the same table.
  app->Open();
  EXPECT_EQ(app->GetParameterEntryTable(SPECTID_GRATING_LINES, &count), first);
  // A changed section gives new tables; the old one can still be read.
  dir.write("Auxdev.ini", "[Installed Grating]\r\n600g/750nm\r\n");
  // The section is changed while the application is open; the new text is taken over by the Close
  // and Open that follow.
  app->Close();
  app->Open();
  const tagSPECTENTRY* changed = app->GetParameterEntryTable(SPECTID_GRATING_LINES, &count);
  EXPECT_NE(changed, first);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(text(changed[0]), "1 : 600");
  // Reads through the pointer from the first open after the tables were replaced. If the replaced
  // table were freed at that point, this would read released memory.
  EXPECT_EQ(text(first[1]), "2 : 300");
}

TEST_F(AuxdevTest, NoInstalledGratingGivesNoTablesAndRejectsEveryLabel) {
  make("[GPIB]\r\nADDRESS=10\r\n");
  app->Open();
  // A start value other than 0 shows that the count is cleared even when no table is returned.
  short count = 5;
  EXPECT_EQ(app->GetParameterEntryTable(SPECTID_GRATING_LINES, &count), nullptr);
  EXPECT_EQ(count, 0);
  int choices = -1;
  EXPECT_EQ(app->CapabilityHandler(kHandle, PICAP_CHOICECOUNT, 0, &choices, 0, 0), 0);
  EXPECT_EQ(choices, 0);
  // A writable array, because the handler takes its argument as a plain void pointer, to which a
  // string literal does not convert.
  char command[] = "Apply(1 : 1200g/500nm,1,2)";
  // Label 1 would be accepted with kTwoGratings. Here no label is installed to match it, so the
  // command is rejected with 0.
  EXPECT_EQ(app->CapabilityHandler(kHandle, PICAP_COMMAND, 0, command, 0, 0), 0);
}

TEST_F(AuxdevTest, CommandsCopyOnlyTheFlaggedFieldsTruncated) {
  make();
  app->Open();
  struct Case {
    uint16_t flags;
    double wavelength;
    int mode, in, out, grating;
    SpectState expected;
  };
  // The fields are, in order, grating, wavelength, entrance slit, exit slit and mode, which is not
  // the order of the arguments of send().
  const SpectState start{1, 0.0, 0, 0, 1};
  // In the row with all flags, each value loses the bits above its field's width: grating 300 -
  // 256 = 44, entrance slit 70000 - 65536 = 4464, exit slit 65537 - 65536 = 1 and mode 258 - 256 =
  // 2. The wavelength is a double and stays 1.5. Flag 0x01 stands for the wavelength, 0x04 for the
  // entrance slit and 0x10 for the grating.
  const Case cases[] = {
      {0x14, 500, 3, 100, 50, 0, {0, 0.0, 100, 0, 1}},         // entrance slit and grating only
      {0x00, 500, 3, 100, 50, 0, start},                       // nothing
      {0x01, 546.1, 0, 0, 0, 0, {1, 546.1, 0, 0, 1}},          // wavelength
      {0x1F, 1.5, 258, 70000, 65537, 300, {44, 1.5, 4464, 1, 2}},  // all, cut to their widths
      {0x100, 500, 3, 100, 50, 0, start},                      // only the low byte counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // Fields without a flag keep their old value, so each row has to begin from the same state.
    app->state() = start;
    send(c.flags, c.wavelength, c.mode, c.in, c.out, c.grating);
    tagSPECTPARAMETER now;
    // Filling the record with a non-zero pattern proves that the zero flags and the zero reserved
    // field are written by the call and are not left over.
    std::memset(&now, 0x5A, sizeof now);
    ASSERT_EQ(app->GetCurrentParameter(&now), 0);
    EXPECT_EQ(recordFlags(now), 0);
    EXPECT_EQ(now.reserved1, 0);
    EXPECT_EQ(now.grating, c.expected.grating);
    EXPECT_DOUBLE_EQ(now.wavelength, c.expected.wavelength);
    EXPECT_EQ(now.entranceSlit, c.expected.entranceSlit);
    EXPECT_EQ(now.exitSlit, c.expected.exitSlit);
    EXPECT_EQ(now.mode, c.expected.mode);
  }
  // A null record is refused with -3 in both directions.
  EXPECT_EQ(app->SendCommand(nullptr), -3);
  EXPECT_EQ(app->GetCurrentParameter(nullptr), -3);
}

TEST_F(AuxdevTest, LimitsFollowTheCurrentGrating) {
  make();
  app->Open();
  struct Case {
    int grating, id, which;
    double limit;
  };
  // With id 513 the upper limit depends on the grating number: 703.1 for 1, 1406.3 for 2, 16869.0
  // for 3, and 0 for 0 and 4. Only two gratings are installed here, so the limits go by the number
  // and not by the installed list. A non-zero selector such as 7 asks for the upper limit just as
  // 1 does, while 0 asks for the lower one.
  for (Case c : {Case{2, 513, 1, 1406.3}, Case{2, 513, 0, 0.0}, Case{2, 515, 1, 2000.0}, Case{2, 516, 1, 2000.0},
                 Case{2, 515, 0, 0.0}, Case{2, 514, 1, 0.0}, Case{0, 513, 1, 0.0}, Case{1, 513, 7, 703.1},
                 Case{3, 513, 1, 16869.0}, Case{4, 513, 1, 0.0}}) {
    SCOPED_TRACE(testing::Message() << c.grating << "/" << c.id << "/" << c.which);
    // Sets the state directly and not through send(), as only the grating matters for the limits.
    app->state().grating = static_cast<uint8_t>(c.grating);
    EXPECT_DOUBLE_EQ(app->GetParameterLimits(c.id, c.which), c.limit);
  }
}

TEST_F(AuxdevTest, LoadWithoutTheSectionGivesTheDefaultsAndMakesThemCurrent) {
  make();
  app->Open();
  // Values that differ from the defaults, so that the load has to change the state to pass.
  send(0x1F, 12.5, 4, 5, 6, 0);
  tagSPECTPARAMETER out{};
  for (const char* section : {"", static_cast<const char*>(nullptr)}) {
    ASSERT_EQ(app->LoadParameter(section, &out), 0);
    // GetCurrentParameter clears the flags, but a load sets them all. Passed on to SendCommand,
    // such a record would therefore set all five fields.
    EXPECT_EQ(recordFlags(out), 0xFFFF);
    EXPECT_DOUBLE_EQ(out.wavelength, 0.0);
    EXPECT_EQ(out.mode, 1);
    EXPECT_EQ(out.entranceSlit, 0);
    EXPECT_EQ(out.exitSlit, 0);
    EXPECT_EQ(out.grating, 1);
    // The load fills the caller's record and also replaces the current state, which held grating 0
    // and mode 4 until now.
    EXPECT_EQ(app->state().grating, 1);
    EXPECT_EQ(app->state().mode, 1);
  }
  EXPECT_EQ(app->LoadParameter("Set", nullptr), -3);
}

// A wavelength that is not a finite number is no value: the default 0 stands (it once went
// on as NaN or infinity); the GPIB address clamps to its 16-bit field instead of wrapping.
TEST_F(AuxdevTest, NonFiniteWavelengthsGiveTheDefaultAndAddressesClamp) {
  // "-1e400" is spelled as an ordinary number but lies beyond the range of a double, so it counts
  // as not finite like the other two.
  for (const char* value : {"nan", "inf", "-1e400"}) {
    SCOPED_TRACE(value);
    make(std::string(kTwoGratings) + "[Set]\r\nWAVE LENGTH=" + value + "\r\n");
    app->Open();
    tagSPECTPARAMETER out{};
    ASSERT_EQ(app->LoadParameter("Set", &out), 0);
    // A NaN compares unequal to everything, so this check would also catch one that slipped
    // through.
    EXPECT_EQ(out.wavelength, 0.0);
  }
  make("[GPIB]\r\nADDRESS=99999999999\r\n");
  // The handle is read without an open, because after Open() it is kHandle and no longer shows the
  // address.
  EXPECT_EQ(app->handle(), 32767);
  make("[GPIB]\r\nADDRESS=-70000\r\n");
  // Merely cutting -70000 to 16 bits would give -70000 + 65536 = -4464; clamping gives the lowest
  // value of the field.
  EXPECT_EQ(app->handle(), -32768);
}

TEST_F(AuxdevTest, SaveAndLoadRoundTripANamedSet) {
  make();
  // Before any open nothing is written.
  EXPECT_EQ(app->SaveParameter("Set A", nullptr), 0);
  // The save above answered 0 although it wrote nothing, so the result alone does not prove that a
  // set exists.
  EXPECT_EQ(value("Set A", "WAVE LENGTH"), "<none>");
  app->Open();
  send(0x1F, 500.0, 2, 100, 40, 1);
  ASSERT_EQ(app->SaveParameter("Set A", nullptr), 0);
  // The wavelength is stored with two decimals, the other four values as whole numbers.
  EXPECT_EQ(value("Set A", "WAVE LENGTH"), "500.00");
  EXPECT_EQ(value("Set A", "MODE"), "2");
  EXPECT_EQ(value("Set A", "SLIT WIDTH IN"), "100");
  EXPECT_EQ(value("Set A", "SLIT WIDTH OUT"), "40");
  EXPECT_EQ(value("Set A", "GRATING"), "1");
  // Values given by the caller are written instead of the state.
  tagSPECTPARAMETER given{};
  // The record's flags stay 0 from the initialisation and the wavelength is written all the same.
  // It is rounded, not cut: 312.456 becomes "312.46".
  given.wavelength = 312.456, given.mode = 1, given.grating = 0;
  ASSERT_EQ(app->SaveParameter("Set B", &given), 0);
  EXPECT_EQ(value("Set B", "WAVE LENGTH"), "312.46");

  // Clears all five values, so that what is found after the load can only come from the file.
  send(0x1F, 0, 0, 0, 0, 0);
  tagSPECTPARAMETER out{};
  ASSERT_EQ(app->LoadParameter("Set A", &out), 0);
  EXPECT_DOUBLE_EQ(app->state().wavelength, 500.0);
  EXPECT_EQ(app->state().mode, 2);
  EXPECT_EQ(app->state().entranceSlit, 100);
  EXPECT_EQ(app->state().exitSlit, 40);
  EXPECT_EQ(app->state().grating, 1);
}

TEST_F(AuxdevTest, AFailedWriteAnswersMinusThree) {
  dir.write("Auxdev.ini", kTwoGratings);
  CAuxdevApp unwritable(dir.file("missing/Auxdev.ini"));
  // The open is needed to reach the write at all: a save before any open answers 0 without
  // touching the file.
  unwritable.Open();
  EXPECT_EQ(unwritable.SaveParameter("Set", nullptr), -3);
}

TEST_F(AuxdevTest, CloseThenOpenRestoresAllFiveValues) {
  make();
  app->Open();
  send(0x1F, 450.5, 3, 120, 80, 1);
  EXPECT_EQ(app->Close(), 0);
  // Close writes the state to a section of its own, "Prev Parameter", which the next open reads
  // back.
  EXPECT_EQ(value("Prev Parameter", "WAVE LENGTH"), "450.50");
  EXPECT_EQ(app->panel(), nullptr);
  // Another user of the process changes the state in between; the open restores.
  app->state() = SpectState{};
  // The state was reset above, so the five values must come from the file and not from memory.
  ASSERT_EQ(app->Open(), kHandle);
  EXPECT_DOUBLE_EQ(app->state().wavelength, 450.5);
  EXPECT_EQ(app->state().mode, 3);
  EXPECT_EQ(app->state().entranceSlit, 120);
  EXPECT_EQ(app->state().exitSlit, 80);
  EXPECT_EQ(app->state().grating, 1);
}

// ---- PI_CapabilityHandler

TEST_F(AuxdevTest, CapabilitiesCompareTheHandleAndNeedAnOpenWhereSaid) {
  make();  // [GPIB] ADDRESS=7: the handle until the first open
  int n = 0;
  double d[3] = {};
  char buf[64] = {};
  // The handle is 7 at this point, so 10 is refused even for a count that needs no open.
  EXPECT_EQ(app->CapabilityHandler(10, PICAP_COUNT, 0, nullptr, 0, 0), -1);
  EXPECT_EQ(app->CapabilityHandler(7, PICAP_COUNT, 0, nullptr, 0, 0), 3);
  EXPECT_EQ(app->CapabilityHandler(0x10007, PICAP_COUNT, 0, nullptr, 0, 0), 3);  // low 16 bits
  // Not open: the codes that need the panel object answer -1.
  for (int code : std::initializer_list<int>{PICAP_RANGE, PICAP_GETVALUE, PICAP_VALUETEXT, PICAP_CHOICETEXT, 124, PICAP_STATUSTEXT,
                   PICAP_COMMAND, PICAP_LOADSET, PICAP_SAVESET}) {
    SCOPED_TRACE(code);
    // The range and value codes write doubles and the others use text, so the target is chosen by
    // the code. The cast gives both arms of the condition a common type.
    EXPECT_EQ(app->CapabilityHandler(7, code, 1, code == PICAP_RANGE || code == PICAP_GETVALUE ? (void*)d : buf,
                                     sizeof buf, 0),
              -1);
  }
  // The type of a parameter does not depend on the panel object and is answered before the open,
  // given the right handle.
  EXPECT_EQ(app->CapabilityHandler(7, PICAP_TYPE, 0, &n, 0, 0), 0);
  EXPECT_EQ(n, 7);

  app->Open();
  EXPECT_EQ(app->handle(), kHandle);
  // Once open, the application goes by kHandle, and the address that was accepted above is
  // refused.
  EXPECT_EQ(app->CapabilityHandler(7, PICAP_COUNT, 0, nullptr, 0, 0), -1);
  struct Case {
    int code, index, arg, extra, result;
    const char* text;  // the text written, or null
  };
  // The length counts the terminating zero: 5 bytes hold "Slit" and 6 hold "1 : 1".
  // PICAP_CHOICENAME takes the number of the choice from the last argument and accepts index 517
  // like 0, whereas PICAP_CHOICETEXT takes it from the index. With two gratings installed, choice
  // 2 is already past the end. Codes 2 and 99 answer 0 and write no text.
  for (Case c : {Case{PICAP_NAME, 0, 64, 0, 0, "Grating"}, Case{PICAP_NAME, 1, 64, 0, 0, "Wave Length"},
                 Case{PICAP_NAME, 2, 5, 0, 0, "Slit"}, Case{PICAP_NAME, 3, 64, 0, -1, ""},
                 Case{PICAP_CHOICENAME, 0, 64, 1, 0, "2 : 300g/1000nm"},
                 Case{PICAP_CHOICENAME, 517, 6, 0, 0, "1 : 1"}, Case{PICAP_CHOICENAME, 1, 64, 0, -1, ""},
                 Case{PICAP_CHOICENAME, 0, 64, 2, -1, ""}, Case{PICAP_CHOICENAME, 0, 64, -1, -1, ""},
                 Case{PICAP_CHOICETEXT, 1, 0, 0, 0, "2 : 300g/1000nm"}, Case{PICAP_CHOICETEXT, 2, 0, 0, -1, ""},
                 Case{PICAP_VALUETEXT, 0, 5, 0, 1, "0.00"}, Case{2, 0, 0, 0, 0, ""}, Case{124, 0, 0, 0, 770, ""},
                 Case{99, 0, 0, 0, 0, ""}}) {
    SCOPED_TRACE(testing::Message() << c.code << "/" << c.index);
    // Zeroed for each row, so that a call that writes nothing compares equal to "".
    char out[1024] = {};
    EXPECT_EQ(app->CapabilityHandler(kHandle, c.code, c.index, out, c.arg, c.extra), c.result);
    EXPECT_STREQ(out, c.text);
  }
  struct IntCase {
    int code, index, result, written;
  };
  // A written value of -5 means that the call left the number alone. Code 8 with index 0 does so
  // and still answers 0, so the result does not tell whether something was written.
  for (IntCase c : {IntCase{PICAP_TYPE, 0, 0, 7}, IntCase{PICAP_TYPE, 2, 0, 2}, IntCase{PICAP_TYPE, 3, -1, -5},
                    IntCase{PICAP_CHOICECOUNT, 0, 0, 2}, IntCase{PICAP_CHOICECOUNT, 1, -1, -5}, IntCase{8, 1, 0, 16},
                    IntCase{8, 2, 0, 5}, IntCase{8, 0, 0, -5}}) {
    SCOPED_TRACE(testing::Message() << c.code << "/" << c.index);
    n = -5;
    EXPECT_EQ(app->CapabilityHandler(kHandle, c.code, c.index, &n, 0, 0), c.result);
    EXPECT_EQ(n, c.written);
  }
  EXPECT_EQ(app->CapabilityHandler(kHandle, PICAP_RANGE, 1, d, 0, 0), 0);
  EXPECT_EQ(d[0], 0.0);
  // This upper bound is not the one ActionHandler gives: PIACT_RANGE answers 16869.0 for the same
  // parameter.
  EXPECT_EQ(d[1], 65535.0);
  EXPECT_EQ(d[2], 0.01);
  EXPECT_EQ(app->CapabilityHandler(kHandle, PICAP_RANGE, 2, d, 0, 0), 0);
  EXPECT_EQ(d[2], 1.0);
  // Index 0 is the grating, which is picked from a list and has no range.
  EXPECT_EQ(app->CapabilityHandler(kHandle, PICAP_RANGE, 0, d, 0, 0), -1);

  send(0x1F, 612.25, 1, 75, 0, 1);
  struct Value {
    int index, arg;
    double written;
  };
  // Here -9.0 marks an untouched target. The grating is written for argument 0 and, through index
  // 517, for argument 2; the wavelength and the slit are written for argument 0 but not for 1 and
  // 3. The call answers 0 in each of these rows, written or not. The grating number and the slit
  // width arrive as doubles too.
  for (Value v : {Value{0, 0, 1.0}, Value{517, 2, 1.0}, Value{0, 1, -9.0}, Value{1, 0, 612.25}, Value{1, 1, -9.0},
                  Value{2, 0, 75.0}, Value{2, 3, -9.0}}) {
    SCOPED_TRACE(testing::Message() << v.index << "/" << v.arg);
    double x = -9.0;
    EXPECT_EQ(app->CapabilityHandler(kHandle, PICAP_GETVALUE, v.index, &x, v.arg, 0), 0);
    EXPECT_EQ(x, v.written);
  }
  double x = 0;
  // There are three parameters, so index 3 is the first one past the end.
  EXPECT_EQ(app->CapabilityHandler(kHandle, PICAP_GETVALUE, 3, &x, 0, 0), -1);
}

// Copies into a null buffer or with a length of 0 or less write nothing and fail.
TEST_F(AuxdevTest, CopiesIntoNoBufferOrNoLengthFail) {
  make();
  app->Open();
  char out[8];
  for (int code : std::initializer_list<int>{PICAP_NAME, PICAP_CHOICENAME, PICAP_VALUETEXT, PICAP_STATUSTEXT}) {
    for (int length : {0, -4}) {
      SCOPED_TRACE(testing::Message() << code << "/" << length);
      // Refilled before each call, so that a stray terminating zero in the first byte would show.
      std::memset(out, 'x', sizeof out);
      EXPECT_EQ(app->CapabilityHandler(kHandle, code, 0, out, length, 0), -1);
      EXPECT_EQ(out[0], 'x');
    }
    EXPECT_EQ(app->CapabilityHandler(kHandle, code, 0, nullptr, 8, 0), -1);
  }
  for (int code : std::initializer_list<int>{PIACT_NAME, PIACT_PARAMNAME, PIACT_VALUENAME}) {
    SCOPED_TRACE(code);
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(app->ActionHandler(code, 0, 0, 0, out), kActionFailed);
    // This is -256: a negative number whose low byte is 0. The low byte alone carries the buffer
    // length, so it has to fail as a length of 0 does.
    EXPECT_EQ(app->ActionHandler(code, 0, 0, -1 & ~0xFF, out), kActionFailed);
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(app->ActionHandler(code, 0, 0, 8, nullptr), kActionFailed);
  }
  for (int param : {0, 1, 2}) {
    EXPECT_EQ(app->ActionHandler(PIACT_DEFAULT, 0, param, 0, nullptr), kActionFailed);
    // Parameter 0, the grating, has no range to write, so a null target does no harm and the
    // answer is 0. The other two must write and fail.
    EXPECT_EQ(app->ActionHandler(PIACT_RANGE, 0, param, 0, nullptr), param == 0 ? 0 : kActionFailed);
  }
}

TEST_F(AuxdevTest, StatusTextShowsTheCurrentValues) {
  // The gratings stand in the reverse order of kTwoGratings, so grating 1 is now the one with 1200
  // lines.
  make("[Installed Grating]\r\n600g/1000nm\r\n1200g/500nm\r\n");
  char buf[128];
  EXPECT_EQ(app->CapabilityHandler(10, PICAP_STATUSTEXT, 0, buf, sizeof buf, 0), -1);
  app->Open();
  send(0x1F, 500.0, 1, 100, 0, 1);
  ASSERT_EQ(app->CapabilityHandler(kHandle, PICAP_STATUSTEXT, 0, buf, sizeof buf, 0), 1);
  // The text ends with a comma and a space after the last value, and the wavelength has three
  // decimals.
  EXPECT_STREQ(buf, "Wavelength=500.000[nm], Grating=2 : 1200g/500nm, SlitWidth=100[um], ");
  // A grating number without an installed grating shows no label; short buffers cut.
  send(0x10, 0, 0, 0, 0, 5);
  ASSERT_EQ(app->CapabilityHandler(kHandle, PICAP_STATUSTEXT, 0, buf, sizeof buf, 0), 1);
  EXPECT_STREQ(buf, "Wavelength=500.000[nm], Grating=, SlitWidth=100[um], ");
  // Eleven bytes hold ten characters and the terminating zero.
  ASSERT_EQ(app->CapabilityHandler(kHandle, PICAP_STATUSTEXT, 0, buf, 11, 0), 1);
  EXPECT_STREQ(buf, "Wavelength");
}

TEST_F(AuxdevTest, CommandTextsAppliedAndRejected) {
  make();
  app->Open();
  struct Case {
    const char* text;
    int result;
    SpectState expected;  // after a start of {1, 9.0, 9, 9, 1}
  };
  // Non-zero start values tell the two outcomes apart: an accepted command replaces all five
  // fields and sets those it does not give to 0, while a rejected one leaves the state as it was.
  const SpectState start{1, 9.0, 9, 9, 1};
  // Labels match regardless of case, "Set" works like "Apply", and values after the third are
  // ignored. An unknown label or an opening parenthesis that is never closed rejects the whole
  // command, even when the label before it is valid.
  const Case cases[] = {
      {"Apply(2 : 300G/1000NM,450.5,100)", 1, {1, 450.5, 100, 0, 0}},
      {"Apply()", 1, {0, 0.0, 0, 0, 0}},
      {"Apply(1 : 1200g/500nm)", 1, {0, 0.0, 0, 0, 0}},
      {"Set(1 : 1200g/500nm,300,)", 1, {0, 300.0, 0, 0, 0}},
      {"Apply(2 : 300g/1000nm,500.25,30,7,8)", 1, {1, 500.25, 30, 0, 0}},
      {"Apply(9 : x,1,2)", 0, start},
      {"Apply(2 : 300g/1000nm,500", 0, start},
      {"Apply(2 : 300g/1000nm", 0, start},
      {"", 1, {0, 0.0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app->state() = start;
    // The handler takes a writable pointer, so the literal is copied first.
    std::string text = c.text;
    EXPECT_EQ(app->CapabilityHandler(kHandle, PICAP_COMMAND, 0, text.data(), 0, 0), c.result);
    EXPECT_EQ(app->state().grating, c.expected.grating);
    EXPECT_DOUBLE_EQ(app->state().wavelength, c.expected.wavelength);
    EXPECT_EQ(app->state().entranceSlit, c.expected.entranceSlit);
    EXPECT_EQ(app->state().exitSlit, c.expected.exitSlit);
    EXPECT_EQ(app->state().mode, c.expected.mode);
  }
}

TEST_F(AuxdevTest, ActionsFindAndExecute) {
  make();
  char name[16] = {};
  // Before any open there are no values and no execution.
  EXPECT_EQ(app->ActionHandler(PIACT_VALUECOUNT, 0, 0, 0, nullptr), 0);
  char apply[] = "Apply(2 : 300g/1000nm,450.5,100)";
  // The same text and length succeed further down; only the missing open makes this call fail.
  EXPECT_EQ(app->ActionHandler(PIACT_EXECUTE, 0, 0, 0xFFFF, apply), kActionFailed);
  app->Open();
  struct Case {
    int code, action, param, len;
    uint16_t result;
    const char* text;
  };
  // For PIACT_VALUENAME the length argument holds two numbers: the low byte is the buffer size and
  // the next byte the choice. 0x010C is choice 1 with 12 bytes, so 11 characters fit: "2 :
  // 300g/10". 0x0210 asks for choice 2, which does not exist with two gratings. PIACT_COUNT
  // ignores the action and parameter numbers, and the unknown code 50 answers 0.
  for (Case c : {Case{PIACT_COUNT, 5, 9, 0, 1, ""}, Case{PIACT_NAME, 0, 0, 16, 0, "Apply"},
                 Case{PIACT_NAME, 1, 0, 16, kActionFailed, ""}, Case{PIACT_PARAMCOUNT, 0, 0, 0, 3, ""},
                 Case{PIACT_PARAMNAME, 0, 1, 16, 0, "Wave Length"}, Case{PIACT_PARAMNAME, 0, 3, 16, kActionFailed, ""},
                 Case{PIACT_PARAMTYPE, 0, 0, 0, 7, ""}, Case{PIACT_PARAMTYPE, 0, 1, 0, 2, ""},
                 Case{PIACT_PARAMTYPE, 0, 2, 0, 1, ""}, Case{PIACT_VALUECOUNT, 0, 0, 0, 2, ""},
                 Case{PIACT_VALUECOUNT, 0, 1, 0, 0, ""}, Case{PIACT_VALUENAME, 0, 0, 0x010C, 0, "2 : 300g/10"},
                 Case{PIACT_VALUENAME, 0, 0, 0x0210, kActionFailed, ""}, Case{PIACT_VALUENAME, 0, 1, 0, 0, ""},
                 Case{PIACT_VALUENAME, 2, 0, 0x0010, kActionFailed, ""}, Case{50, 3, 7, 0, 0, ""}}) {
    SCOPED_TRACE(testing::Message() << c.code << "/" << c.param);
    std::memset(name, 0, sizeof name);
    EXPECT_EQ(app->ActionHandler(c.code, c.action, c.param, c.len, name), c.result);
    EXPECT_STREQ(name, c.text);
  }
  double range[3] = {};
  EXPECT_EQ(app->ActionHandler(PIACT_RANGE, 0, 1, 0, range), 0);
  // The wavelength range takes the largest of the limits by grating, not the limit of the current
  // one.
  EXPECT_EQ(range[1], 16869.0);
  EXPECT_EQ(range[2], 0.01);
  // The slit range is written as ints and the wavelength range as doubles, so the caller must pass
  // an array of the type that fits the parameter.
  int slits[3] = {};
  EXPECT_EQ(app->ActionHandler(PIACT_RANGE, 0, 2, 0, slits), 0);
  EXPECT_EQ(slits[1], 2000);
  double wave = 5.0;
  EXPECT_EQ(app->ActionHandler(PIACT_DEFAULT, 0, 1, 0, &wave), 0);
  EXPECT_EQ(wave, 0.0);

  // The search minds the case but accepts the name anywhere within the text.
  char lower[] = "apply";
  char embedded[] = "xxApplyxx";
  EXPECT_EQ(app->ActionHandler(PIACT_FIND, 0, 0, 0, lower), kActionFailed);
  EXPECT_EQ(app->ActionHandler(PIACT_FIND, 0, 0, 0, embedded), 0);
  // The text is the one executed below; with 0 in place of 0xFFFF as the length nothing is
  // applied.
  EXPECT_EQ(app->ActionHandler(PIACT_EXECUTE, 0, 0, 0, apply), kActionFailed);
  EXPECT_EQ(app->state().entranceSlit, 0);
  EXPECT_EQ(app->ActionHandler(PIACT_EXECUTE, 0, 0, 0xFFFF, apply), 0);
  EXPECT_EQ(app->state().entranceSlit, 100);
  char rejected[] = "Apply(7 : none,1,1)";
  // A rejected command is reported here as kActionFailed, where PICAP_COMMAND answers 0.
  EXPECT_EQ(app->ActionHandler(PIACT_EXECUTE, 0, 0, 0xFFFF, rejected), kActionFailed);
}

TEST_F(AuxdevTest, SaveSetCapabilitySavesEvenWithAnotherHandle) {
  make();
  app->Open();
  send(0x1F, 321.0, 1, 10, 0, 0);
  char section[] = "Mine";
  // The set is written before the handle is compared, so a caller cannot take -1 to mean that the
  // file is unchanged.
  EXPECT_EQ(app->CapabilityHandler(99, PICAP_SAVESET, 0, section, 0, 0), -1);
  EXPECT_EQ(value("Mine", "WAVE LENGTH"), "321.00");
  EXPECT_EQ(app->CapabilityHandler(kHandle, PICAP_SAVESET, 0, section, 0, 0), 1);
}

TEST(AuxdevTexts, CopiesCutToTheBuffer) {
  struct Case {
    int length, result;
    const char* text;
  };
  // The result counts the copied characters without the terminating zero: a length of 3 gives "R4"
  // and 2, and a length of 1 leaves room for the zero only.
  for (Case c : {Case{3, 2, "R4"}, Case{1, 0, ""}, Case{64, 5, "R418K"}}) {
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(copyText("R418K", buf, c.length), c.result);
    EXPECT_STREQ(buf, c.text);
  }
  // With no length not even the terminating zero may be written, so the old text has to survive.
  char buf[4] = "abc";
  EXPECT_EQ(copyText("R418K", buf, 0), 0);
  EXPECT_EQ(copyText("R418K", buf, -3), 0);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(copyText("R418K", nullptr, 8), 0);
}

}  // namespace
}  // namespace orvex::auxdev::test
