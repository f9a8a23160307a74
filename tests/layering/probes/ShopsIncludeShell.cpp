// The shell's panels read the shops, so the shops sit below the shell and may not include it.
#include "shell/SlideMenu.h"
