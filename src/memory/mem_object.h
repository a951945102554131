// An owning block of bytes, zero-filled at creation (the back buffer is one).
#pragma once
#include <cstdint>

class MemObject {
 public:
  explicit MemObject(uint32_t size);
  ~MemObject();
  MemObject(const MemObject&) = delete;
  MemObject& operator=(const MemObject&) = delete;

  uint32_t Size;     // bytes asked for, kept even when the allocation failed
  uint8_t* MEMData;  // null when the allocation failed
};
