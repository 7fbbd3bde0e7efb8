// Low-level file access of the C runtime (existence, renaming).
#pragma once

#include "wincrt.h"
