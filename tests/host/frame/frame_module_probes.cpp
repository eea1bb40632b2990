// The window tests' probes into the demonstration module: its settings read and changed by
// name. Built only into the tests' copy of the module.
#include <cstring>
#include <mutex>
#include <string>

#include "frame_module.h"
#include "orvex/wintypes.h"

using frame_module::g_ints;
using frame_module::g_lock;
using frame_module::g_texts;

extern "C" {

ORVEX_EXPORT int TestModule_Int(const char* name) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  return g_ints[name];
}
ORVEX_EXPORT void TestModule_SetInt(const char* name, int v) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  g_ints[name] = v;
}
ORVEX_EXPORT int TestModule_Text(const char* name, char* buffer, int size) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  const std::string& text = g_texts[name];
  if (buffer && size > 0 && text.size() < static_cast<size_t>(size)) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}
ORVEX_EXPORT void TestModule_SetText(const char* name, const char* text) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  g_texts[name] = text ? text : "";
}

}  // extern "C"
