// Economy is below the shops: it may not include them.
#include "shops/CPUShop.h"
