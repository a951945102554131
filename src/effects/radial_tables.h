/// @file
/// @brief Byte tables for radial effects: for every pixel of a rectangle, a depth that
/// falls off as 256 / distance from the rectangle's centre, or the angle around the
/// centre in 256 steps per turn (0 right, 64 up, 128 left, 192 down on screen).
///
/// A table covers columns 0..xmax and rows 0..ymax; the entry for (x, y) is at
/// buffer[base + y * (xmax + 1) + x]. A call fills rows y0..ymax and, in each,
/// columns x0..xmax (inclusive); other entries are left as they are. The centre is
/// (xmax / 2, ymax / 2) as doubles.
#pragma once
#include <cstdint>

/// One angle unit in radians: 1/128 of the shortened constant 3.1415926, so a
/// quarter turn is 64.0000011 units. The angle table's values depend on it.
extern double AngleUnit;
/// AngleUnit's value, 3.1415926 / 128; AngleUnit holds it from the program's start.
double ComputeAngleUnit();

/// arctan(t) in angle units, between -64.0000011 and +64.0000011.
double AngleOf(double t);

/// Depth 256 / d, d being the distance from the centre divided by scale (the low 8
/// bits of scale, 1 to 255), or 255 where d <= threshold; then + add (low 8 bits),
/// all modulo 256. threshold >= 1 keeps values of 256 and above from wrapping.
void DepthTable(uint8_t* buffer, int base, int x0, int y0, int xmax, int ymax, int scale, int add,
                double threshold);
/// The same, every entry finally replaced by 255 - entry.
void DepthTableInverted(uint8_t* buffer, int base, int x0, int y0, int xmax, int ymax, int scale, int add,
                        double threshold);

/// Angle of each entry around the centre, in angle units modulo 256 (0 right, 64
/// up, 128 left, 192 down); the centre itself gets 0.
void AngleTable(uint8_t* buffer, int base, int x0, int y0, int xmax, int ymax);
