#pragma once

// The recorded input the generators read: the MouseDataSource view and its records. They are declared
// with the other recorded-event records, below the generators, because the event-stream adapter that
// builds them from a project's files implements the interface.
#include "Models/MouseDataSource.h"
