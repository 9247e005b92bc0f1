/*
 * Turns contact speed into dent depth, capped from 62.5 upward (62.5 * 0.0004 = 0.025).
 */
#include "damage/DeformJob.h"

#include <algorithm>

float DeformJob::DentAmount(float v) { return std::min(kMaxDent, v * kDentPerSpeed); }
