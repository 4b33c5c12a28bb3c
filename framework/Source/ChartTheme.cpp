#include "framework/Source/ChartTheme.h"
