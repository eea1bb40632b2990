// The data pool: groups of measured data in one process-wide table.
//
// Every group record is allocated on its own and found through a table indexed by the
// 16-bit group number; the creation order is kept in a separate list. Arrays are
// allocated once per allocation of a group and never move while the group keeps its
// shape: a deletion of a block index moves the later blocks down inside the same memory
// and only lowers the number of blocks the array holds, so pointers that the pool hands
// out stay valid until the group is cleared, deleted, allocated again or reshaped beyond
// its room.
//
// A reshape that keeps the point count (the counts grow or shrink, as when the framework
// appends one entry to a comparison or the host cuts a group to the frames measured)
// reuses the arrays: each array keeps spare room (it grows by half of what it holds), so
// that adding blocks one at a time costs the new blocks only, not a copy of every block
// held. A shrink keeps every array where it is, so a block pointer borrowed before it
// (by a worker still in the last frame of a stopped run) can still be written and read;
// only a growth beyond an array's room moves it. A reshape to another point count
// rebuilds the group from a copy.
//
// The table is guarded by one lock. Callers write frames straight into borrowed block
// pointers; the block contents are guarded by the platform's block lock, which those
// writers, readers copying a block for another thread and the pool's own block copies take.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "orvex/datapool.h"
#include "platform/blocks.h"
#include "platform/files.h"

namespace {

namespace plat = orvex::platform;

constexpr int kSlotCount = 13;
constexpr int kKinds[kSlotCount] = {10, 11, 12, 13, 14, 15, 16, 100, 101, 102, 103, 104, 105};
constexpr int kMainKinds = 7;  // the kinds 10 to 16 of SetBlock and GetBlock

int slotOf(int kind) {
  for (int i = 0; i < kSlotCount; ++i)
    if (kKinds[i] == kind) return i;
  return -1;
}

uint16_t countOf(const tagGROUPINFO& info, int slot) {
  uint16_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&info) + 2 * slot, 2);
  return v;
}

void setCount(tagGROUPINFO& info, int slot, uint16_t v) {
  std::memcpy(reinterpret_cast<char*>(&info) + 2 * slot, &v, 2);
}

uint16_t maxCountOf(const tagGROUPINFO& info) {
  uint16_t m = 0;
  for (int s = 0; s < kSlotCount; ++s) m = std::max(m, countOf(info, s));
  return m;
}

bool sameShape(const tagGROUPINFO& a, const tagGROUPINFO& b) {
  for (int s = 0; s < kSlotCount; ++s)
    if (countOf(a, s) != countOf(b, s)) return false;
  return a.wPoints == b.wPoints;
}

char* textField(tagGROUPINFO& info, int item) {
  switch (item) {
    case GROUPITEM_TEXTD: return info.szTextD;
    case GROUPITEM_TEXTA: return info.szTextA;
    case GROUPITEM_TEXTB: return info.szTextB;
    case GROUPITEM_TEXTC: return info.szTextC;
    default: return nullptr;
  }
}

// A zero-filled array of doubles. `size` is the number of doubles it holds now and
// `capacity` the number its allocation has room for; the allocation moves only when a
// reshape grows the array beyond that room, and a shrink keeps it (down to no doubles at
// all); it is freed only when the group is cleared, deleted or allocated again.
struct Array {
  double* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;

  bool allocate(size_t n) {
    release();
    if (n == 0) return true;
    data = static_cast<double*>(std::calloc(n, sizeof(double)));
    if (!data) return false;
    size = capacity = n;
    return true;
  }
  void release() {
    std::free(data);
    data = nullptr;
    size = capacity = 0;
  }
  // Room for n doubles, with half as much again to spare when the array has to grow; the
  // doubles held keep their values. False (nothing changed) when memory runs out.
  bool reserve(size_t n) {
    if (n <= capacity) return true;
    if (n > SIZE_MAX / sizeof(double)) return false;
    size_t grown = capacity + capacity / 2;
    if (grown < n || grown > SIZE_MAX / sizeof(double)) grown = n;
    void* p = std::realloc(data, grown * sizeof(double));
    if (!p && grown > n) {
      grown = n;
      p = std::realloc(data, grown * sizeof(double));
    }
    if (!p) return false;
    data = static_cast<double*>(p);
    capacity = grown;
    return true;
  }
  // Holds n doubles (n within the room reserved): the first `keep` keep their values, the
  // rest read as zeros. The allocation stays where it is, however few doubles are held, so
  // that a block pointer handed out before a shrink stays valid: another thread may still
  // be writing or reading through it (the host cuts a group to the frames measured while
  // the other unit of the run is still in its last frame).
  void resize(size_t n, size_t keep) {
    keep = std::min({keep, size, n});
    if (n > keep) std::memset(data + keep, 0, (n - keep) * sizeof(double));
    size = n;
  }
  // The doubles held, or none when the array holds no doubles (its room may remain).
  double* heldData() const { return size ? data : nullptr; }
};

