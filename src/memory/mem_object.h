/// @file
/// @brief An owning block of bytes, zero-filled at creation (the back buffer is one).
#pragma once
#include <cstdint>

/// An owning block of bytes, zero-filled at creation; its size never changes.
class MemObject {
 public:
  /// Reserves size bytes, all 0. When they cannot be had, prints
  /// "ERROR: Coludn't reserve (MEMData)..." on standard output and leaves MEMData
  /// null; the object still exists. A size of 0 gives a valid empty block.
  explicit MemObject(uint32_t size);
  /// Frees the block.
  ~MemObject();
  MemObject(const MemObject&) = delete;
  MemObject& operator=(const MemObject&) = delete;

  uint32_t Size;     ///< bytes asked for, kept even when the allocation failed
  uint8_t* MEMData;  ///< null when the allocation failed
};
