// Named heap buffers for the system's objects. An allocation that cannot be had
// prints "ERROR: Coludn't reserve (<name>)..." on standard output and yields null,
// so construction can go on and the object exists with that buffer missing.
#pragma once
#include <cstddef>
#include <new>

// Test seam: when set and it answers true for a buffer's name, that allocation
// fails as if the heap were exhausted. Null in a normal run.
extern bool (*RefuseReservation)(const char* name);

// Prints the failure message for a buffer (used by ReserveBuffer).
void ReportReservationFailure(const char* name);

template <typename T>
T* ReserveBuffer(std::size_t count, const char* name) {
  T* buffer = nullptr;
  if (RefuseReservation == nullptr || !RefuseReservation(name)) {
    buffer = new (std::nothrow) T[count];
  }
  if (buffer == nullptr) {
    ReportReservationFailure(name);
  }
  return buffer;
}