struct Group {
  tagGROUPINFO info{};
  uint16_t number = 0;
  uint16_t largest = 0;             // length of item 9 as the pool reports it
  uint16_t fill[kSlotCount] = {};   // blocks appended so far per kind
  size_t points = 0;                // doubles per block in the arrays as allocated
  Array items[3];                   // items 7, 8, 9
  Array kinds[kSlotCount];          // count x points doubles per kind
  size_t held[kSlotCount] = {};     // blocks each kind's array holds now

  ~Group() { releaseArrays(); }

  void releaseArrays() {
    for (auto& a : items) a.release();
    for (int s = 0; s < kSlotCount; ++s) {
      kinds[s].release();
      held[s] = 0;
    }
    points = 0;
  }

  // Takes over the information, counts and arrays of `from`, which is left without arrays.
  void takeOver(Group& from) {
    releaseArrays();
    info = from.info;
    largest = from.largest;
    std::copy(std::begin(from.fill), std::end(from.fill), std::begin(fill));
    points = from.points;
    for (int i = 0; i < 3; ++i) std::swap(items[i], from.items[i]);
    for (int s = 0; s < kSlotCount; ++s) {
      std::swap(kinds[s], from.kinds[s]);
      held[s] = from.held[s];
      from.held[s] = 0;
    }
    from.points = 0;
  }

  Array& item(int it) { return items[it - GROUPITEM_CALIB]; }
  double* block(int slot, size_t index) { return kinds[slot].data + index * points; }
};

class Pool {
 public:
  Pool() : byNumber_(new Group*[65536]()) {}
  ~Pool() { terminate(); }

  std::mutex lock;

  bool initialised() const { return !workDir_.empty(); }

  Group* find(int number) const {
    if (!initialised() || number <= 0 || number > 0xFFFF) return nullptr;
    return byNumber_[number];
  }

  void deleteAllGroups() {
    while (!order_.empty()) removeGroup(order_.back());
    order_.shrink_to_fit();
  }

