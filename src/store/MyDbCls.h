#pragma once

#include <memory>

class IMyDbClsInt;

// The one data-store object of the program; set by the main module once the
// database is open, reset before the connection closes for good.
extern std::shared_ptr<IMyDbClsInt> MyDbCls;
