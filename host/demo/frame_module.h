// The settings of the demonstration module, by name, under one lock. Integers: "cap768" to
// "cap776" (the answers to the capability queries), "get1027", "get1029", "get1031"
// (whether the file name, comment and information are given), "measureForReal" (0: a
// start is only recorded), "startAnswer" (non-zero: the answer to every start), and what
// the module keeps ("frames", "focus", "measuring"). Texts: "comment", "information",
// "filter", and what the module keeps ("events", "created", "destroyed", "savedComment").
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace frame_module {

extern std::recursive_mutex g_lock;
extern std::map<std::string, int> g_ints;
extern std::map<std::string, std::string> g_texts;

}  // namespace frame_module
