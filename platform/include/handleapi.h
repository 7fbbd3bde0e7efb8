// Kernel object handles.
#pragma once

#include "windef.h"
