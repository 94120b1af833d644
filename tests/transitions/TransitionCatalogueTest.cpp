// The catalogue: numbers, names, categories and the routine each number dispatches to.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "transitions/TransitionCatalogue.h"

// Checks a few sample entries only. IETransitionList is indexed from zero while transition numbers
// start at 1, so number n is read from index n - 1.
TEST(TransitionCatalogue, NamesAndCategoriesAtKnownNumbers) {
    struct Row {
        int number;
        const char* name;
        TTransitionCategory category;
        bool overlay;
    };
    const Row rows[] = {
        {1, "Cross Fade", tcGeneral, true},
        {2, "Fade Out", tcUnattractive, false},
        {20, "Slide Out Right to Left", tcSlides, false},
        {115, "Expanding Circles", tcMultiExpanders, true},
        {183, "Diamond Wipe In and Out", tcInAndOuts, true},
        {219, "Soft Wipe from Left", tcSpecialWipes, true},
        {249, "Expanding Sweep with Word", tcWordEffects, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.number);
        // The -1 turns the 1-based transition number into the list's 0-based index; for example,
        // number 249 reads index 248, the last of the 249 entries.
        const TEffect& e = IETransitionList[r.number - 1];
        EXPECT_STREQ(e.Name, r.name);
        EXPECT_EQ(e.Category, r.category);
        EXPECT_EQ(e.Overlay, r.overlay);
    }
    // The list holds 249 effects. The pan-zoom motion is numbered 250, one past them, so it has no
    // entry in IETransitionList.
    EXPECT_EQ(TransitionCount, 249);
    EXPECT_EQ(int(iettCrossDissolve), 1);
    EXPECT_EQ(int(iettWordFullExpandingSweep), 249);
    EXPECT_EQ(int(iettPanZoom), 250);
}

// Unlike the name list, IETransitionDispatch is indexed by the transition number itself. Slot 0
// therefore belongs to no effect and must hold None, and slot 250 holds the pan-zoom routine.
TEST(TransitionCatalogue, EveryEffectHasANameAndARoutine) {
    std::set<std::string> names;
    for (int t = 1; t <= TransitionCount; ++t) {
        SCOPED_TRACE(t);
        EXPECT_GT(std::strlen(IETransitionList[t - 1].Name), 0u);
        names.insert(IETransitionList[t - 1].Name);
        EXPECT_NE(IETransitionDispatch[t].Routine, TTransitionRoutine::None);
    }
    // The set drops duplicates, so a size of 249 shows that no two effects share a name.
    EXPECT_EQ(names.size(), 249u);
    EXPECT_EQ(IETransitionDispatch[0].Routine, TTransitionRoutine::None);
    EXPECT_STREQ(RoutineName(IETransitionDispatch[250].Routine), "PanZoom");
}

// Each dispatch argument has a Kind: either a fixed Value, or a value taken at run time from the
// step's parity, the transition shape, the alternative style or the background.
TEST(TransitionCatalogue, DispatchArgumentsFollowTheTable) {
    const TTransitionDispatch& circles = IETransitionDispatch[115];
    EXPECT_STREQ(RoutineName(circles.Routine), "ExpandShapeEx");
    ASSERT_EQ(circles.ArgCount, 8);
    // These are the expected arguments of number 115, in order, starting with two circle shapes.
    const double expected[] = {ShapeCircle, ShapeCircle, 10, 20, 3, 3, 0, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(circles.Args[i].Kind, TArgKind::Value);
        EXPECT_EQ(circles.Args[i].Value, expected[i]);
    }
    const TTransitionDispatch& explosions = IETransitionDispatch[195];
    EXPECT_STREQ(RoutineName(explosions.Routine), "RandomShapesEx");
    EXPECT_EQ(explosions.Args[0].Value, 18);
    EXPECT_EQ(explosions.Args[1].Value, iesExplosion);
    // Argument 5 of number 195 has no fixed value; its Kind says it is picked by whether the step
    // is odd or even.
    EXPECT_EQ(explosions.Args[5].Kind, TArgKind::AngleByStepParity);
    const TTransitionDispatch& star6 = IETransitionDispatch[205];
    EXPECT_EQ(star6.Args[1].Kind, TArgKind::TransitionShape);
    EXPECT_EQ(star6.Args[7].Value, 0);
    EXPECT_EQ(IETransitionDispatch[117].Args[7].Kind, TArgKind::AlternativeStyle);
    EXPECT_EQ(IETransitionDispatch[2].Args[0].Kind, TArgKind::Background);
    EXPECT_STREQ(RoutineName(IETransitionDispatch[13].Routine), "SlideEx");
    EXPECT_EQ(IETransitionDispatch[16].Args[0].Value, 7);
    EXPECT_STREQ(RoutineName(IETransitionDispatch[8].Routine), "ZigzagLeftRightEx");
    EXPECT_EQ(IETransitionDispatch[8].Args[0].Value, 0);
    EXPECT_EQ(IETransitionDispatch[8].Args[1].Value, 1);
}

// IEPanZoomEffectNames is indexed directly by the iepz enumerators, with no offset.
TEST(TransitionCatalogue, PanZoomPresetNames) {
    EXPECT_EQ(PanZoomEffectCount, 46);
    EXPECT_STREQ(IEPanZoomEffectNames[iepzPanTopLeftToBottomRight], "Pan from Top Left to Bottom Right");
    EXPECT_STREQ(IEPanZoomEffectNames[iepzPanLeftToRightOrTopToBottom],
                 "Pan from Left to Right/Top to Bottom");
    EXPECT_STREQ(IEPanZoomEffectNames[iepzFullZoomOutFromBottomRight], "Full Zoom out from Bottom Right");
}
