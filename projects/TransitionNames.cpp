// The display names of the transition effects, taken from the catalogue when it is part of the build.
#include "projects/TransitionNames.h"

#if __has_include("transitions/TransitionCatalogue.h")
#include "transitions/TransitionCatalogue.h"

QString TransitionDisplayName(int n) {
    if (n < 1 || n > TransitionCount) return QString();
    return QString::fromLatin1(IETransitionList[n - 1].Name);
}
#else
QString TransitionDisplayName(int) {
    return QString();
}
#endif
