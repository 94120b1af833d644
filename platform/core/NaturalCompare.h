// Natural ("logical") file-name comparison: case ignored, runs of digits compared by numeric value.
#pragma once

#include <QString>

int NaturalCompare(const QString& a, const QString& b); // <0, 0, >0
