// The catalogue tables.
#include "transitions/TransitionCatalogue.h"

// Display names in effect order, each with a category and a flag; a name's position is one less
// than its entry number in IETransitionDispatch, whose entry 0 is None: "Cross Fade" pairs with
// entry 1 (CrossDissolve) and "Expanding Sweep with Word" with entry 249. The pan-zoom motion,
// entry 250, has no name here; its variants are named in IEPanZoomEffectNames. Only "Fade Out" and
// "Fade In" carry tcUnattractive, and every push, slide, expand, shrink and word effect has the
// flag false.
const TEffect IETransitionList[TransitionCount] = {
    {"Cross Fade", tcGeneral, true},
    {"Fade Out", tcUnattractive, false},
    {"Fade In", tcUnattractive, false},
    {"Fade Out then In", tcGeneral, false},
    {"Wipe Left to Right", tcWipes, true},
    {"Zigzag Wipe Left to Right", tcAngledWipes, true},
    {"Wipe Right to Left", tcWipes, true},
    {"Zigzag Wipe Right to Left", tcAngledWipes, true},
    {"Wipe Top to Bottom", tcWipes, true},
    {"Zigzag Wipe Top to Bottom", tcAngledWipes, true},
    {"Wipe Bottom to Top", tcWipes, true},
    {"Zigzag Wipe Bottom to Top", tcAngledWipes, true},
    {"Slide from Top Left", tcSlides, false},
    {"Slide from Top Right", tcSlides, false},
    {"Slide from Bottom Left", tcSlides, false},
    {"Slide from Bottom Right", tcSlides, false},
    {"Push Left to Right", tcPushes, false},
    {"Slide Out Left to Right", tcSlides, false},
    {"Push Right to Left", tcPushes, false},
    {"Slide Out Right to Left", tcSlides, false},
    {"Push Top to Bottom", tcPushes, false},
    {"Slide Out Top to Bottom", tcSlides, false},
    {"Push Bottom to Top", tcPushes, false},
    {"Slide Out Bottom to Top", tcSlides, false},
    {"Random Points", tcRandoms, true},
    {"Random Boxes", tcRandoms, true},
    {"Wipe Out from Center", tcWipes, true},
    {"Wipe In to Center", tcWipes, true},
    {"Expand Out from Center", tcExpands, false},
    {"Expand In to Center", tcExpands, false},
    {"Expand from Left", tcExpands, false},
    {"Expand from Right", tcExpands, false},
    {"Expand from Top", tcExpands, false},
    {"Expand from Bottom", tcExpands, false},
    {"Expand from Top Left", tcExpands, false},
    {"Expand from Top Right", tcExpands, false},
    {"Expand from Bottom Left", tcExpands, false},
    {"Expand from Bottom Right", tcExpands, false},
    {"Expand in from Left", tcExpands, false},
    {"Expand in from Right", tcExpands, false},
    {"Expand in from Top", tcExpands, false},
    {"Expand in from Bottom", tcExpands, false},
    {"Expand in to Vertical Center", tcExpands, false},
    {"Expand in to Horizon", tcExpands, false},
    {"Expand in from Sides", tcExpands, false},
    {"Expand in from Top and Bottom", tcExpands, false},
    {"Expand out from Horizon", tcExpands, false},
    {"Expand out from Vertical Center", tcExpands, false},
    {"Wipe from Top Left", tcWipes, true},
    {"Wipe from Top Right", tcWipes, true},
    {"Wipe from Bottom Left", tcWipes, true},
    {"Wipe from Bottom Right", tcWipes, true},
    {"Wipe in from Top and Bottom", tcWipes, true},
    {"Wipe from Horizon", tcWipes, true},
    {"Wipe in from Sides", tcWipes, true},
    {"Wipe out from Vertical Center", tcWipes, true},
    {"Build up from Left", tcOther, false},
    {"Build up from Right", tcOther, false},
    {"Build up from Top", tcOther, false},
    {"Build up from Bottom", tcOther, false},
    {"Unroll from Left", tcSpecialWipes, true},
    {"Unroll from Right", tcSpecialWipes, true},
    {"Unroll from Top", tcSpecialWipes, true},
    {"Unroll from Bottom", tcSpecialWipes, true},
    {"Slide in from Left", tcSlides, false},
    {"Slide in from Right", tcSlides, false},
    {"Slide in from Top", tcSlides, false},
    {"Slide in from Bottom", tcSlides, false},
    {"Shrink to Top Left", tcShrinks, false},
    {"Shrink to Top Right", tcShrinks, false},
    {"Shrink to Bottom Left", tcShrinks, false},
    {"Shrink to Bottom Right", tcShrinks, false},
    {"Shrink to Center", tcShrinks, false},
    {"Quarters Wipe in to Center", tcWipes, true},
    {"Quarters Expand to Center", tcExpands, false},
    {"Quarters Slide in to Center", tcSlides, false},
    {"Curved Wipe from Left", tcCurvedWipes, true},
    {"Curved Wipe from Right", tcCurvedWipes, true},
    {"Curved Wipe from Top", tcCurvedWipes, true},
    {"Curved Wipe from Bottom", tcCurvedWipes, true},
    {"Curved Wipe from Top Left", tcCurvedWipes, true},
    {"Curved Wipe from Top Right", tcCurvedWipes, true},
    {"Curved Wipe from Bottom Left", tcCurvedWipes, true},
    {"Curved Wipe from Bottom Right", tcCurvedWipes, true},
    {"Bars in from Left", tcBars, true},
    {"Bars in from Right", tcBars, true},
    {"Bars from Top", tcBars, true},
    {"Bars from Bottom", tcBars, true},
    {"Bars Left then Right", tcBars, true},
    {"Bars Right then Left", tcBars, true},
    {"Bars Top then Bottom", tcBars, true},
    {"Bars Bottom then Top", tcBars, true},
    {"Bars from both Sides", tcBars, true},
    {"Bars from Top and Bottom", tcBars, true},
    {"Shredded from Left", tcShreds, true},
    {"Shredded from Right", tcShreds, true},
    {"Shredded from Top", tcShreds, true},
    {"Shredded from Bottom", tcShreds, true},
    {"Shredded from Top and Left", tcShreds, true},
    {"Shredded from Top and Right", tcShreds, true},
    {"Shredded from Bottom and Left", tcShreds, true},
    {"Shredded from Bottom and Right", tcShreds, true},
    {"Shredded from Horizon and Left", tcShreds, true},
    {"Shredded from Horizon and Right", tcShreds, true},
    {"Shredded from Top and Vertical Center", tcShreds, true},
    {"Shredded from Bottom and Vertical Center", tcShreds, true},
    {"Shredded from Center", tcShreds, true},
    {"Shredded to Center", tcShreds, true},
    {"Shredded in to Horizon", tcShreds, true},
    {"Shredded in to Vertical Center", tcShreds, true},
    {"Shredded out from Horizon", tcShreds, true},
    {"Shredded out from Vertical Center", tcShreds, true},
    {"Expanding Rectangles", tcMultiExpanders, true},
    {"Expanding Triangles", tcMultiExpanders, true},
    {"Expanding Circles", tcMultiExpanders, true},
    {"Expanding Diamonds", tcMultiExpanders, true},
    {"Circular Wipe from Center", tcCenterWipes, true},
    {"Circular Wipe to Center", tcCenterWipes, true},
    {"Crisscross Wipe from Top Left", tcBars, true},
    {"Crisscross Wipe from Top Right", tcBars, true},
    {"Crisscross Wipe from Bottom Left", tcBars, true},
    {"Crisscross Wipe from Bottom Right", tcBars, true},
    {"Crisscross Wipe Bounce from Top Left", tcBars, true},
    {"Crisscross Wipe Bounce from Top Right", tcBars, true},
    {"Crisscross Wipe Bounce from Bottom Left", tcBars, true},
    {"Crisscross Wipe Bounce from Bottom Right", tcBars, true},
    {"Crisscross Wipe from Left Right and Top", tcBars, true},
    {"Crisscross Wipe from Left Right and Bottom", tcBars, true},
    {"Crisscross Wipe from Left Top and Bottom", tcBars, true},
    {"Crisscross Wipe from Top Left Right and Bottom", tcBars, true},
    {"Crisscross Wipe from Right Top and Bottom", tcBars, true},
    {"Crisscross Wipe from Bottom Left Top Right", tcBars, true},
    {"Wipe diagonal from Top Left", tcAngledWipes, true},
    {"Wipe diagonal from Top Right", tcAngledWipes, true},
    {"Wipe diagonal from Bottom Left", tcAngledWipes, true},
    {"Wipe diagonal from Bottom Right", tcAngledWipes, true},
    {"Diagonal Sweep Clockwise", tcRotates, true},
    {"Diagonal Sweep Counter-Clockwise", tcRotates, true},
    {"Half Sweep Clockwise", tcRotates, true},
    {"Half Sweep Counter-Clockwise", tcRotates, true},
    {"Starburst Clockwise", tcRotates, true},
    {"Starburst Counter-Clockwise", tcRotates, true},
    {"Rotational Rectangle Clockwise", tcRotates, false},
    {"Rotational Rectangle Counter-Clockwise", tcRotates, false},
    {"Rotational Star Clockwise", tcRotates, true},
    {"Rotational Star Counter-Clockwise", tcRotates, true},
    {"Speckled Wipe from Left", tcSpecialWipes, true},
    {"Speckled Wipe from Right", tcSpecialWipes, true},
    {"Speckled Wipe from Top", tcSpecialWipes, true},
    {"Speckled Wipe from Bottom", tcSpecialWipes, true},
    {"Push Left and Slide out", tcPushes, false},
    {"Push Right and Slide out", tcPushes, false},
    {"Push up and Slide out", tcPushes, false},
    {"Push down and Slide out", tcPushes, false},
    {"Push and Squeeze Left", tcPushes, false},
    {"Push and Squeeze Right", tcPushes, false},
    {"Push and Squeeze up", tcPushes, false},
    {"Push and Squeeze down", tcPushes, false},
    {"Horizontal Blinds", tcOther, true},
    {"Vertical Blinds", tcOther, true},
    {"Uneven Blinds from Left", tcOther, true},
    {"Uneven Blinds from Right", tcOther, true},
    {"Uneven Blinds from Top", tcOther, true},
    {"Uneven Blinds from Bottom", tcOther, true},
    {"Wide Bars from the Left", tcBars, true},
    {"Wide Bars from the Right", tcBars, true},
    {"Wide Bars from the Top", tcBars, true},
    {"Wide Bars from the Bottom", tcBars, true},
    {"Spiralling Rectangle Clockwise", tcRotates, false},
    {"Spiralling Rectangle Counter-Clockwise", tcRotates, false},
    {"Arrow Wipe from Left", tcAngledWipes, true},
    {"Arrow Wipe from Right", tcAngledWipes, true},
    {"Arrow Wipe from Top", tcAngledWipes, true},
    {"Arrow Wipe from Bottom", tcAngledWipes, true},
    {"Horizontal Bow Tie Wipe", tcAngledWipes, true},
    {"Vertical Bow Tie Wipe", tcAngledWipes, true},
    {"Diagonal Cross from Center", tcCenterWipes, true},
    {"Diagonal Cross to Center", tcCenterWipes, true},
    {"Zigzag Wipe from Horizon", tcAngledWipes, true},
    {"Zigzag Wipe from Vertical Center", tcAngledWipes, true},
    {"Diamond Wipe from Center", tcCenterWipes, true},
    {"Diamond Wipe to Center", tcCenterWipes, true},
    {"Diamond Wipe In and Out", tcInAndOuts, true},
    {"Rotational Triangular Wipe", tcRotates, true},
    {"Random Big Boxes", tcRandoms, true},
    {"Page Flip", tcGeneral, false},
    {"3D Page Flip", tcGeneral, false},
    {"Reverse Page Flip", tcGeneral, false},
    {"3D Reverse Page Flip", tcGeneral, false},
    {"Zigzag Wipe To Horizon", tcAngledWipes, true},
    {"Zigzag Wipe To Vertical Center", tcAngledWipes, true},
    {"Random Hearts", tcRandoms, true},
    {"Random 5 Pointed Stars", tcRandoms, true},
    {"Random 6 Pointed Stars", tcRandoms, true},
    {"Random Explosions", tcRandoms, true},
    {"Expanding Hearts", tcMultiExpanders, true},
    {"Expanding 5 Pointed Stars", tcMultiExpanders, true},
    {"Expanding 6 Pointed Stars", tcMultiExpanders, true},
    {"Expanding Explosions", tcMultiExpanders, true},
    {"Expanding Lightning Bolts", tcMultiExpanders, true},
    {"Heart Wipe from Center", tcCenterWipes, true},
    {"Heart Wipe to Center", tcCenterWipes, true},
    {"5 Pointed Star Wipe from Center", tcCenterWipes, true},
    {"5 Pointed Star Wipe to Center", tcCenterWipes, true},
    {"6 Pointed Star Wipe from Center", tcCenterWipes, true},
    {"6 Pointed Star Wipe to Center", tcCenterWipes, true},
    {"Explosion Wipe from Center", tcCenterWipes, true},
    {"Explosion Wipe to Center", tcCenterWipes, true},
    {"Cross Wipe from Center", tcCenterWipes, true},
    {"Cross Wipe to Center", tcCenterWipes, true},
    {"Heart Wipe In and Out", tcInAndOuts, true},
    {"5 Pointed Star Wipe In and Out", tcInAndOuts, true},
    {"6 Pointed Star Wipe In and Out", tcInAndOuts, true},
    {"Explosion Wipe In and Out", tcInAndOuts, true},
    {"Cube Rotate from Left", tcGeneral, true},
    {"Cube Rotate from Right", tcGeneral, true},
    {"Cube Rotate from Top", tcGeneral, true},
    {"Cube Rotate from Bottom", tcGeneral, true},
    {"Soft Wipe from Left", tcSpecialWipes, true},
    {"Soft Wipe from Right", tcSpecialWipes, true},
    {"Soft Wipe from Top", tcSpecialWipes, true},
    {"Soft Wipe from Bottom", tcSpecialWipes, true},
    {"Twist In", tcAngledWipes, true},
    {"Twist Out", tcAngledWipes, true},
    {"Multiple Twist In", tcAngledWipes, true},
    {"Multiple Twist Out", tcAngledWipes, true},
    {"Random Puzzle Pieces", tcRandoms, true},
    {"Pacman Devours from Left", tcSpecialWipes, true},
    {"Pacman Devours from Right", tcSpecialWipes, true},
    {"Pacman Devours Three Rows", tcSpecialWipes, true},
    {"Pacman Devours Four Rows", tcSpecialWipes, true},
    {"Two Simultaneous Rows of Pacman", tcSpecialWipes, true},
    {"Four Simultaneous Rows of Pacman", tcSpecialWipes, true},
    {"Six Simultaneous Rows of Pacman", tcSpecialWipes, true},
    {"Full Sweep Clockwise", tcRotates, true},
    {"Expanding Sweep Clockwise", tcRotates, true},
    {"3D Cube Rotate from Left", tcGeneral, true},
    {"3D Cube Rotate from Right", tcGeneral, true},
    {"3D Cube Rotate from Top", tcGeneral, true},
    {"3D Cube Rotate from Bottom", tcGeneral, true},
    {"Random Boxes with Word", tcWordEffects, false},
    {"Random Letters of Word", tcWordEffects, false},
    {"Expanding Letters of Word", tcWordEffects, false},
    {"Word Wipe from Center", tcWordEffects, false},
    {"Word Wipe to Center", tcWordEffects, false},
    {"Word Wipe In and Out", tcWordEffects, false},
    {"Half Sweep with Word", tcWordEffects, false},
    {"Full Sweep with Word", tcWordEffects, false},
    {"Expanding Sweep with Word", tcWordEffects, false},
};

