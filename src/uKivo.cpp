#include "uKivo.h"

int32_t LogLevel = 0;
