// A switch that makes chosen named allocations fail.
#pragma once
#include <set>
#include <string>

#include "memory/reserve.h"

// While alive, allocations of the named buffers fail.
class RefusedBuffers {
 public:
  explicit RefusedBuffers(std::set<std::string> names) {
    names_ = std::move(names);
    RefuseReservation = [](const char* name) { return names_.count(name) != 0; };
  }
  ~RefusedBuffers() {
    RefuseReservation = nullptr;
    names_.clear();
  }

 private:
  static inline std::set<std::string> names_;
};
