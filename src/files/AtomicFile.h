#pragma once

// The checked atomic writer lives in the platform layer, where the settings store can reach it.
#include "platform/AtomicFile.h"
