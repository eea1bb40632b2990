/*
 * Keeps the process-wide backend pointer in an atomic, so threads can read it without a lock.
 */
#include "platform/aspi/backend.h"

#include <atomic>

namespace orvex::aspi {
namespace {

std::atomic<Backend*> installed{nullptr};

}  // namespace

Backend::~Backend() = default;

Backend* installedBackend() { return installed.load(); }

void setBackend(Backend* backend) { installed.store(backend); }

}  // namespace orvex::aspi
