// The field arrays of every owner's list: their number, their release and a
// walk over them, for the run driver, the reset and tests. Defined in
// run/engine.cpp beside the allocator (control/engine.h).
#pragma once

#include "control/fieldarray.h"

// Number of the field arrays that the allocator creates (the F entries of the
// owners' lists).
constexpr int kFieldArrayCount = 147;

// Sets every field-array pointer to null (releasing blocks of an earlier start).
void SetArraysZero();
// Visits every field array of the owners' lists (name, handle).
void forEachFieldArray(void (*visit)(const char* name, FieldArrayBase& array, void* ctx), void* ctx);
