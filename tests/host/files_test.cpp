// The file commands: saving data-pool groups as ".txp" and ".bip" and loading them back,
// the module's own formats, the file types and the relayed save commands.
#include <cmath>

#include "host/strings.h"
#include "host_fixture.h"
#include "orvex/datapool.h"
#include "platform/files.h"

namespace orvex::test {
namespace {

// Starts the program with the test module and device, then drives the file commands through
// HostCommand as a module would. What the module should answer is set by name with setModuleInt
// and setModuleText, and what it was given is read back the same way.
class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.addTestModules();
    tree.writeFactoryIni();
    tree.write("FactoryDefault/libTestDevice.ini", "");
    tree.write("FactoryDefault/libTestModule.ini", "");
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
  }
  void TearDown() override { app->CloseAll(); }

  // A group of `frames` blocks of kinds with `points` points: value = kind * 1000 + frame
  // * 10 + point / 8, x = 400 + point / 3, frame time = frame * 0.25.
  int makeGroup(std::initializer_list<int> kinds, int frames, int points, bool channelAxis = false) {
    int g = Datapool_CreateGroupID();
    tagGROUPINFO info{};
    // The block counts are treated as consecutive 16-bit words at the head of the record, kind 10
    // first, so kind 16 is word 6. Moving those fields in tagGROUPINFO breaks this and the sum
    // over kinds 10 to 16 further down.
    for (int kind : kinds) reinterpret_cast<uint16_t*>(&info)[kind - 10] = static_cast<uint16_t>(frames);
    info.wPoints = static_cast<uint16_t>(points);
    EXPECT_EQ(Datapool_AllocGroup(g, &info), 1);
    std::vector<double> x(points), times(frames);
    for (int i = 0; i < points; ++i) x[i] = channelAxis ? i + 1 : 400 + i / 3.0;
    for (int f = 0; f < frames; ++f) times[f] = f * 0.25;
    // Sizes are in bytes: 20 points of 8-byte doubles make 160.
    Datapool_SetGroupData(g, x.data(), points * 8, GROUPITEM_XAXIS);
    Datapool_SetGroupData(g, times.data(), frames * 8, GROUPITEM_BLOCKVALUES);
    for (int kind : kinds)
      for (int f = 0; f < frames; ++f) {
        std::vector<double> v(points);
        for (int i = 0; i < points; ++i) v[i] = value(kind, f, i);
        // The index -1 appends, and the answer is the index the block received, so it has to count
        // up from 0 for each kind.
        EXPECT_EQ(Datapool_SetBlockData(g, -1, v.data(), points * 8, kind), f);
      }
    return g;
  }
  // Kind, frame and point can all be read off a value: kind 10, frame 2, point 5 gives 10020.625.
  // Eighths keep these numbers exact even as floats, so a wrong slot is not hidden by rounding.
  static double value(int kind, int frame, int point) { return kind * 1000 + frame * 10 + point / 8.0; }

  tagGROUPINFO infoOf(int g) {
    tagGROUPINFO info{};
    EXPECT_EQ(Datapool_GetGroupInformation(g, &info), 1);
    return info;
  }
  const double* block(int g, int index, int kind) {
    return static_cast<const double*>(Datapool_GetBlockDataPtr(g, index, kind));
  }
  // Serves both saving and loading: p1 is the group and p2 the mask of kinds. The const is cast
  // away only because the command takes a plain pointer for its data.
  int cmd(uint16_t code, const std::string& path, int p1, int p2) {
    return app->HostCommand(0, APLMOD_MODULE_NUMBER, code, const_cast<char*>(path.c_str()), p1, p2);
  }
  // Returns the command's answer, not the group; the new group is fetched afterwards with
  // lastLoadedGroup.
  int load(const std::string& path, int mask) { return cmd(OPMCMD_MEMORY_FROMFILE, path, Datapool_CreateGroupID(), mask); }
  // Takes the last group in the pool, so it must be called before another group is made.
  int lastLoadedGroup() { return Datapool_GetGroupIDFromIndex(Datapool_GetGroupCount() - 1); }

  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
};

