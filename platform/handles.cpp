#include "handles.h"

#include <mutex>
#include <unordered_map>

namespace orvex::platform {
namespace {

struct Entry {
  HandleKind kind;
  void* object;
};

struct Table {
  std::mutex lock;
  std::unordered_map<uint32_t, Entry> entries;
  uint32_t next = 0;
};

Table& table() {
  static Table* t = new Table;  // lives to the end of the process, past static destructors
  return *t;
}

}  // namespace

uint32_t allocHandle(HandleKind kind, void* object) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  if (t.entries.size() >= 0xFFFFFFF0u) return 0;
  // Ids count upward so that a released id is not reused until the counter wraps; ids
  // that are still live are skipped after a wrap.
  do {
    ++t.next;
  } while (t.next == 0 || t.entries.count(t.next));
  t.entries.emplace(t.next, Entry{kind, object});
  return t.next;
}

void* handleObject(uint32_t id, HandleKind kind) {
  if (id == 0) return nullptr;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.entries.find(id);
  return it != t.entries.end() && it->second.kind == kind ? it->second.object : nullptr;
}

bool isHandle(uint32_t id, HandleKind kind) {
  if (id == 0) return false;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.entries.find(id);
  return it != t.entries.end() && it->second.kind == kind;
}

bool freeHandle(uint32_t id) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  return t.entries.erase(id) > 0;
}

}  // namespace orvex::platform
