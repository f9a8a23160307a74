// The number library sees its own folder only, not the ledger that uses it.
#include "economy/Score.h"
