// CSerialIO and the CMSComm stand-in on pseudo-terminal pairs: port names, line
// settings, terminators, reads that never wait, the exclusive open and reopening.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/serial/mscomm.h"
#include "platform/serial/serial_io.h"
#include "support/pty_pair.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using serial::CSerialIO;

constexpr int kPort = 7;

int openDescriptors() {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++n;
  return n;
}

struct SerialPort : ::testing::Test {
  TempFolder dir;
  PtyPair pty;
  CSerialIO io;

  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    serial::setSerialPortMap(dir.write("host.ini", "[SerialPorts]\r\nCOM7=" + pty.name + "\r\n"));
  }
  void TearDown() override { serial::setSerialPortMap(""); }
  void openPort() {
    ASSERT_EQ(io.Open(kPort), 1);
    ASSERT_EQ(io.SetupPort(9600, 8, 0, 0, 0, 0), 1);
    ASSERT_EQ(io.SetTimeouts(1000), 1);
  }
};

TEST_F(SerialPort, PortNames) {
  EXPECT_EQ(serial::serialDeviceName(kPort), pty.name);
  EXPECT_EQ(serial::serialDeviceName(1), "/dev/ttyS0");
  EXPECT_EQ(serial::serialDeviceName(12), "/dev/ttyS11");
  serial::setSerialPortMap("");
  EXPECT_EQ(serial::serialDeviceName(kPort), "/dev/ttyS6");
}

TEST_F(SerialPort, OpenCloseAndTheParameterRecord) {
  EXPECT_EQ(io.terminator(), "\r\n");
  EXPECT_EQ(io.terminatorKind(), 3);
  EXPECT_EQ(io.param().port, -1);
  EXPECT_EQ(io.Open(0), 0);
  EXPECT_EQ(io.Open(-3), 0);
  EXPECT_EQ(io.Close(), 0);
  openPort();
  EXPECT_EQ(io.param().port, kPort);
  EXPECT_EQ(io.param().baudRate, 9600u);
  EXPECT_EQ(io.timeout(), 1000);
  termios t{};
  ASSERT_EQ(::tcgetattr(io.fd(), &t), 0);
  EXPECT_EQ(::cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK | ICRNL), 0u);
  EXPECT_EQ(t.c_lflag & ICANON, 0u);
  ASSERT_EQ(io.SetupPort(9600, 8, 1, 2, 2, 5), 1);
  ::tcgetattr(io.fd(), &t);
  EXPECT_NE(t.c_iflag & INPCK, 0u);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);  // (a pseudo-terminal keeps no parity bits)
  EXPECT_EQ(io.param().extra, 5);
  EXPECT_EQ(io.SetupPort(12345, 8, 0, 0, 0, 0), 0);  // no such speed: record unchanged
  EXPECT_EQ(io.param().parity, 2);
  // Opening again closes the open handle first: no descriptor is leaked.
  int before = openDescriptors();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(io.Open(kPort), 1);
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(io.Close(), 1);
  EXPECT_EQ(io.param().port, -1);
  EXPECT_EQ(io.timeout(), 0);
  EXPECT_EQ(io.Write("X"), 0);
  char c;
  EXPECT_EQ(io.Read(&c, 1), -1);
  EXPECT_EQ(io.Open(9), 0);  // /dev/ttyS8 is not there (or not ours) in a test machine
}

TEST_F(SerialPort, ASecondOpenOfTheSamePortIsRefused) {
  openPort();
  // root passes an exclusive lock; the refusal shows for an ordinary user.
  ::chmod(pty.name.c_str(), 0666);
  ::chmod(dir.path().c_str(), 0755);  // the port map stays readable for that user
  ::chmod(dir.file("host.ini").c_str(), 0644);
  pid_t child = ::fork();
  if (child == 0) {
    if (::getuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
    CSerialIO other;
    if (other.Open(kPort) != 0) ::_exit(1);
    // Refused for the lock, not for the permissions.
    if (serial::serialDeviceName(kPort) != pty.name) ::_exit(4);
    int fd = ::open(pty.name.c_str(), O_RDWR | O_NOCTTY);
    ::_exit(fd < 0 && errno == EBUSY ? 0 : 2);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SerialPort, WritesAppendTheTerminator) {
  openPort();
  struct Row {
    const char* terminator;
    int result;
    const char* sent;
  } rows[] = {{"\r", 1, "*IDN?\r"}, {"\n", 1, "*IDN?\n"}, {"\r\n", 1, "*IDN?\r\n"}, {"\r\t", 0, "*IDN?"},
              {"", 0, "*IDN?"}};
  for (const Row& r : rows) {
    EXPECT_EQ(io.SetTerminator(r.terminator), r.result);
    EXPECT_EQ(io.Write("*IDN?"), 1);
    EXPECT_EQ(pty.take(std::string(r.sent).size()), r.sent);
  }
  EXPECT_EQ(io.Write(""), 0);
  EXPECT_EQ(pty.take(0, 50), "");
}

TEST_F(SerialPort, ReadsTakeExactlyWhatHasArrived) {
  openPort();
  char buffer[300] = {};
  EXPECT_EQ(io.Read(buffer, sizeof buffer), 1);  // nothing waiting: untouched
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(io.Read(buffer, 0), -1);
  EXPECT_EQ(io.Read(nullptr, 10), -1);
  pty.give(std::string(300, 'a'), io.fd());
  EXPECT_EQ(io.Read(buffer, 260), 0);  // more than fits: left queued
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(io.Read(buffer, 300), 1);
  EXPECT_EQ(std::string(buffer, 300), std::string(300, 'a'));
  // A late reply of an earlier exchange is dropped by Flush.
  pty.give("OK\r\n", io.fd());
  EXPECT_EQ(io.Flush(), 1);
  std::memset(buffer, 0, sizeof buffer);
  EXPECT_EQ(io.Read(buffer, 260), 1);
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(SerialPort, CommControlStandIn) {
  serial::CMSComm comm;
  comm.SetCommPort(kPort);
  comm.SetRTSEnable(true);  // a pty has no modem lines: ignored
  EXPECT_FALSE(comm.GetPortOpen());
  EXPECT_FALSE(comm.SetOutput("x"));
  comm.SetPortOpen(true);
  ASSERT_TRUE(comm.GetPortOpen());
  EXPECT_TRUE(comm.GetRTSEnable());
  EXPECT_TRUE(comm.SetOutput("*IDN?\r"));
  EXPECT_EQ(pty.take(6), "*IDN?\r");
  EXPECT_EQ(comm.GetInBufferCount(), 0);
  EXPECT_EQ(comm.GetInput(), "");
  pty.give("SURUGA,DS102\r");
  for (int i = 0; i < 1000 && comm.GetInBufferCount() < 13; ++i) ::usleep(1000);
  EXPECT_EQ(comm.GetInBufferCount(), 13);
  EXPECT_EQ(comm.GetInput(), "SURUGA,DS102\r");
  comm.SetPortOpen(false);
  EXPECT_FALSE(comm.GetPortOpen());
}

}  // namespace
}  // namespace orvex::test
