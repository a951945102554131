#include "memory/mem_object.h"

#include <cstring>

#include "memory/reserve.h"

MemObject::MemObject(uint32_t size) : Size(size), MEMData(nullptr) {
  MEMData = ReserveBuffer<uint8_t>(size, "MEMData");
  if (MEMData != nullptr) {
    // The whole block, tail included: a size that is not a multiple of 4 still
    // reads as zero everywhere.
    std::memset(MEMData, 0, size);
  }
}

MemObject::~MemObject() { delete[] MEMData; }
