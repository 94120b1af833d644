// Natural ("logical") file-name comparison: case ignored, runs of digits compared by numeric value.
#pragma once

#include <QString>

#include <QStringView>

int NaturalCompare(QStringView a, QStringView b); // <0, 0, >0
