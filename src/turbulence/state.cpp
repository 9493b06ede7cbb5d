/*
 * Expands the header's turbulence state list (gama, gamaV, Stress, Rstress) through
 * QUIRD_DEFINE_STATE, the counterpart of its QUIRD_DECLARE_STATE.
 */
#include "turbulence/state.h"

QUIRD_DEFINE_STATE(QUIRD_TURBULENCE_STATE)
