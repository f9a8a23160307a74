// The codec sees its own folder only, not the save layer that uses it.
#include "persistence/SaveLoad.h"
