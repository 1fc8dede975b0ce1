// The one Little CMS context of the library: its memory comes from the
// memory manager, and every Little CMS call is made on it.
#pragma once

#include <lcms2.h>

// Created on first use and kept until the program ends; null when it cannot
// be created (a later call tries again).
cmsContext IccContext();
