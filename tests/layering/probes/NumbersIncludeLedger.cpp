// The number library sees its own header only, not the ledger beside it in economy/.
#include "economy/Score.h"
