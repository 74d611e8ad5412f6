#include "EngineResourceCallback.h"
