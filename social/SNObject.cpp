#include "social/SNObject.h"
