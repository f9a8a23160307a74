// The rig is below the shops: it may not include them.
#include "shops/GPUShop.h"
