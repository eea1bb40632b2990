// A Q812 stage controller with six axes on the simulated bus. Commands are lines
// ("AXIs1:PULSe 5.000000:GO 0"), sub-commands of one axis joined by ':'; replies end in
// CR LF. A move lasts a number of "MOTION?" polls (answering "1") before the axis reports
// "0"; -1 makes every move endless until a stop. Positions are whole units (targets are
// rounded) inside the axis limits, plus a landing offset that a test may set. Under the
// error-status fault the bus fails the writes with EBUS.
#pragma once

#include <string>

#include "platform/gpibsim/bus.h"

namespace orvex::gpibsim {

class ORVEX_PLATFORM_API Q812 : public Peer {
 public:
  struct Axis {
    double position = 0.0;
    double ccwLimit = -99999999.0, cwLimit = 99999999.0;
    double landingOffset = 0.0;  // added to every position a move ends at
    int unit = 0, division = 0;
    double resolution = 0.0;
    int fspeed[10] = {10, 50, 100, 500, 1000, 2000, 5000, 10000, 20000, 50000};
    int lspeed[10] = {}, rate[10] = {};
    int selected = 0;
    double cwSoftLimit = 0.0, ccwSoftLimit = 0.0;
    bool cwSoftLimitOn = false, ccwSoftLimitOn = false;
    int moving = 0;  // polls left answering "1"; -1 endless
    int stops = 0;
  };

  // Axes 1-6 (index 0 unused).
  Axis axis(int n) const;
  void setAxis(int n, const Axis& a);
  // Polls every later move lasts (default 1; -1 endless).
  void setMotionPolls(int polls);
  // Lines the controller did not understand.
  int unknownCommands() const;

 protected:
  void message(const std::string& text) override;

 private:
  void axisCommand(int n, const std::string& sub, double& pulse);
  void moveTo(int n, double target);
  Axis axes_[7];
  int polls_ = 1;
  int unknown_ = 0;
};

}  // namespace orvex::gpibsim