  void removeWorkDir() {
    if (workDir_.empty() || !plat::isInsideFolder(workDir_, plat::tempPath())) return;
    if (DIR* d = ::opendir(workDir_.c_str())) {
      while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        ::unlink(plat::joinPath(workDir_, e->d_name).c_str());
      }
      ::closedir(d);
    }
    ::rmdir(workDir_.c_str());
    workDir_.clear();
  }

  void initialise() {
    deleteAllGroups();
    removeWorkDir();
    // A fresh private folder inside the temporary path ("Dat" + six unique characters).
    workDir_ = plat::makeTempDir(plat::tempPath(), "Dat");
  }

  void terminate() {
    deleteAllGroups();
    removeWorkDir();
  }

  int groupCount() const { return static_cast<int>(order_.size()); }

  int groupAt(int index) const {
    if (index < 0 || index >= groupCount()) return -1;
    return order_[static_cast<size_t>(index)]->number;
  }

  // A new empty group; -1 when not initialised, the table is full or memory runs out.
  int create() {
    if (!initialised() || order_.size() >= 0xFFFF) return -1;
    auto* g = new (std::nothrow) Group;
    if (!g) return -1;
    // The number is the running counter's low 16 bits; after a wrap, numbers still in
    // use (and 0) are passed over so that two live groups never share a number.
    uint16_t n;
    do {
      ++counter_;
      n = static_cast<uint16_t>(counter_);
    } while (n == 0 || byNumber_[n]);
    g->number = n;
    try {
      order_.push_back(g);
    } catch (...) {
      delete g;
      return -1;
    }
    byNumber_[n] = g;
    return n;
  }

  void removeGroup(Group* g) {
    auto it = std::find(order_.begin(), order_.end(), g);
    if (it != order_.end()) order_.erase(it);
    if (byNumber_[g->number] == g) byNumber_[g->number] = nullptr;
    delete g;
  }

  // The reshaped record `fresh` takes over the number of `old`, which is deleted.
  void replace(Group* old, Group* fresh) {
    uint16_t number = old->number;
    removeGroup(old);
    byNumber_[fresh->number] = nullptr;
    fresh->number = number;
    byNumber_[number] = fresh;
  }

  static void clear(Group* g) {
    g->releaseArrays();
    g->info = tagGROUPINFO{};
    g->largest = 0;
    std::fill(std::begin(g->fill), std::end(g->fill), 0);
  }

  static bool allocate(Group* g, const tagGROUPINFO& info) {
    g->largest = std::max(g->largest, maxCountOf(info));
    g->info = info;
    std::fill(std::begin(g->fill), std::end(g->fill), 0);
    // Earlier arrays are released: the protocol never keeps pointers across a new allocation.
    g->releaseArrays();
    size_t points = info.wPoints;
    bool ok = g->item(GROUPITEM_CALIB).allocate(points) && g->item(GROUPITEM_XAXIS).allocate(points) &&
              g->item(GROUPITEM_BLOCKVALUES).allocate(maxCountOf(info));
    for (int s = 0; ok && s < kSlotCount; ++s) {
      size_t count = countOf(info, s);
      if (count == 0) continue;
      ok = g->kinds[s].allocate(count * points);
      g->held[s] = ok ? count : 0;
    }
    if (!ok) {
      g->releaseArrays();
      return false;
    }
    g->points = points;
    return true;
  }

  static int setBlockData(Group* g, int index, const void* source, long long bytes, int kind) {
    int slot = slotOf(kind);
    if (!source || !g || slot < 0 || !g->kinds[slot].data || bytes < 0 ||
        bytes > static_cast<long long>(g->info.wPoints) * 8 || bytes > static_cast<long long>(g->points) * 8)
      return -1;
    long long target;
    if (index < 0) target = g->fill[slot];
    else if (index < g->fill[slot]) target = index;
    else return -1;
    if (target >= static_cast<long long>(g->held[slot])) return -1;
    {
      std::lock_guard<std::mutex> frame(plat::blockLock());
      std::memcpy(g->block(slot, static_cast<size_t>(target)), source, static_cast<size_t>(bytes));
    }
    if (index < 0) ++g->fill[slot];
    return static_cast<int>(target);
  }

  // The block, when the group has it in its array and its recorded count covers it.
  static double* blockPtr(Group* g, int index, int kind) {
    int slot = slotOf(kind);
    if (!g || slot < 0 || !g->kinds[slot].data || index < 0 || index >= countOf(g->info, slot) ||
        static_cast<size_t>(index) >= g->held[slot])
      return nullptr;
    return g->block(slot, static_cast<size_t>(index));
  }

  static int getBlockData(Group* g, int index, void* buffer, long long bytes, int kind) {
    double* p = blockPtr(g, index, kind);
    if (!buffer || !p || bytes < 0) return 0;
    size_t n = static_cast<size_t>(std::min<long long>(bytes, static_cast<long long>(g->points) * 8));
    std::lock_guard<std::mutex> frame(plat::blockLock());
    std::memcpy(buffer, p, n);
    return 1;
  }

  // Rebuilds target in the given shape from old, keeping block indices.
  int reshapeCopy(Group* old, Group* target, const tagGROUPINFO& shape) {
    clear(target);
    if (!allocate(target, shape)) return 0;
    size_t carriedPoints = std::min<size_t>(old->points, target->points);
    if (carriedPoints == 0) return 0;
    for (int it : {GROUPITEM_CALIB, GROUPITEM_XAXIS}) {
      Array& from = old->item(it);
      Array& to = target->item(it);
      // An item of no values may have no storage at all.
      if (const size_t n = std::min({carriedPoints, from.size, to.size})) std::memcpy(to.data, from.data, n * sizeof(double));
    }
    size_t carriedBlocks = std::min(maxCountOf(old->info), maxCountOf(shape));
    {
      Array& from = old->item(GROUPITEM_BLOCKVALUES);
      Array& to = target->item(GROUPITEM_BLOCKVALUES);
      // An item of no values may have no storage at all.
      if (const size_t n = std::min({carriedBlocks, from.size, to.size})) std::memcpy(to.data, from.data, n * sizeof(double));
    }
    int result = 1;
    std::vector<double> zeros;
    for (size_t b = 0; b < carriedBlocks; ++b) {
      for (int s = 0; s < kSlotCount; ++s) {
        if (b >= countOf(old->info, s) || b >= countOf(shape, s)) continue;
        const double* from = nullptr;
        if (old->kinds[s].data && b < old->held[s]) {
          from = old->block(s, b);
        } else {
          // A count recorded beyond the old array: the block reads as zeros.
          zeros.assign(carriedPoints, 0.0);
          from = zeros.data();
        }
        if (setBlockData(target, -1, from, static_cast<long long>(carriedPoints) * 8, kKinds[s]) < 0) result = 0;
      }
    }
    return result;
  }

  int copyGroup(int source, int destination) {
    Group* s = find(source);
    if (!s) return 0;
    Group* d = find(destination);
    if (!d) return 0;
    if (s == d) return s->points > 0 ? 1 : 0;  // a copy onto itself changes nothing
    clear(d);
    tagGROUPINFO shape = s->info;
    return reshapeCopy(s, d, shape);
  }

  // The reshape copy done on the group's own arrays, for a new shape of the same point
  // count: the same blocks, values, fill counts and zeros as a copy into fresh arrays would
  // give. Every array first gets the room it needs, so that a failure changes nothing.
  static bool reserveInPlace(Group* g, const tagGROUPINFO& shape) {
    const size_t points = g->points;
    if (!g->item(GROUPITEM_BLOCKVALUES).reserve(maxCountOf(shape))) return false;
    for (int s = 0; s < kSlotCount; ++s)
      if (!g->kinds[s].reserve(countOf(shape, s) * points)) return false;
    return true;
  }
  static void reshapeInPlace(Group* g, const tagGROUPINFO& shape) {
    const size_t points = g->points;
    const size_t newLargest = maxCountOf(shape);
    const size_t carriedBlocks = std::min<size_t>(maxCountOf(g->info), newLargest);
    g->item(GROUPITEM_BLOCKVALUES).resize(newLargest, carriedBlocks);
    for (int s = 0; s < kSlotCount; ++s) {
      const size_t oldCount = countOf(g->info, s), newCount = countOf(shape, s);
      // Blocks beyond the old count (or beyond the old array) read as zeros.
      const size_t kept = std::min({oldCount, newCount, g->held[s]});
      g->kinds[s].resize(newCount * points, kept * points);
      g->held[s] = newCount;
      g->fill[s] = static_cast<uint16_t>(std::min(oldCount, newCount));
    }
    g->largest = static_cast<uint16_t>(newLargest);
    g->info = shape;
  }

  int setGroupInformation(int group, const tagGROUPINFO* info) {
    Group* g = find(group);
    if (!info || !g) return 0;
    if (sameShape(g->info, *info)) {
      g->info = *info;
      return 1;
    }
    tagGROUPINFO shape = *info;
    const bool inPlace = g->points > 0 && g->points == shape.wPoints;
    if (inPlace && !reserveInPlace(g, shape)) return 0;
    int fresh = create();
    if (fresh < 0) return 0;
    Group* n = byNumber_[fresh];
    if (inPlace) {
      reshapeInPlace(g, shape);
      n->takeOver(*g);
    } else if (!reshapeCopy(g, n, shape)) {
      removeGroup(n);  // the half-built group never reaches a caller
      return 0;
    }
    replace(g, n);
    return 1;
  }

 private:
  std::unique_ptr<Group*[]> byNumber_;
  std::vector<Group*> order_;
  uint32_t counter_ = 0;
  std::string workDir_;
};