TEST_F(FileCommands, OneKindRoundTripsThroughBothFormats) {
  int g = makeGroup({BLOCKKIND_EMISSION}, 3, 20);
  for (const char* ext : {".txp", ".bip"}) {
    SCOPED_TRACE(ext);
    std::string path = tree.file(std::string("frames") + ext);
    ASSERT_EQ(cmd(OPMCMD_MEMORY_TOFILE, path, g, KINDMASK_EMISSION), 1);
    ASSERT_EQ(load(path, KINDMASK_EMISSION), 1) << app->lastFileError();
    int back = lastLoadedGroup();
    tagGROUPINFO info = infoOf(back);
    EXPECT_EQ(info.wPoints, 20);
    EXPECT_EQ(info.wEmissionCount, 3);
    EXPECT_EQ(info.wSampleCount, 0);
    // makeGroup asks for its group with all flags 0, so the ones set here come with the file's
    // loading. The table test below gets 0 for an axis of channel numbers.
    EXPECT_EQ(info.bWavelength, 1);
    EXPECT_EQ(info.bDark, 1);
    EXPECT_EQ(info.bDeltaLambda, 0);
    auto* times = static_cast<const double*>(Datapool_GetGroupDataPtr(back, GROUPITEM_BLOCKVALUES));
    auto* x = static_cast<const double*>(Datapool_GetGroupDataPtr(back, GROUPITEM_XAXIS));
    for (int f = 0; f < 3; ++f) {
      EXPECT_EQ(times[f], f * 0.25);
      for (int i = 0; i < 20; ++i) {
        double expected = value(BLOCKKIND_EMISSION, f, i);
        double xExpected = 400 + i / 3.0;
        // The binary format keeps floats, so its values must equal the doubles after one trip
        // through float. The text is allowed half a unit in the sixth decimal: 400 + 1/3 written
        // as 400.333333 is off by about 3.3e-7.
        if (ext[1] == 'b') {
          EXPECT_EQ(block(back, f, BLOCKKIND_EMISSION)[i], static_cast<double>(static_cast<float>(expected)));
          EXPECT_EQ(x[i], static_cast<double>(static_cast<float>(xExpected)));
        } else {
          EXPECT_NEAR(block(back, f, BLOCKKIND_EMISSION)[i], expected, 5e-7);
          EXPECT_NEAR(x[i], xExpected, 5e-7);
        }
      }
    }
  }
}

