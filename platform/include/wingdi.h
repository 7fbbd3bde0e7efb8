// Graphics device interface: device contexts, bitmaps, regions, palettes, fonts.
#pragma once

#include "windef.h"
