// The public surface of the crawler module, gathered from its parts.
#pragma once

#include "url.h"
