// The GS610 source-measure unit and the WT210 power meter as peers of the simulated GPIB
// bus (platform/gpibsim/bus.h). Each remembers its setting commands ("HEADER value") and
// answers the matching query ("HEADER?") with the value last set ("ON" as "1", "OFF" as
// "0"); replies end with LF and END. A query the instrument does not know gets no reply.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/gpibsim/bus.h"

namespace orvex::gpibsim {

class ORVEX_PLATFORM_API ScpiPeer : public Peer {
 public:
  explicit ScpiPeer(std::string identity) : identity_(std::move(identity)) {}
  // The value a query of header answers ("" when never set).
  std::string setting(const std::string& header) const;
  void setSetting(const std::string& header, const std::string& value);
  void setIdentity(const std::string& identity);

 protected:
  void message(const std::string& text) override;
  // A query the generic rules do not cover: true when answered.
  virtual bool query(const std::string& header) { return false; }
  void answer(const std::string& text) { replyLocked(text + "\n"); }
  std::map<std::string, std::string> settings_;
  std::string identity_;
};

class ORVEX_PLATFORM_API Gs610 : public ScpiPeer {
 public:
  Gs610();
  // ":READ?" answers reading; ":SOURce:CURRent:RANGe?" answers range.
  void setReading(double reading);
  // ":READ?" answers f(level, voltage source) of the level last set (the fixed reading when
  // unset); f is called under the peer's lock.
  void setReadingFunction(std::function<double(double level, bool voltageSource)> f);
  void setCurrentRange(double range);
  int readings() const;

 protected:
  bool query(const std::string& header) override;

 private:
  double reading_ = 1.0e-3;
  double range_ = 1.0e-3;
  int readings_ = 0;
  std::function<double(double, bool)> readingOf_;
};

class ORVEX_PLATFORM_API Wt210 : public ScpiPeer {
 public:
  Wt210();
  // "MEASURE:NORMAL:VALUE?" answers this text (default: 21 fields, about 150 bytes).
  void setValues(const std::string& text);
  static std::string defaultValues();

 protected:
  bool query(const std::string& header) override;

 private:
  std::string values_;
};

}  // namespace orvex::gpibsim