// The names of the pan-zoom variants: eighteen pans, five zooms in and five out, then nine full
// zooms in and nine full zooms out, 46 names in all.
const char* const IEPanZoomEffectNames[PanZoomEffectCount] = {
    "Pan from Top Left to Bottom Right",
    "Pan from Top Right to Bottom Left",
    "Pan from Bottom Left to Top Right",
    "Pan from Bottom Right to Top Left",
    "Pan from Top Left to Center",
    "Pan from Top Right to Center",
    "Pan from Bottom Left to Center",
    "Pan from Bottom Right to Center",
    "Pan from Center to Top Left",
    "Pan from Center to Top Right",
    "Pan from Center to Bottom Left",
    "Pan from Center to Bottom Right",
    "Pan from Left to Right/Top to Bottom",
    "Pan from Left to Center/Top to Center",
    "Pan from Right to Center/Bottom to Center",
    "Pan from Right to Left/Bottom to Top",
    "Pan from Center to Left/Center to Top",
    "Pan from Center to Right/Center to Bottom",
    "Zoom in to Top Left",
    "Zoom in to Top Right",
    "Zoom in to Center",
    "Zoom in to Bottom Left",
    "Zoom in to Bottom Right",
    "Zoom out from Top Left",
    "Zoom out from Top Right",
    "Zoom out from Center",
    "Zoom out from Bottom Left",
    "Zoom out from Bottom Right",
    "Full Zoom in to Top Left",
    "Full Zoom in to Top",
    "Full Zoom in to Top Right",
    "Full Zoom in to Left",
    "Full Zoom in to Center",
    "Full Zoom in to Right",
    "Full Zoom in to Bottom Left",
    "Full Zoom in to Bottom",
    "Full Zoom in to Bottom Right",
    "Full Zoom out from Top Left",
    "Full Zoom out from Top",
    "Full Zoom out from Top Right",
    "Full Zoom out from Left",
    "Full Zoom out from Center",
    "Full Zoom out from Right",
    "Full Zoom out from Bottom Left",
    "Full Zoom out from Bottom",
    "Full Zoom out from Bottom Right",
};