Pool& pool() {
  static Pool p;
  return p;
}

using Guard = std::lock_guard<std::mutex>;

int copyText(char* buffer, int length, const char* text) {
  int n = static_cast<int>(std::strlen(text));
  if (!buffer || length < n + 1) return -1;
  std::memcpy(buffer, text, static_cast<size_t>(n) + 1);
  return n;
}

}  // namespace

extern "C" {

int Datapool_Initialize(void) {
  Pool& p = pool();
  Guard g(p.lock);
  p.initialise();
  return 1;
}

int Datapool_Terminate(void) {
  Pool& p = pool();
  Guard g(p.lock);
  p.terminate();
  return 1;
}

int Datapool_CreateGroupID(void) {
  Pool& p = pool();
  Guard g(p.lock);
  return p.create();
}

int Datapool_DeleteGroupID(int group) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  if (!grp) return 0;
  p.removeGroup(grp);
  return 1;
}

int Datapool_AllocGroup(int group, const tagGROUPINFO* info) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  if (!grp || !info) return 0;
  return Pool::allocate(grp, *info) ? 1 : 0;
}

int Datapool_ClearGroup(int group) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  if (!grp) return 0;
  Pool::clear(grp);
  return 1;
}

int Datapool_CopyGroup(int source, int destination) {
  Pool& p = pool();
  Guard g(p.lock);
  return p.copyGroup(source, destination);
}

