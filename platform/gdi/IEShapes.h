// The shapes the transition effects cut pictures with; each is drawn as a region fitted to a rectangle.
#pragma once

#include <cstdint>

enum TIEShape : uint8_t {
    iesHeart = 10,
    iesDoubleHeart = 11,
    iesStar5 = 14,
    iesStar6 = 15,
    iesFlower2 = 17,
    iesExplosion = 20,
    iesCloud = 21,
    iesCross = 22,
    iesLightningLeft = 24,
    iesLightningRight = 25,
};
