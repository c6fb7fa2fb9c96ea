#include "Views/Inspector/InspectorSection.h"

// The section base is declared in its header; this file gives it the moc run of a source.
