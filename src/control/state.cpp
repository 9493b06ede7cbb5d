/*
 * Defines the globals of the control state list declared in its header.
 */
#include "control/state.h"

#include "control/kread.h"

QUIRD_DEFINE_STATE(QUIRD_CONTROL_STATE)
