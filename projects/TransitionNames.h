// The display names of the transition effects, as every list of effects shows them.
#pragma once

#include <QString>

// The name of effect n (1..249); empty when the catalogue is not part of the build or n is out of range.
QString TransitionDisplayName(int n);
