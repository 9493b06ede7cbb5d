/*
 * Defines the run driver's state, the task table filled from defaultRunTasks().
 */
#include "run/state.h"

QUIRD_DEFINE_STATE(QUIRD_RUN_STATE)
