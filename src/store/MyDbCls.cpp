/*
 * Defines the program's shared data-store pointer, empty until it is assigned.
 */
#include "MyDbCls.h"

#include "IMyDbClsInt.h"

std::shared_ptr<IMyDbClsInt> MyDbCls;
