/*
 * Defines the test refusal hook, null normally, and failure printing.
 */
#include "memory/reserve.h"

#include <cstdio>

bool (*RefuseReservation)(const char* name) = nullptr;

void ReportReservationFailure(const char* name) { std::printf("ERROR: Coludn't reserve (%s)...\n", name); }
