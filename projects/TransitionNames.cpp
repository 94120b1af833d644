// The display names of the transition effects, from the catalogue.
#include "projects/TransitionNames.h"

#include "transitions/TransitionCatalogue.h"

QString TransitionDisplayName(int n) {
    if (n < 1 || n > TransitionCount) return QString();
    return QString::fromLatin1(IETransitionList[n - 1].Name);
}
