// The save layer is at the bottom: it may not include the ledger above it.
#include "economy/Score.h"
