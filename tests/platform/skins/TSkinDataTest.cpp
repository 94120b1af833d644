// Skins: the nine stored names in order, and skinning that leaves tag-99 widgets alone.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/skins/TSkinData.h"

// The expected list fixes both the number of skins and their order, so Skin(5) is the sixth name,
// counting from zero.
TEST(TSkinData, NineSkinsInStoreOrder) {
    EXPECT_EQ(TSkinStore::Names(), QStringList({"iTunes", "MacOS", "MxSkin19", "MxSkin24", "VistaXPb2",
                                                "LE4-BLACKC", "MxSkin31", "System4-BLACK2", "MSN"}));
    EXPECT_EQ(TSkinStore::Skin(5).Name, "LE4-BLACKC");
    EXPECT_EQ(TSkinStore::Skin(42).Name, "iTunes"); // outside the store: the first skin
}

TEST(TSkinData, Tag99KeepsItsOwnLookAcrossSkinChanges) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* skinned = new QLabel("a", &form);
    auto* excluded = new QWidget(&form);
    // Only the container carries tag 99; checking its child label below shows that the exclusion
    // also covers widgets inside the tagged one.
    excluded->setProperty("tag", 99);
    auto* inner = new QLabel("b", excluded);
    layout->addWidget(skinned);
    layout->addWidget(excluded);
    // Taken before any skin is applied, so every pass compares against the untouched palette.
    const QColor own = inner->palette().color(QPalette::Window);

    TSkinData skin;
    for (int i = 0; i < TSkinStore::Count(); ++i) {
        skin.LoadFromStore(i);
        skin.SetActive(true);
        skin.Apply(&form);
        EXPECT_EQ(skinned->palette().color(QPalette::Window), skin.Skin().Face) << i;
        EXPECT_EQ(inner->palette().color(QPalette::Window), own) << i;
    }
    // Turning the skin off and applying it again should give the label the application's palette
    // back, not the face colour of the last skin loaded.
    skin.SetActive(false);
    skin.Apply(&form);
    EXPECT_EQ(skinned->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
}
