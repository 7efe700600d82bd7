#include "b.h"

#include "circle/a.h"
