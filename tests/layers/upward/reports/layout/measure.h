#pragma once
// A measure that reaches up to the window: the layers check must refuse it.
#include "reports/ui/reportswindow.h"