int Datapool_GetGroupCount(void) {
  Pool& p = pool();
  Guard g(p.lock);
  return p.initialised() ? p.groupCount() : -1;
}

int Datapool_GetGroupIDFromIndex(int index) {
  Pool& p = pool();
  Guard g(p.lock);
  return p.initialised() ? p.groupAt(index) : -1;
}

int Datapool_GetGroupData(int group, void* buffer, int bytes, int item) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  if (!grp || !buffer || bytes < 0) return 0;
  auto* out = static_cast<char*>(buffer);
  switch (item) {
    case GROUPITEM_MAXBLOCKS:
    case GROUPITEM_POINTS: {
      if (bytes < 2) return 0;
      uint16_t v = item == GROUPITEM_MAXBLOCKS ? maxCountOf(grp->info) : grp->info.wPoints;
      std::memcpy(out, &v, 2);
      return 1;
    }
    case GROUPITEM_TEXTA:
    case GROUPITEM_TEXTB:
    case GROUPITEM_TEXTC:
    case GROUPITEM_TEXTD:
      if (bytes < DATAPOOL_TEXT_LENGTH) return 0;
      std::memcpy(out, textField(grp->info, item), DATAPOOL_TEXT_LENGTH);
      return 1;
    case GROUPITEM_CALIB:
    case GROUPITEM_XAXIS:
    case GROUPITEM_BLOCKVALUES: {
      Array& a = grp->item(item);
      if (!a.heldData()) return 0;
      size_t want = item == GROUPITEM_BLOCKVALUES ? grp->largest : grp->info.wPoints;
      if (static_cast<size_t>(bytes) < want * 8) return 0;
      size_t have = std::min(want, a.size);
      std::memcpy(out, a.data, have * 8);
      std::memset(out + have * 8, 0, (want - have) * 8);  // entries the array no longer holds
      return 1;
    }
    default:
      return 0;
  }
}

void* Datapool_GetGroupDataPtr(int group, int item) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  if (!grp) return nullptr;
  if (char* t = textField(grp->info, item)) return t;
  if (item >= GROUPITEM_CALIB && item <= GROUPITEM_BLOCKVALUES) return grp->item(item).heldData();
  return nullptr;
}

int Datapool_SetGroupData(int group, const void* source, int bytes, int item) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  if (!grp || !source || bytes < 0) return 0;
  if (char* t = textField(grp->info, item)) {
    if (bytes >= DATAPOOL_TEXT_LENGTH) return 0;
    std::memcpy(t, source, static_cast<size_t>(bytes));
    std::memset(t + bytes, 0, static_cast<size_t>(DATAPOOL_TEXT_LENGTH - bytes));
    return 1;
  }
  if (item < GROUPITEM_CALIB || item > GROUPITEM_BLOCKVALUES) return 0;
  Array& a = grp->item(item);
  if (!a.heldData()) return 0;
  size_t limit = item == GROUPITEM_BLOCKVALUES ? maxCountOf(grp->info) : grp->info.wPoints;
  if (static_cast<size_t>(bytes) > limit * 8 || static_cast<size_t>(bytes) > a.size * 8) return 0;
  std::memcpy(a.data, source, static_cast<size_t>(bytes));
  return 1;
}

int Datapool_GetGroupInformation(int group, tagGROUPINFO* out) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  if (!grp || !out) return 0;
  *out = grp->info;
  return 1;
}

int Datapool_SetGroupInformation(int group, const tagGROUPINFO* info) {
  Pool& p = pool();
  Guard g(p.lock);
  return p.setGroupInformation(group, info);
}

int Datapool_GetDLLVersion(char* buffer, int length) {
  if (length < 8) return -1;
  return copyText(buffer, length, "1.0.0.0");
}

