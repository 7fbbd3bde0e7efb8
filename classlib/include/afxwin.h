// Windows, device contexts and graphic objects of the class library.
#pragma once

#include "afx.h"