// With more than one kind in the mask, only the frame the module shows is written, one column per
// kind. After loading, each kind therefore has a single block at index 0.
TEST_F(FileCommands, SeveralKindsOfTheShownFrameRoundTripInTheirOwnSlots) {
  int g = makeGroup({BLOCKKIND_SAMPLE, BLOCKKIND_REFERENCE, BLOCKKIND_DARK}, 3, 8);
  setModuleInt(m, "loadState", 2);  // the frame the module shows
  struct Case {
    const char* name;
    int saveMask, loadMask;
    std::vector<int> kinds;  // kinds filled, in column order
  };
  // The third case loads with a narrower mask than it saved with. The file does not say what its
  // columns are, so the dark column then arrives in the reference slot.
  const Case cases[] = {
      {"sample and reference", KINDMASK_SAMPLE | KINDMASK_REFERENCE, KINDMASK_SAMPLE | KINDMASK_REFERENCE,
       {BLOCKKIND_SAMPLE, BLOCKKIND_REFERENCE}},
      {"dark stays out of the reference slot", KINDMASK_SAMPLE | KINDMASK_DARK, KINDMASK_SAMPLE | KINDMASK_DARK,
       {BLOCKKIND_SAMPLE, BLOCKKIND_DARK}},
      {"a load mask of one kind reads the fixed order", KINDMASK_SAMPLE | KINDMASK_DARK, KINDMASK_SAMPLE,
       {BLOCKKIND_SAMPLE, BLOCKKIND_REFERENCE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = tree.file("kinds.bip");  // several kinds are always written as text
    ASSERT_EQ(cmd(OPMCMD_MEMORY_TOFILE, path, g, c.saveMask), 1);
    // The extension says binary but the content is text, so the load that follows has to go by the
    // content.
    EXPECT_EQ(InstallTree::read(path).substr(0, 4), "@0\r\n");
    ASSERT_EQ(load(path, c.loadMask), 1) << app->lastFileError();
    int back = lastLoadedGroup();
    tagGROUPINFO info = infoOf(back);
    int filled = 0;
    // Summing all seven kinds also catches data that ended up in a slot nobody asked for.
    for (int kind = 10; kind <= 16; ++kind) filled += reinterpret_cast<uint16_t*>(&info)[kind - 10];
    EXPECT_EQ(filled, static_cast<int>(c.kinds.size()));
    // Tells whose data each column holds, which in the last case differs from the slot it is
    // loaded into.
    int saved[2] = {BLOCKKIND_SAMPLE, c.saveMask & KINDMASK_DARK ? BLOCKKIND_DARK : BLOCKKIND_REFERENCE};
    for (size_t k = 0; k < c.kinds.size(); ++k) {
      ASSERT_NE(block(back, 0, c.kinds[k]), nullptr);
      // Frame 2 of the saved group is compared with block 0 of the loaded one, because only the
      // shown frame was written.
      EXPECT_NEAR(block(back, 0, c.kinds[k])[5], value(saved[k], 2, 5), 5e-7);
    }
  }
}

TEST_F(FileCommands, TablesWithoutHeaderValuesFillTheKindsInOrder) {
  std::string path = tree.write("three.txp", "@0\r\n1\t10\t20\t30\r\n2\t11\t21\t31\r\n");
  // The mask names one kind but the file has three columns, so the fixed order of sample,
  // reference and result takes over.
  ASSERT_EQ(load(path, KINDMASK_SAMPLE), 1);
  int g = lastLoadedGroup();
  tagGROUPINFO info = infoOf(g);
  EXPECT_EQ(info.wSampleCount, 1);
  EXPECT_EQ(info.wReferenceCount, 1);
  EXPECT_EQ(info.wResultCount, 1);
  EXPECT_EQ(info.bWavelength, 0);  // an axis of channel numbers
  // The second row reads 2, 11, 21, 31: after the x value come sample 11, reference 21 and result
  // 31.
  EXPECT_EQ(block(g, 0, BLOCKKIND_REFERENCE)[1], 21);
  EXPECT_EQ(block(g, 0, BLOCKKIND_RESULT)[0], 30);
}

// Every load here answers 0 and leaves an error text, but only tables with uneven rows also bring
// up a message. In the first case the header asks for three entries per row and the last row has
// two.
TEST_F(FileCommands, MalformedOrEmptyLoadsFail) {
  struct Case {
    const char* name;
    std::string bytes;
    int mask;
    bool ragged;
  };
  const Case cases[] = {
      {"rows shorter than the header", "@0\t1\t2\r\n1\t5\t6\r\n2\t7\r\n", KINDMASK_SAMPLE, true},
      {"rows shorter than the widest row", "@0\r\n1\t5\t6\r\n2\t7\r\n", KINDMASK_SAMPLE, true},
      {"header values with two kinds asked", "@0\t1\r\n1\t5\r\n", KINDMASK_SAMPLE | KINDMASK_REFERENCE, false},
      {"x values only", "@0\r\n1\r\n2\r\n", KINDMASK_SAMPLE, false},
      {"no rows", "@0", KINDMASK_SAMPLE, false},
      {"not a table", "hello", KINDMASK_SAMPLE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    EXPECT_EQ(load(tree.write("bad.txp", c.bytes), c.mask), 0);
    EXPECT_FALSE(app->lastFileError().empty());
    if (c.ragged) {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_NE(ui.messages[0].text.find("fewer values than its header"), std::string::npos);
      EXPECT_NE(ui.messages[0].text.find(tree.file("bad.txp")), std::string::npos);
    } else {
      EXPECT_TRUE(ui.messages.empty());
    }
  }
  EXPECT_EQ(app->LoadGroupFile("", 1, 1, app->activeModule()), FALSE);
}

// An extension that is not one of the host's own is passed on with path, group and mask unchanged.
// The module's answer 0 becomes 1 for the caller, and negative answers become 0.
TEST_F(FileCommands, OtherExtensionsGoToTheModule) {
  int g = makeGroup({BLOCKKIND_SAMPLE}, 1, 4);
  struct Case {
    int answer;
    const char* message;
  };
  // Of the failures, -3 has a text of its own. The -1 stands for the general case, whose message
  // contains the path and is therefore checked separately below.
  for (Case c : {Case{0, nullptr}, Case{-3, "Not enough disk space.\nOperation is canceled."},
                 Case{-1, nullptr}}) {
    ui.messages.clear();
    setModuleInt(m, "saveAnswer", c.answer);
    EXPECT_EQ(cmd(OPMCMD_MEMORY_TOFILE, tree.file("x.std"), g, 3), c.answer == 0 ? 1 : 0);
    EXPECT_EQ(moduleText(m, "savedPath"), tree.file("x.std"));
    EXPECT_EQ(moduleInt(m, "savedGroup"), g);
    EXPECT_EQ(moduleInt(m, "savedMask"), 3);
    if (c.message) {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, c.message);
    }
    if (c.answer == -1) {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, "Could not save " + tree.file("x.std") + ".\nThe measure module answered -1.");
    }
  }
  setModuleInt(m, "loadAnswer", 0);
  // The file is never created: the test module only notes the path it is given and returns the
  // answer set before.
  EXPECT_EQ(cmd(OPMCMD_MEMORY_FROMFILE, tree.file("y.ABS"), g, 1), 1);
  EXPECT_EQ(moduleText(m, "loadedPath"), tree.file("y.ABS"));
  ui.messages.clear();
  setModuleInt(m, "loadAnswer", -2);
  // A refusal noted before the call is not this file's.
  platform::noteFileRefused("/elsewhere/old.ABS", "stale");
  EXPECT_EQ(cmd(OPMCMD_MEMORY_FROMFILE, tree.file("y.ABS"), g, 1), 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Error!.  [ LoadFromFile ]");
  // The module's reader said which file and why: the message says it too, once.
  ui.messages.clear();
  setModuleText(m, "loadRefusal", "version 9999 is not known (this program reads up to 110)");
  // The module still answers -2 from above; only the refusal it notes during the call is new.
  EXPECT_EQ(cmd(OPMCMD_MEMORY_FROMFILE, tree.file("y.ABS"), g, 1), 0);
  setModuleText(m, "loadRefusal", "");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "Error!.  [ LoadFromFile ] " + tree.file("y.ABS") + ": version 9999 is not known (this program reads up to 110)");
  // The kept error is the path and the reason alone, without the heading that the message puts in
  // front.
  EXPECT_EQ(app->lastFileError(), tree.file("y.ABS") + ": version 9999 is not known (this program reads up to 110)");
}

TEST_F(FileCommands, APathWithoutExtensionGetsTheDefaultOneAndAsksBeforeReplacing) {
  int g = makeGroup({BLOCKKIND_SAMPLE}, 2, 4);
  std::string base = tree.file("auto");
  ASSERT_EQ(cmd(OPMCMD_MEMORY_TOFILE, base, g, KINDMASK_SAMPLE), 1);
  std::string first = InstallTree::read(base + ".bip");
  // Beyond the 6-byte head everything is 4-byte floats: 4 x values are 16 bytes, 2 frame times are
  // 8, and 2 frames of 4 points are 32, 62 in all.
  ASSERT_EQ(first.size(), 6u + 16 + 8 + 32);
  EXPECT_TRUE(ui.messages.empty());

  int other = makeGroup({BLOCKKIND_SAMPLE}, 1, 4);
  // Answering No must leave the old file byte for byte as it was and report the save as failed.
  ui.answer = host::IDNO;
  EXPECT_EQ(cmd(OPMCMD_MEMORY_TOFILE, base, other, KINDMASK_SAMPLE), 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, base + ".bip file already exists.\nDo you want to replace it?");
  EXPECT_EQ(InstallTree::read(base + ".bip"), first);
  ui.answer = host::IDYES;
  EXPECT_EQ(cmd(OPMCMD_MEMORY_TOFILE, base, other, KINDMASK_SAMPLE), 1);
  // The second group has one frame instead of two, so the replaced file is sure to differ, if only
  // in its length.
  EXPECT_NE(InstallTree::read(base + ".bip"), first);
}

// A mask of one bit and a mask of several bits are refused with different reasons. Bit 7 alone
// cannot be written, while together with the sample bit the whole save is refused, although the
// group does have samples.
TEST_F(FileCommands, SavesThatCannotBeMadeFailVisibly) {
  int g = makeGroup({BLOCKKIND_SAMPLE}, 2, 4);
  struct Case {
    const char* name;
    int group, mask, loadState;
    const char* file;
    const char* reason;
  };
  // Gives the last case a path that runs through a file as if it were a folder.
  tree.write("plain", "a file, not a folder");
  // Each failure names the file and gives the reason: the system's where it gave one.
  const Case cases[] = {
      {"no such group", 999, KINDMASK_SAMPLE, 0, "f.txp", "The data to be saved are not in the data pool."},
      {"a kind the group lacks, one bit", g, 128, 0, "f.txp", "The kinds of data asked for cannot be written."},
      {"several kinds, the module shows no frame", g, 3, -1, "f.txp", "The data to be saved are not in the data pool."},
      {"several kinds, none present", g, KINDMASK_EMISSION | KINDMASK_DARK, 0, "f.txp",
       "The data hold nothing that this file type can carry."},
      {"bit 7 names no kind", g, 1 | 128, 0, "f.txp", "The data hold nothing that this file type can carry."},
      {"missing folder", g, KINDMASK_SAMPLE, 0, "missing/f.bip", "No such file or directory"},
      {"folder is a file", g, KINDMASK_SAMPLE, 0, "plain/f.txp", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    setModuleInt(m, "loadState", c.loadState);
    std::string path = tree.file(c.file);
    EXPECT_EQ(cmd(OPMCMD_MEMORY_TOFILE, path, c.group, c.mask), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Could not save " + path + ".\n" + c.reason);
    // A refused save must not leave an empty or partial file behind, which a later save would ask
    // about replacing.
    EXPECT_FALSE(platform::isFile(path));
  }
}

TEST_F(FileCommands, FileTypesAndFilterTexts) {
  // The module's types are numbered after the two built in: 0 is .bip, 1 is .txp, 2 is .std and 3
  // is .ref, so 4 is past the end.
  setModuleText(m, "filter", "Std ( *.std )|*.std|Ref ( *.ref )|*.ref|");
  char buffer[256];
  ASSERT_TRUE(app->GetFileFilter(0, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "SOV Binary format ( *.bip )|*.bip|");
  ASSERT_TRUE(app->GetFileFilter(3, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Ref ( *.ref )|*.ref|");
  EXPECT_FALSE(app->GetFileFilter(4, buffer, sizeof buffer));
  // Ten bytes cannot hold the entry, and the call fails instead of handing over part of it.
  EXPECT_FALSE(app->GetFileFilter(1, buffer, 10));
  char all[80];
  // The two built-in entries are 34 and 32 characters, 67 bytes with the closing zero. The
  // module's first entry has 20 more and would need 87, so it could not fit into these 80 bytes in
  // any case.
  EXPECT_EQ(app->HostCommand(0, 100, OPMCMD_MEMORY_FILEFILTER, all, sizeof all, 0), 1);
  EXPECT_STREQ(all, "SOV Binary format ( *.bip )|*.bip|SOV Text format ( *.txp )|*.txp|");
  char small[40];
  // In 40 bytes only the first entry fits, 35 with its zero. The list is cut between entries,
  // never inside one, and the command still answers 1.
  EXPECT_EQ(app->HostCommand(0, 100, OPMCMD_MEMORY_FILEFILTER, small, sizeof small, 0), 1);
  EXPECT_STREQ(small, "SOV Binary format ( *.bip )|*.bip|");
}

TEST_F(FileCommands, DataFilesOpenInNewWindows) {
  std::string path = tree.write("one.txp", "@0\t0\r\n400\t1\r\n401\t2\r\n");
  EXPECT_TRUE(app->OpenModuleWindow(path.c_str()));
  EXPECT_EQ(moduleInt(m, "lastCreateFlag"), 1);
  EXPECT_EQ(infoOf(moduleInt(m, "dataFileGroup")).wSampleCount, 1);
  // Taken after the good file was opened, so its window is already counted and the failed ones
  // below must add nothing.
  const size_t entries = ui.windowMenu.size();
  ui.messages.clear();

  // A file that cannot be read leaves no window behind and says which file and why.
  struct Bad {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The length is given because the bytes contain zeros, at the first of which a plain C string
  // would end.
  const std::string bipHead("\xff\xff\x02\x00\x01\x00", 6);
  // Two values of bytes are special: an empty string means the file is not created at all, and "-"
  // means it is created with nothing in it.
  const Bad bad[] = {
      {"missing.txp", "", "cannot open"},
      {"junk.bip", "junk junk junk", "no binary marker"},
      {"empty.bip", "-", "too short"},
      {"short.bip", bipHead + std::string(10, '\0'), "does not match"},
      {"junk.txp", "junk\r\n1\t2\r\n", "not a spectrum table"},
      {"empty.txp", "-", "too short"},
  };
  int destroyed = moduleInt(m, "windowsDestroyed");
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    std::string file = tree.file(b.name);
    if (!b.bytes.empty()) tree.write(b.name, b.bytes == "-" ? std::string() : b.bytes);
    ui.messages.clear();
    EXPECT_FALSE(app->OpenModuleWindow(file.c_str()));
    // The count goes up by one with every bad file: the window is made before the file is read and
    // has to be taken down again.
    EXPECT_EQ(moduleInt(m, "windowsDestroyed"), ++destroyed);
    EXPECT_EQ(ui.windowMenu.size(), entries);
    ASSERT_EQ(ui.messages.size(), 1u);
    // Only the start of the message is fixed; the reason is searched for separately, so its
    // wording may go on around it.
    EXPECT_EQ(ui.messages[0].text.rfind("Could not open " + file + ".\n", 0), 0u) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find(b.reason), std::string::npos) << ui.messages[0].text;
  }
  ui.messages.clear();
  setModuleInt(m, "refuseWindows", 1);
  // Without a path no file is involved, so this failure is the window's own and has its own
  // message.
  EXPECT_FALSE(app->OpenModuleWindow(nullptr));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Miss!. Create Window.");
}

TEST_F(FileCommands, RelayedSaveAsChecksTheWindowFirst) {
  int g = makeGroup({BLOCKKIND_SAMPLE}, 1, 4);
  // Gives channel 2 the focus; the table command at the end of the test has to reach the module
  // with that number.
  app->HostCommand(0, 100, OPMCMD_UIEVENT_FOCUS, nullptr, 2, 0);
  setModuleInt(m, "saveGroup", g);
  setModuleInt(m, "saveMaskForSaveAs", KINDMASK_SAMPLE);
  char comment[] = "a comment";
  // A refusal by the module's window check must stop the command before any file is made. The same
  // call with 0 then goes through, which shows that nothing else was in the way.
  setModuleInt(m, "windowCheck", -1);
  EXPECT_FALSE(app->SaveAsToModule(tree.file("s.txp").c_str(), comment));
  EXPECT_FALSE(platform::isFile(tree.file("s.txp")));
  setModuleInt(m, "windowCheck", 0);
  EXPECT_TRUE(app->SaveAsToModule(tree.file("s.txp").c_str(), comment));
  EXPECT_EQ(moduleText(m, "comment"), "a comment");
  EXPECT_TRUE(platform::isFile(tree.file("s.txp")));
  EXPECT_TRUE(app->CanOpenTable());
  app->OnTable();
  EXPECT_EQ(moduleInt(m, "lastP1"), 2);  // the focused channel
}

TEST_F(FileCommands, CommandCodesAnswerAsTheModulesRelyOn) {
  char name[6];
  // The closing zero counts towards the size: "Sample" is six characters, so 6 bytes are refused
  // and 7 are enough. The answer is the length without the zero.
  EXPECT_EQ(app->HostCommand(0, 100, OPMCMD_FILE_SAMPLENAME, name, 6, 0), -1);  // "Sample" needs 7
  char seven[7];
  EXPECT_EQ(app->HostCommand(0, 100, OPMCMD_FILE_SAMPLENAME, seven, 7, 0), 6);
  char condition[255];
  // The 1 passed here does not act as a buffer size, since all 14 characters of the name arrive.
  // Callers need to bring a buffer large enough on their own.
  EXPECT_EQ(app->HostCommand(0, 100, OPMCMD_MEAS_CONDITION, condition, 1, 0), 0);
  EXPECT_STREQ(condition, "FactoryDefault");
  unsigned char record[OPMCMD_PLUGIN_RECORD_SIZE];
  EXPECT_EQ(app->HostCommand(0, 100, OPMCMD_PLUGIN_ACTIVE, record, sizeof record, 0), 1);
  // The device's name starts at byte 12 of the record and ends with a zero.
  EXPECT_STREQ(reinterpret_cast<char*>(record + 12), "Test Device");
  EXPECT_EQ(app->HostCommand(0, 100, OPMCMD_PLUGIN, record, 139, 1), 0);
  EXPECT_EQ(app->HostCommand(0, 100, OPMCMD_PLUGIN_TYPE, nullptr, 1, 0), 1);
  // An unknown code is answered with 0, not with the -1 that the sample name command uses for a
  // failure.
  EXPECT_EQ(app->HostCommand(0, 100, 7777, nullptr, 0, 0), 0);
  std::string text;
  ASSERT_TRUE(app->PropertiesText(text));
  EXPECT_EQ(text, "[Unit]\r\nName=Test\r\n");
}

}  // namespace
}  // namespace orvex::test
