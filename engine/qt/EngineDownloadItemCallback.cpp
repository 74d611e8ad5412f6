#include "EngineDownloadItemCallback.h"
