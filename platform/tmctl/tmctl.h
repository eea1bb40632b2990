// The TMCTL instrument-control calls over the GPIB library ("GPIB-32.DLL", bound at run
// time from the caller's folder): one connection per GPIB device on board 0.
//
//   int id = -1;
//   TmcInitialize(TM_GPIB, "2", &id);   // the device at primary address 2
//   TmcSetTerm(id, 2, 1);               // LF and EOI on sends; reads end at EOI or LF
//   TmcSetTimeout(id, 20);              // 2 s (100 ms units)
//   TmcSend(id, "*IDN?");
//   char reply[100] = {}; int got = 0;
//   TmcReceive(id, reply, sizeof reply - 1, &got);
//
// Every call returns 0 on success, else one of the TMC_ codes below. Safe from any
// thread; calls on one connection must not overlap.
#pragma once

namespace orvex::tmctl {

enum : int { TM_GPIB = 1 };

enum : int {
  TMC_OK = 0,
  TMC_TIMEOUT = 1,        // the device did not answer in time
  TMC_NOTFOUND = 2,       // no such device or no GPIB library
  TMC_CONNECT = 4,        // the device could not be reached (no listener, bus error)
  TMC_SEND = 8,           // a send failed otherwise
  TMC_RECEIVE = 16,       // a receive failed otherwise
  TMC_NOTOPEN = 32,       // no such connection id
  TMC_PARAMETER = 256     // a bad argument (wire type, address text, terminator, size)
};

// wire must be TM_GPIB; address is the primary address as decimal text, 0 to 30.
int TmcInitialize(int wire, const char* address, int* id);
// eos 2: sends end with LF and reads also end at LF (0: CR+LF, 1: CR are accepted as
// well; 3: EOI only). eot 1: EOI on the last byte sent.
int TmcSetTerm(int id, int eos, int eot);
// In 100 ms units; the bus takes the next time-out code that is not shorter. 0: none.
int TmcSetTimeout(int id, int tenthsOfSecond);
int TmcSetRen(int id, int on);
// text and the send terminator.
int TmcSend(int id, const char* text);
// At most size bytes into buffer (terminator kept, no zero added), their count in
// *received. A reply longer than size is read to its end and the rest dropped, so that
// the next exchange starts clean.
int TmcReceive(int id, char* buffer, int size, int* received);
// Takes the device offline; the id is then no longer valid.
int TmcFinish(int id);

// The time-out code for a TmcSetTimeout value (exposed for tests).
int timeoutCodeFor(int tenthsOfSecond);

}  // namespace orvex::tmctl
