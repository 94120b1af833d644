// Stalls a video slide's player on purpose, as Qt's player rarely does by itself: the player does what its
// watch does when it sees a stall.
#pragma once

#include "platform/media/TVideoSlide.h"

struct TVideoSlideProbe {
    static void Stall(TIEDirectShow& player) { player.OnStall(); }
};
