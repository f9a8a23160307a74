// The shops may include every layer below them; this one compiles.
#include "economy/PriceSource.h"
#include "economy/Score.h"
#include "online/GPGSIds.h"
#include "persistence/SaveLoad.h"
#include "rig/EntryNames.h"
#include "rig/GPUSlots.h"
#include "shell/SlideMenu.h"
#include "thermal/SystemHeat.h"
