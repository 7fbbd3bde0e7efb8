// System information: versions.
#pragma once

#include "windef.h"
