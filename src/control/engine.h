// The allocator of the field arrays. The field arrays themselves are declared
// by their owners, each in its folder's state.h; the allocator creates them in
// one fixed order. Declared here because the reader of `control` allocates
// between its two passes; defined in run/engine.cpp, the one place that walks
// every owner's list, and built into the state library that every folder
// links (see CMakeLists.txt). The release of the field arrays and the walk
// over them are run/engine.h.
#pragma once

// Creates every array whose pointer is null and whose condition holds.
// 0 on success, -1 when `boogie` cannot be opened or an allocation fails.
int sialloc();
