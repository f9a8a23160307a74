// Thermal is below the rig: it may not include it.
#include "rig/GPUSlots.h"