// Gives the routine's enumerator name as text, spelled exactly as the enumerator; None gives an
// empty string, as does a value that matches no case.
const char* RoutineName(TTransitionRoutine routine) {
    switch (routine) {
    // Entry 0 of IETransitionDispatch, with no arguments; no name in IETransitionList pairs with
    // it.
    case TTransitionRoutine::None:
        return "";
    // Entry 1, "Cross Fade", is the only dispatch entry for this routine and passes no arguments.
    case TTransitionRoutine::CrossDissolve:
        return "CrossDissolve";
    // Entry 2, "Fade Out", takes one argument of kind Background rather than a fixed value.
    case TTransitionRoutine::FadeOut:
        return "FadeOut";
    // Entry 3, "Fade In", likewise takes a single Background argument.
    case TTransitionRoutine::FadeIn:
        return "FadeIn";
    // Entry 4, "Fade Out then In", passes no arguments, unlike the two single fades before it.
    case TTransitionRoutine::FadeOutIn:
        return "FadeOutIn";
    // Entry 5, "Wipe Left to Right", with no arguments; the zigzag wipe in the same direction is
    // entry 6.
    case TTransitionRoutine::LeftRight:
        return "LeftRight";
    // Used by four entries with two values each: 6 passes 1,1 ("Zigzag Wipe Left to Right"), 8
    // passes 0,1 (right to left), 180 passes 0,0 ("from Vertical Center") and 191 passes 1,0 ("To
    // Vertical Center").
    case TTransitionRoutine::ZigzagLeftRightEx:
        return "ZigzagLeftRightEx";
    // Entry 7, "Wipe Right to Left", with no arguments.
    case TTransitionRoutine::RightLeft:
        return "RightLeft";
    // Entry 9, "Wipe Top to Bottom", with no arguments.
    case TTransitionRoutine::UpDown:
        return "UpDown";
    // Used by four entries with two values each: 10 passes 1,1 (top to bottom), 12 passes 0,1
    // (bottom to top), 179 passes 0,0 ("from Horizon") and 190 passes 1,0 ("To Horizon").
    case TTransitionRoutine::ZigzagUpDownEx:
        return "ZigzagUpDownEx";
    // Entry 11, "Wipe Bottom to Top", with no arguments.
    case TTransitionRoutine::DownUp:
        return "DownUp";
    // Entries 13 to 16, the slides from the top left, top right, bottom left and bottom right
    // corners, pass 4, 5, 6 and 7 in that order.
    case TTransitionRoutine::SlideEx:
        return "SlideEx";
    // Entry 17, "Push Left to Right"; the routines ending in 1 back the pushes of entries 17, 19,
    // 21 and 23, all in tcPushes.
    case TTransitionRoutine::MoveLeftRight1:
        return "MoveLeftRight1";
    // Entry 18, "Slide Out Left to Right"; the routines ending in 2 back the slide-outs of entries
    // 18, 20, 22 and 24, all in tcSlides.
    case TTransitionRoutine::MoveLeftRight2:
        return "MoveLeftRight2";
    // Entry 19, "Push Right to Left".
    case TTransitionRoutine::MoveRightLeft1:
        return "MoveRightLeft1";
    // Entry 20, "Slide Out Right to Left".
    case TTransitionRoutine::MoveRightLeft2:
        return "MoveRightLeft2";
    // Entry 21, "Push Top to Bottom".
    case TTransitionRoutine::MoveUpDown1:
        return "MoveUpDown1";
    // Entry 22, "Slide Out Top to Bottom".
    case TTransitionRoutine::MoveUpDown2:
        return "MoveUpDown2";
    // Entry 23, "Push Bottom to Top".
    case TTransitionRoutine::MoveDownUp1:
        return "MoveDownUp1";
    // Entry 24, "Slide Out Bottom to Top".
    case TTransitionRoutine::MoveDownUp2:
        return "MoveDownUp2";
    // Entry 25, "Random Points", in tcRandoms, with no arguments.
    case TTransitionRoutine::RandomPoints:
        return "RandomPoints";
    // Entry 26, "Random Boxes"; the bigger boxes of entry 185 have a routine of their own.
    case TTransitionRoutine::RandomBoxes:
        return "RandomBoxes";
    // Entry 27, "Wipe Out from Center", in tcWipes.
    case TTransitionRoutine::Center1:
        return "Center1";
    // Entry 28, "Wipe In to Center", in tcWipes.
    case TTransitionRoutine::Center2:
        return "Center2";
    // Entry 29, "Expand Out from Center", in tcExpands.
    case TTransitionRoutine::CenterZoom1:
        return "CenterZoom1";
    // Entry 30, "Expand In to Center", in tcExpands.
    case TTransitionRoutine::CenterZoom2:
        return "CenterZoom2";
    // Entries 31 to 38 pass 0 to 7 in turn: expanding from the left, right, top and bottom edges,
    // then from the corners in the order top left, top right, bottom left, bottom right.
    case TTransitionRoutine::ExpandOutEx:
        return "ExpandOutEx";
    // Entries 39 to 42 pass 0 to 3 for left, right, top and bottom; 43 passes 18 ("to Vertical
    // Center"), 44 passes 19 ("to Horizon"), 45 passes 8 ("from Sides") and 46 passes 9 ("from Top
    // and Bottom").
    case TTransitionRoutine::ExpandInEx:
        return "ExpandInEx";
    // Entry 47, "Expand out from Horizon", with no arguments.
    case TTransitionRoutine::ExpandOutFromHorizon:
        return "ExpandOutFromHorizon";
    // Entry 48, "Expand out from Vertical Center", with no arguments.
    case TTransitionRoutine::ExpandOutFromVerticalCenter:
        return "ExpandOutFromVerticalCenter";
    // Entries 49 to 52, the wipes from the four corners, pass 4 to 7 in the same corner order as
    // SlideEx.
    case TTransitionRoutine::WipeFromEx:
        return "WipeFromEx";
    // Entry 53, "Wipe in from Top and Bottom".
    case TTransitionRoutine::WipeInFromTopAndBottom:
        return "WipeInFromTopAndBottom";
    // Entry 54, "Wipe from Horizon".
    case TTransitionRoutine::WipeFromHorizon:
        return "WipeFromHorizon";
    // Entry 55, "Wipe in from Sides".
    case TTransitionRoutine::WipeInFromSides:
        return "WipeInFromSides";
    // Entry 56, "Wipe out from Vertical Center".
    case TTransitionRoutine::WipeOutFromVerticalCenter:
        return "WipeOutFromVerticalCenter";
    // Entries 57 to 60 pass 0 to 3 for building up from the left, right, top and bottom; the list
    // files them under tcOther.
    case TTransitionRoutine::BuildUpEx:
        return "BuildUpEx";
    // Entry 61, "Unroll from Left", in tcSpecialWipes.
    case TTransitionRoutine::UnrollFromLeft:
        return "UnrollFromLeft";
    // Entry 62, "Unroll from Right".
    case TTransitionRoutine::UnrollFromRight:
        return "UnrollFromRight";
    // Entry 63, "Unroll from Top".
    case TTransitionRoutine::UnrollFromTop:
        return "UnrollFromTop";
    // Entry 64, "Unroll from Bottom".
    case TTransitionRoutine::UnrollFromBottom:
        return "UnrollFromBottom";
    // Entries 65 to 68 pass 0 to 3 for sliding in from the left, right, top and bottom, the same
    // order as BuildUpEx.
    case TTransitionRoutine::SlideInEx:
        return "SlideInEx";
    // Entries 69 to 72 pass 14 to 17 for shrinking to the top left, top right, bottom left and
    // bottom right corners; entry 73 passes 20 for "Shrink to Center".
    case TTransitionRoutine::ShrinkToEx:
        return "ShrinkToEx";
    // Entry 74, "Quarters Wipe in to Center", in tcWipes.
    case TTransitionRoutine::QuartersWipeInToCenter:
        return "QuartersWipeInToCenter";
    // Entry 75, "Quarters Expand to Center", in tcExpands.
    case TTransitionRoutine::QuartersExpandToCenter:
        return "QuartersExpandToCenter";
    // Entry 76, "Quarters Slide in to Center", in tcSlides.
    case TTransitionRoutine::QuartersSlideInToCenter:
        return "QuartersSlideInToCenter";
    // Entries 77 to 84 pass 0 to 7: the four edges, then the four corners, in the order
    // ExpandOutEx uses.
    case TTransitionRoutine::CurvedWipeEx:
        return "CurvedWipeEx";
    // Backs 23 entries with two values: the bars 85 to 94 and the crisscross wipes 119 to 131. In
    // 85 to 88 the pairs are 2,0 (from left), 1,0 (from right), 0,2 (from top) and 0,1 (from
    // bottom); 89 to 92 use 4 or 5 in one slot, 93 is 3,0 (both sides) and 94 is 0,3 (top and
    // bottom).
    case TTransitionRoutine::BarsEx:
        return "BarsEx";
    // Entries 95 to 112, all eighteen shredded effects, each pass a pair; the single-edge ones 95
    // to 98 use the same pairs as bars 85 to 88, while 107 (3,3) is "from Center" and 108 (4,4) is
    // "to Center".
    case TTransitionRoutine::ShredEx:
        return "ShredEx";
    // Entry 113; of the four expanding shapes 113 to 116, only the circles of 115 go through
    // ExpandShapeEx instead of a routine of their own.
    case TTransitionRoutine::ExpandingRectangles:
        return "ExpandingRectangles";
    // Entry 114, "Expanding Triangles", with no arguments.
    case TTransitionRoutine::ExpandingTriangles:
        return "ExpandingTriangles";
    // Eight arguments, two shapes then six values: entries 115 (circles), 196 (hearts), 197
    // (five-point stars), 198 (TransitionShape in both shape slots), 199 (explosions), 200
    // (lightning bolts) and 243 (word letters); 198 ends with 90 and 199 with 180, the others with
    // 0.
    case TTransitionRoutine::ExpandShapeEx:
        return "ExpandShapeEx";
    // Entry 116, "Expanding Diamonds", with no arguments.
    case TTransitionRoutine::ExpandingDiamonds:
        return "ExpandingDiamonds";
    // Eight arguments whose first is 0 in the entries named "from Center" (117, 201, 203, 205,
    // 207, 209, 244) and 1 in those named "to Center" (118, 202, 204, 206, 208, 210, 245); 117 and
    // 118 end with an AlternativeStyle argument instead of a value.
    case TTransitionRoutine::ShapeWipeEx:
        return "ShapeWipeEx";
    // Entry 132 alone; the other thirteen crisscross wipes, 119 to 131, go through BarsEx.
    case TTransitionRoutine::CrisscrossWipeFromBottomLeftTopRight:
        return "CrisscrossWipeFromBottomLeftTopRight";
    // Entries 133 to 136 pass 4 to 7 for the diagonal wipes from the four corners, the corner
    // values WipeFromEx uses.
    case TTransitionRoutine::WipeDiagonalEx:
        return "WipeDiagonalEx";
    // Entry 137, clockwise, passes 1 and entry 138, counter-clockwise, passes 0; the rotating
    // pairs 139 to 146 and 169 to 170 split the same way.
    case TTransitionRoutine::DiagonalSweepEx:
        return "DiagonalSweepEx";
    // Entries 139 ("Half Sweep Clockwise", 1) and 140 (counter-clockwise, 0).
    case TTransitionRoutine::HalfClockSweepEx:
        return "HalfClockSweepEx";
    // Entries 141 and 142, the clockwise and counter-clockwise starbursts, passing 1 and 0.
    case TTransitionRoutine::StarburstFromCenterEx:
        return "StarburstFromCenterEx";
    // Entries 143 and 144, the rotational rectangles, passing 1 and 0; unlike the starbursts their
    // list flag is false.
    case TTransitionRoutine::RotationalRectangleEx:
        return "RotationalRectangleEx";
    // Entries 145 and 146, the rotational stars, passing 1 and 0.
    case TTransitionRoutine::RotationalStarEx:
        return "RotationalStarEx";
    // Entries 147 to 150 pass 2,0, 1,0, 0,2 and 0,1 for left, right, top and bottom, the same
    // pairs as bars 85 to 88.
    case TTransitionRoutine::SpeckledWipeEx:
        return "SpeckledWipeEx";
    // Entries 151 to 154 pass 10 to 13 for pushing left, right, up and down before sliding out.
    case TTransitionRoutine::PushAndSlideOutEx:
        return "PushAndSlideOutEx";
    // Entries 155 to 158 pass 10 to 13 in the same order as PushAndSlideOutEx.
    case TTransitionRoutine::PushAndSqueezeEx:
        return "PushAndSqueezeEx";
    // Entry 159, "Horizontal Blinds", in tcOther.
    case TTransitionRoutine::HorizontalBlinds:
        return "HorizontalBlinds";
    // Entry 160, "Vertical Blinds", in tcOther.
    case TTransitionRoutine::VerticalBlinds:
        return "VerticalBlinds";
    // Entry 161, "Uneven Blinds from Left".
    case TTransitionRoutine::UnevenBlindsFromLeft:
        return "UnevenBlindsFromLeft";
    // Entry 162, "Uneven Blinds from Right".
    case TTransitionRoutine::UnevenBlindsFromRight:
        return "UnevenBlindsFromRight";
    // Entry 163, "Uneven Blinds from Top".
    case TTransitionRoutine::UnevenBlindsFromTop:
        return "UnevenBlindsFromTop";
    // Entry 164, "Uneven Blinds from Bottom".
    case TTransitionRoutine::UnevenBlindsFromBottom:
        return "UnevenBlindsFromBottom";
    // Entries 165 to 168 pass 0 to 3 for the wide bars from the left, right, top and bottom.
    case TTransitionRoutine::WideBarsEx:
        return "WideBarsEx";
    // Entries 169 (clockwise, 1) and 170 (counter-clockwise, 0); listed under tcRotates with the
    // flag false.
    case TTransitionRoutine::SpirallingRectangleEx:
        return "SpirallingRectangleEx";
    // Entries 171 to 174 pass 0 to 3 for arrow wipes from the left, right, top and bottom.
    case TTransitionRoutine::ArrowWipeEx:
        return "ArrowWipeEx";
    // Entry 175, horizontal, passes 8 and entry 176, vertical, passes 9, the same two values
    // ExpandInEx gets for sides and for top and bottom.
    case TTransitionRoutine::BowTieWipeEx:
        return "BowTieWipeEx";
    // Entry 177, "Diagonal Cross from Center", with no arguments.
    case TTransitionRoutine::DiagonalCrossFromCenter:
        return "DiagonalCrossFromCenter";
    // Entry 178, "Diagonal Cross to Center", with no arguments.
    case TTransitionRoutine::DiagonalCrossToCenter:
        return "DiagonalCrossToCenter";
    // Entries 181 (from centre, 0) and 182 (to centre, 1), the same 0 and 1 split that ShapeWipeEx
    // uses.
    case TTransitionRoutine::DiamondCenterWipeEx:
        return "DiamondCenterWipeEx";
    // Seven arguments, without the leading 0 or 1 of ShapeWipeEx: entries 183 (diamonds, ending in
    // AlternativeStyle), 211 (hearts), 212 (five-point stars), 213 (TransitionShape), 214
    // (explosions) and 246 (word letters); all but 246 are in tcInAndOuts.
    case TTransitionRoutine::ShapeWipeInAndOutEx:
        return "ShapeWipeInAndOutEx";
    // Entry 184, "Rotational Triangular Wipe", with no arguments.
    case TTransitionRoutine::RotationalTriangularWipe:
        return "RotationalTriangularWipe";
    // Entry 185, "Random Big Boxes", with no arguments.
    case TTransitionRoutine::RandomBigBoxes:
        return "RandomBigBoxes";
    // Entry 186, "Page Flip", passes 1 and entry 188, "Reverse Page Flip", passes 0.
    case TTransitionRoutine::PageFlipEx:
        return "PageFlipEx";
    // Entry 187, "3D Page Flip", passes 1 and entry 189, "3D Reverse Page Flip", passes 0.
    case TTransitionRoutine::PageFlipEffect3DEx:
        return "PageFlipEffect3DEx";
    // Seven arguments, a number first: 192 hearts (12), 193 five-point stars (14), 194
    // TransitionShape in both shape slots (14, ending in 90), 195 explosions and clouds (18, with
    // an AngleByStepParity argument of 180 in the sixth slot) and 242 word letters (14).
    case TTransitionRoutine::RandomShapesEx:
        return "RandomShapesEx";
    // Entry 215, "Cube Rotate from Left"; the 3D cube rotations 237 to 240 have routines of their
    // own.
    case TTransitionRoutine::CubeRotateFromLeft:
        return "CubeRotateFromLeft";
    // Entry 216, "Cube Rotate from Right".
    case TTransitionRoutine::CubeRotateFromRight:
        return "CubeRotateFromRight";
    // Entry 217, "Cube Rotate from Top".
    case TTransitionRoutine::CubeRotateFromTop:
        return "CubeRotateFromTop";
    // Entry 218, "Cube Rotate from Bottom".
    case TTransitionRoutine::CubeRotateFromBottom:
        return "CubeRotateFromBottom";
    // Entry 219, "Soft Wipe from Left", in tcSpecialWipes.
    case TTransitionRoutine::SoftWipeFromLeft:
        return "SoftWipeFromLeft";
    // Entry 220, "Soft Wipe from Right".
    case TTransitionRoutine::SoftWipeFromRight:
        return "SoftWipeFromRight";
    // Entry 221, "Soft Wipe from Top".
    case TTransitionRoutine::SoftWipeFromTop:
        return "SoftWipeFromTop";
    // Entry 222, "Soft Wipe from Bottom".
    case TTransitionRoutine::SoftWipeFromBottom:
        return "SoftWipeFromBottom";
    // Entry 223, "Twist In", passes 1 and entry 224, "Twist Out", passes 0.
    case TTransitionRoutine::AngledTwistEx:
        return "AngledTwistEx";
    // Entries 225 and 226, the multiple twists in and out, passing 1 and 0.
    case TTransitionRoutine::MultipleAngledTwistEx:
        return "MultipleAngledTwistEx";
    // Entry 227, "Random Puzzle Pieces", with no arguments.
    case TTransitionRoutine::RandomPuzzlePieces:
        return "RandomPuzzlePieces";
    // Entries 228 to 234 pass three values: 228 (1,0,0) from left, 229 (1,0,1) from right, 230 and
    // 231 (3 and 4 first) three and four rows, and 232 to 234 (2, 4 and 6 first, middle 1) two,
    // four and six simultaneous rows.
    case TTransitionRoutine::PacmanEx:
        return "PacmanEx";
    // Entry 235 alone, passing 1.
    case TTransitionRoutine::FullClockSweepEx:
        return "FullClockSweepEx";
    // Entry 236 alone, passing 1.
    case TTransitionRoutine::FullExpandingClockSweepEx:
        return "FullExpandingClockSweepEx";
    // Entry 237, "3D Cube Rotate from Left", with no arguments.
    case TTransitionRoutine::CubeRotateFromLeft3D:
        return "CubeRotateFromLeft3D";
    // Entry 238, "3D Cube Rotate from Right".
    case TTransitionRoutine::CubeRotateFromRight3D:
        return "CubeRotateFromRight3D";
    // Entry 239, "3D Cube Rotate from Top".
    case TTransitionRoutine::CubeRotateFromTop3D:
        return "CubeRotateFromTop3D";
    // Entry 240, "3D Cube Rotate from Bottom".
    case TTransitionRoutine::CubeRotateFromBottom3D:
        return "CubeRotateFromBottom3D";
    // Entry 241, the first word effect and the only one of them with no arguments.
    case TTransitionRoutine::RandomBoxesWithWord:
        return "RandomBoxesWithWord";
    // Entry 247, "Half Sweep with Word", passing 1.
    case TTransitionRoutine::WordHalfClockSweepEx:
        return "WordHalfClockSweepEx";
    // Entry 248, "Full Sweep with Word", passing 1.
    case TTransitionRoutine::WordFullClockSweepEx:
        return "WordFullClockSweepEx";
    // Entry 249, passing 1; it pairs with the last name in IETransitionList.
    case TTransitionRoutine::WordFullExpandingClockSweepEx:
        return "WordFullExpandingClockSweepEx";
    // Entry 250, the last of IETransitionDispatch, with no arguments; its variants are named in
    // IEPanZoomEffectNames rather than IETransitionList.
    case TTransitionRoutine::PanZoom:
        return "PanZoom";
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return "";
}

namespace {
// Makes a fixed argument of kind Value; the dispatch entries write the other kinds out in full as
// a kind with a number.
constexpr TRoutineArg V(double v) {
    return {TArgKind::Value, v};
}
using R = TTransitionRoutine;
} // namespace

// One entry per effect number, the number being the trailing comment: the routine, how many
// arguments are in use, and the arguments themselves. Besides Value, four kinds appear: Background
// (entries 2 and 3), AlternativeStyle (117, 118 and 183), TransitionShape (194, 198, 205, 206 and
// 213, always in both shape slots) and AngleByStepParity (195). The size 251 is written out, so a
// new effect means growing it and keeping IETransitionList, whose names start at entry 1, in step.
const TTransitionDispatch IETransitionDispatch[251] = {
    {R::None, 0, {}},
    {R::CrossDissolve, 0, {}},                                                                     // 1
    {R::FadeOut, 1, {{TArgKind::Background, 0}}},                                                  // 2
    {R::FadeIn, 1, {{TArgKind::Background, 0}}},                                                   // 3
    {R::FadeOutIn, 0, {}},                                                                         // 4
    {R::LeftRight, 0, {}},                                                                         // 5
    {R::ZigzagLeftRightEx, 2, {V(1), V(1)}},                                                       // 6
    {R::RightLeft, 0, {}},                                                                         // 7
    {R::ZigzagLeftRightEx, 2, {V(0), V(1)}},                                                       // 8
    {R::UpDown, 0, {}},                                                                            // 9
    {R::ZigzagUpDownEx, 2, {V(1), V(1)}},                                                          // 10
    {R::DownUp, 0, {}},                                                                            // 11
    {R::ZigzagUpDownEx, 2, {V(0), V(1)}},                                                          // 12
    {R::SlideEx, 1, {V(4)}},                                                                       // 13
    {R::SlideEx, 1, {V(5)}},                                                                       // 14
    {R::SlideEx, 1, {V(6)}},                                                                       // 15
    {R::SlideEx, 1, {V(7)}},                                                                       // 16
    {R::MoveLeftRight1, 0, {}},                                                                    // 17
    {R::MoveLeftRight2, 0, {}},                                                                    // 18
    {R::MoveRightLeft1, 0, {}},                                                                    // 19
    {R::MoveRightLeft2, 0, {}},                                                                    // 20
    {R::MoveUpDown1, 0, {}},                                                                       // 21
    {R::MoveUpDown2, 0, {}},                                                                       // 22
    {R::MoveDownUp1, 0, {}},                                                                       // 23
    {R::MoveDownUp2, 0, {}},                                                                       // 24
    {R::RandomPoints, 0, {}},                                                                      // 25
    {R::RandomBoxes, 0, {}},                                                                       // 26
    {R::Center1, 0, {}},                                                                           // 27
    {R::Center2, 0, {}},                                                                           // 28
    {R::CenterZoom1, 0, {}},                                                                       // 29
    {R::CenterZoom2, 0, {}},                                                                       // 30
    {R::ExpandOutEx, 1, {V(0)}},                                                                   // 31
    {R::ExpandOutEx, 1, {V(1)}},                                                                   // 32
    {R::ExpandOutEx, 1, {V(2)}},                                                                   // 33
    {R::ExpandOutEx, 1, {V(3)}},                                                                   // 34
    {R::ExpandOutEx, 1, {V(4)}},                                                                   // 35
    {R::ExpandOutEx, 1, {V(5)}},                                                                   // 36
    {R::ExpandOutEx, 1, {V(6)}},                                                                   // 37
    {R::ExpandOutEx, 1, {V(7)}},                                                                   // 38
    {R::ExpandInEx, 1, {V(0)}},                                                                    // 39
    {R::ExpandInEx, 1, {V(1)}},                                                                    // 40
    {R::ExpandInEx, 1, {V(2)}},                                                                    // 41
    {R::ExpandInEx, 1, {V(3)}},                                                                    // 42
    {R::ExpandInEx, 1, {V(18)}},                                                                   // 43
    {R::ExpandInEx, 1, {V(19)}},                                                                   // 44
    {R::ExpandInEx, 1, {V(8)}},                                                                    // 45
    {R::ExpandInEx, 1, {V(9)}},                                                                    // 46
    {R::ExpandOutFromHorizon, 0, {}},                                                              // 47
    {R::ExpandOutFromVerticalCenter, 0, {}},                                                       // 48
    {R::WipeFromEx, 1, {V(4)}},                                                                    // 49
    {R::WipeFromEx, 1, {V(5)}},                                                                    // 50
    {R::WipeFromEx, 1, {V(6)}},                                                                    // 51
    {R::WipeFromEx, 1, {V(7)}},                                                                    // 52
    {R::WipeInFromTopAndBottom, 0, {}},                                                            // 53
    {R::WipeFromHorizon, 0, {}},                                                                   // 54
    {R::WipeInFromSides, 0, {}},                                                                   // 55
    {R::WipeOutFromVerticalCenter, 0, {}},                                                         // 56
    {R::BuildUpEx, 1, {V(0)}},                                                                     // 57
    {R::BuildUpEx, 1, {V(1)}},                                                                     // 58
    {R::BuildUpEx, 1, {V(2)}},                                                                     // 59
    {R::BuildUpEx, 1, {V(3)}},                                                                     // 60
    {R::UnrollFromLeft, 0, {}},                                                                    // 61
    {R::UnrollFromRight, 0, {}},                                                                   // 62
    {R::UnrollFromTop, 0, {}},                                                                     // 63
    {R::UnrollFromBottom, 0, {}},                                                                  // 64
    {R::SlideInEx, 1, {V(0)}},                                                                     // 65
    {R::SlideInEx, 1, {V(1)}},                                                                     // 66
    {R::SlideInEx, 1, {V(2)}},                                                                     // 67
    {R::SlideInEx, 1, {V(3)}},                                                                     // 68
    {R::ShrinkToEx, 1, {V(14)}},                                                                   // 69
    {R::ShrinkToEx, 1, {V(15)}},                                                                   // 70
    {R::ShrinkToEx, 1, {V(16)}},                                                                   // 71
    {R::ShrinkToEx, 1, {V(17)}},                                                                   // 72
    {R::ShrinkToEx, 1, {V(20)}},                                                                   // 73
    {R::QuartersWipeInToCenter, 0, {}},                                                            // 74
    {R::QuartersExpandToCenter, 0, {}},                                                            // 75
    {R::QuartersSlideInToCenter, 0, {}},                                                           // 76
    {R::CurvedWipeEx, 1, {V(0)}},                                                                  // 77
    {R::CurvedWipeEx, 1, {V(1)}},                                                                  // 78
    {R::CurvedWipeEx, 1, {V(2)}},                                                                  // 79
    {R::CurvedWipeEx, 1, {V(3)}},                                                                  // 80
    {R::CurvedWipeEx, 1, {V(4)}},                                                                  // 81
    {R::CurvedWipeEx, 1, {V(5)}},                                                                  // 82
    {R::CurvedWipeEx, 1, {V(6)}},                                                                  // 83
    {R::CurvedWipeEx, 1, {V(7)}},                                                                  // 84
    {R::BarsEx, 2, {V(2), V(0)}},                                                                  // 85
    {R::BarsEx, 2, {V(1), V(0)}},                                                                  // 86
    {R::BarsEx, 2, {V(0), V(2)}},                                                                  // 87
    {R::BarsEx, 2, {V(0), V(1)}},                                                                  // 88
    {R::BarsEx, 2, {V(4), V(0)}},                                                                  // 89
    {R::BarsEx, 2, {V(5), V(0)}},                                                                  // 90
    {R::BarsEx, 2, {V(0), V(4)}},                                                                  // 91
    {R::BarsEx, 2, {V(0), V(5)}},                                                                  // 92
    {R::BarsEx, 2, {V(3), V(0)}},                                                                  // 93
    {R::BarsEx, 2, {V(0), V(3)}},                                                                  // 94
    {R::ShredEx, 2, {V(2), V(0)}},                                                                 // 95
    {R::ShredEx, 2, {V(1), V(0)}},                                                                 // 96
    {R::ShredEx, 2, {V(0), V(2)}},                                                                 // 97
    {R::ShredEx, 2, {V(0), V(1)}},                                                                 // 98
    {R::ShredEx, 2, {V(2), V(2)}},                                                                 // 99
    {R::ShredEx, 2, {V(1), V(2)}},                                                                 // 100
    {R::ShredEx, 2, {V(2), V(1)}},                                                                 // 101
    {R::ShredEx, 2, {V(1), V(1)}},                                                                 // 102
    {R::ShredEx, 2, {V(2), V(3)}},                                                                 // 103
    {R::ShredEx, 2, {V(1), V(3)}},                                                                 // 104
    {R::ShredEx, 2, {V(3), V(2)}},                                                                 // 105
    {R::ShredEx, 2, {V(3), V(1)}},                                                                 // 106
    {R::ShredEx, 2, {V(3), V(3)}},                                                                 // 107
    {R::ShredEx, 2, {V(4), V(4)}},                                                                 // 108
    {R::ShredEx, 2, {V(0), V(4)}},                                                                 // 109
    {R::ShredEx, 2, {V(4), V(0)}},                                                                 // 110
    {R::ShredEx, 2, {V(0), V(3)}},                                                                 // 111
    {R::ShredEx, 2, {V(3), V(0)}},                                                                 // 112
    {R::ExpandingRectangles, 0, {}},                                                               // 113
    {R::ExpandingTriangles, 0, {}},                                                                // 114
    {R::ExpandShapeEx, 8, {V(ShapeCircle), V(ShapeCircle), V(10), V(20), V(3), V(3), V(0), V(0)}}, // 115
    {R::ExpandingDiamonds, 0, {}},                                                                 // 116
    {R::ShapeWipeEx,
     8,
     {V(0), V(ShapeCircle), V(ShapeCircle), V(1), V(1), V(0), V(0), {TArgKind::AlternativeStyle, 0}}}, // 117
    {R::ShapeWipeEx,
     8,
     {V(1), V(ShapeCircle), V(ShapeCircle), V(1), V(1), V(0), V(0), {TArgKind::AlternativeStyle, 0}}}, // 118
    {R::BarsEx, 2, {V(2), V(2)}},                                                                      // 119
    {R::BarsEx, 2, {V(1), V(2)}},                                                                      // 120
    {R::BarsEx, 2, {V(2), V(1)}},                                                                      // 121
    {R::BarsEx, 2, {V(1), V(1)}},                                                                      // 122
    {R::BarsEx, 2, {V(4), V(4)}},                                                                      // 123
    {R::BarsEx, 2, {V(5), V(4)}},                                                                      // 124
    {R::BarsEx, 2, {V(4), V(5)}},                                                                      // 125
    {R::BarsEx, 2, {V(5), V(5)}},                                                                      // 126
    {R::BarsEx, 2, {V(3), V(2)}},                                                                      // 127
    {R::BarsEx, 2, {V(3), V(1)}},                                                                      // 128
    {R::BarsEx, 2, {V(2), V(3)}},                                                                      // 129
    {R::BarsEx, 2, {V(3), V(3)}},                                                                      // 130
    {R::BarsEx, 2, {V(1), V(3)}},                                                                      // 131
    {R::CrisscrossWipeFromBottomLeftTopRight, 0, {}},                                                  // 132
    {R::WipeDiagonalEx, 1, {V(4)}},                                                                    // 133
    {R::WipeDiagonalEx, 1, {V(5)}},                                                                    // 134
    {R::WipeDiagonalEx, 1, {V(6)}},                                                                    // 135
    {R::WipeDiagonalEx, 1, {V(7)}},                                                                    // 136
    {R::DiagonalSweepEx, 1, {V(1)}},                                                                   // 137
    {R::DiagonalSweepEx, 1, {V(0)}},                                                                   // 138
    {R::HalfClockSweepEx, 1, {V(1)}},                                                                  // 139
    {R::HalfClockSweepEx, 1, {V(0)}},                                                                  // 140
    {R::StarburstFromCenterEx, 1, {V(1)}},                                                             // 141
    {R::StarburstFromCenterEx, 1, {V(0)}},                                                             // 142
    {R::RotationalRectangleEx, 1, {V(1)}},                                                             // 143
    {R::RotationalRectangleEx, 1, {V(0)}},                                                             // 144
    {R::RotationalStarEx, 1, {V(1)}},                                                                  // 145
    {R::RotationalStarEx, 1, {V(0)}},                                                                  // 146
    {R::SpeckledWipeEx, 2, {V(2), V(0)}},                                                              // 147
    {R::SpeckledWipeEx, 2, {V(1), V(0)}},                                                              // 148
    {R::SpeckledWipeEx, 2, {V(0), V(2)}},                                                              // 149
    {R::SpeckledWipeEx, 2, {V(0), V(1)}},                                                              // 150
    {R::PushAndSlideOutEx, 1, {V(10)}},                                                                // 151
    {R::PushAndSlideOutEx, 1, {V(11)}},                                                                // 152
    {R::PushAndSlideOutEx, 1, {V(12)}},                                                                // 153
    {R::PushAndSlideOutEx, 1, {V(13)}},                                                                // 154
    {R::PushAndSqueezeEx, 1, {V(10)}},                                                                 // 155
    {R::PushAndSqueezeEx, 1, {V(11)}},                                                                 // 156
    {R::PushAndSqueezeEx, 1, {V(12)}},                                                                 // 157
    {R::PushAndSqueezeEx, 1, {V(13)}},                                                                 // 158
    {R::HorizontalBlinds, 0, {}},                                                                      // 159
    {R::VerticalBlinds, 0, {}},                                                                        // 160
    {R::UnevenBlindsFromLeft, 0, {}},                                                                  // 161
    {R::UnevenBlindsFromRight, 0, {}},                                                                 // 162
    {R::UnevenBlindsFromTop, 0, {}},                                                                   // 163
    {R::UnevenBlindsFromBottom, 0, {}},                                                                // 164
    {R::WideBarsEx, 1, {V(0)}},                                                                        // 165
    {R::WideBarsEx, 1, {V(1)}},                                                                        // 166
    {R::WideBarsEx, 1, {V(2)}},                                                                        // 167
    {R::WideBarsEx, 1, {V(3)}},                                                                        // 168
    {R::SpirallingRectangleEx, 1, {V(1)}},                                                             // 169
    {R::SpirallingRectangleEx, 1, {V(0)}},                                                             // 170
    {R::ArrowWipeEx, 1, {V(0)}},                                                                       // 171
    {R::ArrowWipeEx, 1, {V(1)}},                                                                       // 172
    {R::ArrowWipeEx, 1, {V(2)}},                                                                       // 173
    {R::ArrowWipeEx, 1, {V(3)}},                                                                       // 174
    {R::BowTieWipeEx, 1, {V(8)}},                                                                      // 175
    {R::BowTieWipeEx, 1, {V(9)}},                                                                      // 176
    {R::DiagonalCrossFromCenter, 0, {}},                                                               // 177
    {R::DiagonalCrossToCenter, 0, {}},                                                                 // 178
    {R::ZigzagUpDownEx, 2, {V(0), V(0)}},                                                              // 179
    {R::ZigzagLeftRightEx, 2, {V(0), V(0)}},                                                           // 180
    {R::DiamondCenterWipeEx, 1, {V(0)}},                                                               // 181
    {R::DiamondCenterWipeEx, 1, {V(1)}},                                                               // 182
    {R::ShapeWipeInAndOutEx,
     7,
     {V(ShapeDiamond), V(ShapeDiamond), V(1), V(1), V(0), V(0), {TArgKind::AlternativeStyle, 0}}}, // 183
    {R::RotationalTriangularWipe, 0, {}},                                                          // 184
    {R::RandomBigBoxes, 0, {}},                                                                    // 185
    {R::PageFlipEx, 1, {V(1)}},                                                                    // 186
    {R::PageFlipEffect3DEx, 1, {V(1)}},                                                            // 187
    {R::PageFlipEx, 1, {V(0)}},                                                                    // 188
    {R::PageFlipEffect3DEx, 1, {V(0)}},                                                            // 189
    {R::ZigzagUpDownEx, 2, {V(1), V(0)}},                                                          // 190
    {R::ZigzagLeftRightEx, 2, {V(1), V(0)}},                                                       // 191
    {R::RandomShapesEx, 7, {V(12), V(iesHeart), V(iesDoubleHeart), V(0.5), V(0.5), V(0), V(0)}},   // 192
    {R::RandomShapesEx, 7, {V(14), V(iesStar5), V(iesFlower2), V(0.4), V(0.4), V(0), V(0)}},       // 193
    {R::RandomShapesEx,
     7,
     {V(14),
      {TArgKind::TransitionShape, 0},
      {TArgKind::TransitionShape, 0},
      V(0.6),
      V(0.6),
      V(0),
      V(90)}}, // 194
    {R::RandomShapesEx,
     7,
     {V(18), V(iesExplosion), V(iesCloud), V(0.5), V(0.5), {TArgKind::AngleByStepParity, 180}, V(0)}}, // 195
    {R::ExpandShapeEx, 8, {V(iesHeart), V(iesDoubleHeart), V(10), V(10), V(3), V(3), V(0), V(0)}},     // 196
    {R::ExpandShapeEx, 8, {V(iesStar5), V(iesFlower2), V(10), V(10), V(4), V(4), V(0), V(0)}},         // 197
    {R::ExpandShapeEx,
     8,
     {{TArgKind::TransitionShape, 0},
      {TArgKind::TransitionShape, 0},
      V(10),
      V(10),
      V(4),
      V(4),
      V(0),
      V(90)}},                                                                                         // 198
    {R::ExpandShapeEx, 8, {V(iesExplosion), V(iesExplosion), V(10), V(10), V(4), V(4), V(0), V(180)}}, // 199
    {R::ExpandShapeEx,
     8,
     {V(iesLightningLeft), V(iesLightningRight), V(10), V(10), V(6), V(6), V(0), V(0)}},           // 200
    {R::ShapeWipeEx, 8, {V(0), V(iesHeart), V(iesDoubleHeart), V(1.3), V(1.3), V(0), V(0), V(0)}}, // 201
    {R::ShapeWipeEx, 8, {V(1), V(iesHeart), V(iesDoubleHeart), V(1.3), V(1.3), V(0), V(0), V(0)}}, // 202
    {R::ShapeWipeEx, 8, {V(0), V(iesStar5), V(iesFlower2), V(1.6), V(1.6), V(0), V(0), V(0)}},     // 203
    {R::ShapeWipeEx, 8, {V(1), V(iesStar5), V(iesFlower2), V(1.6), V(1.6), V(0), V(0), V(0)}},     // 204
    {R::ShapeWipeEx,
     8,
     {V(0),
      {TArgKind::TransitionShape, 0},
      {TArgKind::TransitionShape, 0},
      V(1.3),
      V(1.3),
      V(0),
      V(90),
      V(0)}}, // 205
    {R::ShapeWipeEx,
     8,
     {V(1),
      {TArgKind::TransitionShape, 0},
      {TArgKind::TransitionShape, 0},
      V(1.3),
      V(1.3),
      V(0),
      V(90),
      V(0)}},                                                                                        // 206
    {R::ShapeWipeEx, 8, {V(0), V(iesExplosion), V(iesExplosion), V(1), V(1), V(0), V(180), V(0)}},   // 207
    {R::ShapeWipeEx, 8, {V(1), V(iesExplosion), V(iesExplosion), V(1), V(1), V(0), V(180), V(0)}},   // 208
    {R::ShapeWipeEx, 8, {V(0), V(iesCross), V(iesLightningLeft), V(3), V(6), V(0), V(0), V(0)}},     // 209
    {R::ShapeWipeEx, 8, {V(1), V(iesCross), V(iesLightningLeft), V(3), V(6), V(0), V(0), V(0)}},     // 210
    {R::ShapeWipeInAndOutEx, 7, {V(iesHeart), V(iesDoubleHeart), V(1.6), V(1.6), V(0), V(0), V(0)}}, // 211
    {R::ShapeWipeInAndOutEx, 7, {V(iesStar5), V(iesFlower2), V(2.4), V(2.4), V(0), V(0), V(0)}},     // 212
    {R::ShapeWipeInAndOutEx,
     7,
     {{TArgKind::TransitionShape, 0},
      {TArgKind::TransitionShape, 0},
      V(1.6),
      V(1.6),
      V(0),
      V(90),
      V(0)}}, // 213
    {R::ShapeWipeInAndOutEx,
     7,
     {V(iesExplosion), V(iesExplosion), V(1.1), V(1.1), V(0), V(180), V(0)}}, // 214
    {R::CubeRotateFromLeft, 0, {}},                                           // 215
    {R::CubeRotateFromRight, 0, {}},                                          // 216
    {R::CubeRotateFromTop, 0, {}},                                            // 217
    {R::CubeRotateFromBottom, 0, {}},                                         // 218
    {R::SoftWipeFromLeft, 0, {}},                                             // 219
    {R::SoftWipeFromRight, 0, {}},                                            // 220
    {R::SoftWipeFromTop, 0, {}},                                              // 221
    {R::SoftWipeFromBottom, 0, {}},                                           // 222
    {R::AngledTwistEx, 1, {V(1)}},                                            // 223
    {R::AngledTwistEx, 1, {V(0)}},                                            // 224
    {R::MultipleAngledTwistEx, 1, {V(1)}},                                    // 225
    {R::MultipleAngledTwistEx, 1, {V(0)}},                                    // 226
    {R::RandomPuzzlePieces, 0, {}},                                           // 227
    {R::PacmanEx, 3, {V(1), V(0), V(0)}},                                     // 228
    {R::PacmanEx, 3, {V(1), V(0), V(1)}},                                     // 229
    {R::PacmanEx, 3, {V(3), V(0), V(0)}},                                     // 230
    {R::PacmanEx, 3, {V(4), V(0), V(0)}},                                     // 231
    {R::PacmanEx, 3, {V(2), V(1), V(0)}},                                     // 232
    {R::PacmanEx, 3, {V(4), V(1), V(0)}},                                     // 233
    {R::PacmanEx, 3, {V(6), V(1), V(0)}},                                     // 234
    {R::FullClockSweepEx, 1, {V(1)}},                                         // 235
    {R::FullExpandingClockSweepEx, 1, {V(1)}},                                // 236
    {R::CubeRotateFromLeft3D, 0, {}},                                         // 237
    {R::CubeRotateFromRight3D, 0, {}},                                        // 238
    {R::CubeRotateFromTop3D, 0, {}},                                          // 239
    {R::CubeRotateFromBottom3D, 0, {}},                                       // 240
    {R::RandomBoxesWithWord, 0, {}},                                          // 241
    {R::RandomShapesEx,
     7,
     {V(14), V(ShapeWordLetter), V(ShapeWordLetter), V(0.4), V(0.2), V(0), V(0)}}, // 242
    {R::ExpandShapeEx,
     8,
     {V(ShapeWordLetter), V(ShapeWordLetter), V(10), V(10), V(6), V(12), V(0), V(0)}},                 // 243
    {R::ShapeWipeEx, 8, {V(0), V(ShapeWordLetter), V(ShapeWordLetter), V(3), V(6), V(0), V(0), V(0)}}, // 244
    {R::ShapeWipeEx, 8, {V(1), V(ShapeWordLetter), V(ShapeWordLetter), V(3), V(6), V(0), V(0), V(0)}}, // 245
    {R::ShapeWipeInAndOutEx,
     7,
     {V(ShapeWordLetter), V(ShapeWordLetter), V(4), V(8), V(0), V(0), V(0)}}, // 246
    {R::WordHalfClockSweepEx, 1, {V(1)}},                                     // 247
    {R::WordFullClockSweepEx, 1, {V(1)}},                                     // 248
    {R::WordFullExpandingClockSweepEx, 1, {V(1)}},                            // 249
    {R::PanZoom, 0, {}},                                                      // 250
};
