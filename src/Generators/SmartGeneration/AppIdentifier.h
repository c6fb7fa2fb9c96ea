#pragma once

// How the smart-generation stages tell applications apart. The normalisation itself sits with the
// recorded-event records, because the event-stream adapter applies it to every click it reads.
#include "Models/NormalizedAppIdentifier.h"