int Datapool_GetDLLDate(char* buffer, int length) {
  if (length < 12) return -1;
  return copyText(buffer, length, "Oct 17 2005");
}

int Datapool_SetBlockData(int group, int index, const void* source, int bytes, int kind) {
  Pool& p = pool();
  Guard g(p.lock);
  return Pool::setBlockData(p.find(group), index, source, bytes, kind);
}

int Datapool_GetBlockData(int group, int index, void* buffer, int bytes, int kind) {
  Pool& p = pool();
  Guard g(p.lock);
  return Pool::getBlockData(p.find(group), index, buffer, bytes, kind);
}

void* Datapool_GetBlockDataPtr(int group, int index, int kind) {
  Pool& p = pool();
  Guard g(p.lock);
  return Pool::blockPtr(p.find(group), index, kind);
}

int Datapool_SetBlock(int group, int index, int points, const double* sample, const double* result,
                      const double* reference, const double* result2, const double* result3, const double* emission,
                      const double* dark, double value) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  if (!grp) return -1;
  const double* sources[kMainKinds] = {sample, result, reference, result2, result3, emission, dark};
  long long bytes = static_cast<long long>(points) * 8;
  int position = index;
  for (int s = 0; s < kMainKinds; ++s) {
    if (!sources[s]) continue;
    int r = Pool::setBlockData(grp, position, sources[s], bytes, kKinds[s]);
    if (r < 0) r = Pool::setBlockData(grp, -1, sources[s], bytes, kKinds[s]);
    position = r;
  }
  Array& values = grp->item(GROUPITEM_BLOCKVALUES);
  if (position >= 0 && position < grp->largest && values.data && static_cast<size_t>(position) < values.size)
    values.data[position] = value;
  return position;
}

int Datapool_GetBlock(int group, int index, int points, double* sample, double* result, double* reference,
                      double* result2, double* result3, double* emission, double* dark, double* value) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  if (!grp) return 0;
  double* targets[kMainKinds] = {sample, result, reference, result2, result3, emission, dark};
  long long bytes = static_cast<long long>(points) * 8;
  for (int s = 0; s < kMainKinds; ++s) {
    if (targets[s] && !Pool::getBlockData(grp, index, targets[s], bytes, kKinds[s])) return 0;
  }
  if (value) {
    Array& values = grp->item(GROUPITEM_BLOCKVALUES);
    if (index < 0 || index >= grp->largest || !values.data || static_cast<size_t>(index) >= values.size) return 0;
    *value = values.data[index];
  }
  return 1;
}

int Datapool_DeleteBlockData(int group, int index) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  if (!grp || index < 0 || index >= grp->largest) return 0;
  size_t at = static_cast<size_t>(index);
  Array& values = grp->item(GROUPITEM_BLOCKVALUES);
  if (values.data && at < values.size) {
    std::memmove(values.data + at, values.data + at + 1, (values.size - at - 1) * sizeof(double));
    values.data[--values.size] = 0.0;
  }
  for (int s = 0; s < kSlotCount; ++s) {
    uint16_t count = countOf(grp->info, s);
    if (!grp->kinds[s].data || count <= index) continue;
    if (at < grp->held[s]) {
      size_t pts = grp->points;
      std::memmove(grp->block(s, at), grp->block(s, at + 1), (grp->held[s] - at - 1) * pts * sizeof(double));
      --grp->held[s];
      std::memset(grp->block(s, grp->held[s]), 0, pts * sizeof(double));
      grp->kinds[s].size = grp->held[s] * pts;
    }
    setCount(grp->info, s, static_cast<uint16_t>(count - 1));
    grp->fill[s] = static_cast<uint16_t>(std::min<size_t>({grp->fill[s], count - 1u, grp->held[s]}));
  }
  --grp->largest;
  return 1;
}

int Datapool_SetBlockCount(int group, int kind, int count) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  int slot = slotOf(kind);
  if (!grp || slot < 0) return 0;
  setCount(grp->info, slot, static_cast<uint16_t>(count));
  return 1;
}

int Datapool_GetBlockCount(int group, int kind) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  int slot = slotOf(kind);
  if (!grp || slot < 0) return -1;
  return countOf(grp->info, slot);
}

int Datapool_GetBlockMaxCount(int group) {
  Pool& p = pool();
  Guard g(p.lock);
  Group* grp = p.find(group);
  return grp ? grp->largest : -1;
}

}  // extern "C"
